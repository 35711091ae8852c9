#pragma once

#include <string>

namespace NSUUIDKZ {

// A new random identifier: 36 characters, hexadecimal digits in groups of 8, 4, 4, 4 and 12.
std::string UUIDAsString();

} // namespace NSUUIDKZ
