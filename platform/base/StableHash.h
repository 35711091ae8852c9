#pragma once

#include <cstdint>
#include <cstring>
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

// The same promise for whole files, eight bytes at a time: a few instructions a word where the
// one above takes a few a byte. Bytes are read in the machine's order, so the number is the same
// on every run of one machine, which is all a file kept beside its source needs.
inline uint64_t stableHashOfBytes(std::string_view bytes)
{
    uint64_t hash = 0x9e3779b97f4a7c15ull ^ bytes.size();
    size_t index = 0;
    for (; index + 8 <= bytes.size(); index += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + index, 8);
        hash = (hash ^ word) * 0xbf58476d1ce4e5b9ull;
        hash ^= hash >> 31;
    }
    uint64_t rest = 0;
    if (index < bytes.size())
        std::memcpy(&rest, bytes.data() + index, bytes.size() - index);
    hash ^= rest;
    hash = (hash ^ (hash >> 33)) * 0xff51afd7ed558ccdull;
    hash = (hash ^ (hash >> 33)) * 0xc4ceb9fe1a85ec53ull;
    return hash ^ (hash >> 33);
}

} // namespace platform
