#pragma once

#include <string_view>

namespace platform {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing past
// U+10FFFF. Text from outside is checked with this before it is stored or written.
bool isValidUTF8(std::string_view);

} // namespace platform
