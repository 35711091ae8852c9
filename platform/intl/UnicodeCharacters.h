#pragma once

#include <string>
#include <string_view>

namespace platform {

// Letters (every script) and decimal digits (every script); the text keeps only those characters.
bool isLetterOrDecimalDigit(char32_t);
std::string lettersAndDecimalDigits(std::string_view);

} // namespace platform
