#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct DamagedPropertyList {
    const char* name;
    std::string bytes;
};

// Property lists a settings file or a configuration can be found holding after a crash, a bad
// copy or a hostile edit: each must read as a clean error, never stop the program.
//  - "nul key in header": a binary list whose dictionary key is a text object placed inside the
//    eight-byte header, so that it runs on into NUL characters;
//  - "truncated": a binary list cut in half;
//  - "array root": a sound list whose root is not a dictionary;
//  - "garbage": bytes that are no property list;
//  - "nested 100000 deep": a binary list of one-element arrays, each inside the next (900 KB), which
//    a reader recursing once per level cannot get through;
//  - "unsigned 2^63": a binary list holding an integer past the 64-bit signed range.
std::vector<DamagedPropertyList> damagedPropertyLists();

// The 32-byte trailer of a binary list under 256 bytes, with one-byte offsets and references.
std::string smallBinaryListTrailer(size_t objectCount, size_t tableOffset);

// The bytes of the first case alone.
std::string binaryListWithNulKeyInHeader();

// A binary list whose root dictionary holds `depth` arrays, each the one element of the one before.
std::string deeplyNestedBinaryList(size_t depth);

} // namespace platform
