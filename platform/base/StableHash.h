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

// The same promise for long texts and whole files, eight bytes at a time: a few instructions a
// word where the one above takes a few a byte. Bytes are read in the machine's order, so the number
// is the same on every run of one machine, which is all a table in memory or a file kept beside its
// source needs.
inline uint64_t stableHashOfBytes(std::string_view bytes)
{
    uint64_t hash = 0x9e3779b97f4a7c15ull ^ bytes.size();
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        hash = (hash ^ word) * 0xbf58476d1ce4e5b9ull;
        hash ^= hash >> 31;
    }
    // The last (up to) eight bytes, read whole where the text is long enough: a copy of a
    // varying length would stall the load that follows it.
    uint64_t rest = 0;
    if (bytes.size() >= 8) {
        std::memcpy(&rest, bytes.data() + bytes.size() - 8, 8);
    } else {
        for (size_t k = i; k < bytes.size(); ++k)
            rest |= uint64_t(static_cast<uint8_t>(bytes[k])) << (8 * (k - i));
    }
    hash ^= rest;
    hash = (hash ^ (hash >> 33)) * 0xff51afd7ed558ccdull;
    hash = (hash ^ (hash >> 33)) * 0xc4ceb9fe1a85ec53ull;
    return hash ^ (hash >> 33);
}

} // namespace platform
