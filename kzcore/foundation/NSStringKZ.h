#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace NSStringKZ {

// The text escaped for a query value: only ASCII letters, digits, "-", ".", "_" and "~" stay as
// they are; every other byte of its UTF-8 form becomes "%" and two upper-case hexadecimal digits.
std::optional<std::string> stringByURLEncodingString(const std::optional<std::string>&); // stringByURLEncodingString:
std::string urlEncoded(std::string_view);

} // namespace NSStringKZ
