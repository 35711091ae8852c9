#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace platform {

// SipHash over the bytes of a text under a 128-bit key. Tables indexed by texts that come from
// outside (the keys of a downloaded document) hash them with `keyedHash`, whose key is drawn from
// the system's random source once per process: nobody outside knows it, so nobody can choose keys
// that all land in one place of the table, as they can for a hash with a fixed seed. The number
// changes from one run to the next, so it never names anything that is kept.
struct SipHashKey {
    uint64_t first { 0 };
    uint64_t second { 0 };
};

// SipHash-1-3, the variant made for hash tables.
uint64_t sipHash13(std::string_view bytes, SipHashKey);
// SipHash-2-4, the variant the published test vectors are given for.
uint64_t sipHash24(std::string_view bytes, SipHashKey);

// `sipHash13` under this process's key.
uint64_t keyedHash(std::string_view bytes);

// `keyedHash` of the word's eight bytes in little-endian order, for tables indexed by numbers from
// outside.
uint64_t keyedHashOfWord(uint64_t word);

// This process's key, drawn on first use.
SipHashKey processHashKey();

// The hasher of standard tables indexed by texts from outside. Transparent, so a table of strings
// is searched with a view or a literal without making a string first.
struct KeyedStringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return static_cast<size_t>(keyedHash(text)); }
};

// The hasher of standard tables indexed by numbers from outside (a document's object indexes).
struct KeyedWordHash {
    size_t operator()(uint64_t word) const noexcept { return static_cast<size_t>(keyedHashOfWord(word)); }
};

template <typename Mapped>
using KeyedStringMap = std::unordered_map<std::string, Mapped, KeyedStringHash, std::equal_to<>>;
using KeyedStringSet = std::unordered_set<std::string, KeyedStringHash, std::equal_to<>>;

} // namespace platform
