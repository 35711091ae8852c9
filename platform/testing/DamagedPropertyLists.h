#pragma once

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
//  - "garbage": bytes that are no property list.
std::vector<DamagedPropertyList> damagedPropertyLists();

// The bytes of the first case alone.
std::string binaryListWithNulKeyInHeader();

} // namespace platform
