#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// 64-bit FNV-1a: the same text gives the same number in every launch, so it can name files.
inline uint64_t stableHash(std::string_view text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace platform
