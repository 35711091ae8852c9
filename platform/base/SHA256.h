#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The SHA-256 digest of some bytes. Used where a name must stand for a whole text (a file named
// after an address) and two texts must never end up with one name.
std::array<uint8_t, 32> sha256(std::string_view bytes);
// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

} // namespace platform
