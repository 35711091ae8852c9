#pragma once

#include <cstdint>
#include <string_view>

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

} // namespace platform
