#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The platform's number-to-text and text-to-number rules, shared by values, user defaults and the
// string helpers of the layers above.

// A real as the platform writes a number: the shortest digits that read back as the same double,
// in plain notation for ordinary magnitudes ("100", "1.5", "0.001") and with an exponent otherwise
// ("1e+20", "1e-05").
std::string numberTextOfReal(double);

// Text-to-number readers: leading white space, an optional sign, then as many digits as there
// are; anything else (or nothing) reads as 0. Results beyond the type's range are clamped.
int32_t intValueOfText(std::string_view);
int64_t longLongValueOfText(std::string_view);
// Also reads a fraction and an exponent; overflow gives +-HUGE_VAL, never a trap.
double doubleValueOfText(std::string_view);
float floatValueOfText(std::string_view);
// A double as a 64-bit integer: truncated toward zero, clamped to the range, 0 for NaN.
int64_t int64OfReal(double);
// The same into 32 bits; every number from outside goes through one of the two.
int32_t int32OfReal(double);

// Yes for a leading "Y", "y", "T", "t" or a non-zero digit (after white space, sign and zeros).
bool boolValueOfText(std::string_view);

} // namespace platform
