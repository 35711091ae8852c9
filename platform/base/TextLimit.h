#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The longest start of `text` of at most `maximumBytes` bytes that does not cut a UTF-8 character.
std::string_view utf8PrefixOfAtMost(std::string_view text, size_t maximumBytes);

} // namespace platform
