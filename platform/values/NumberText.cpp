/*
 * Converts doubles to text and text to integers, reals and booleans, with no way to report an
 * error: unreadable text gives zero or false, and results too large for the type end at its limit
 * or at infinity. The text readers share one prefix step, white space and then a sign, and stop
 * quietly at the first character that doesn't fit. The 32-bit and float versions call the 64-bit
 * and double ones and narrow the result afterwards. Nothing here keeps state between calls.
 */
#include "platform/values/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <limits>

namespace platform {

namespace {

    // An explicit ASCII set, so the answer doesn't depend on the C locale and negative char values
    // need no cast.
    bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

    size_t skipWhiteSpace(std::string_view text)
    {
        size_t i = 0;
        while (i < text.size() && isWhiteSpace(text[i]))
            ++i;
        return i;
    }

    bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string numberTextOfReal(double value)
{
    // NaN and the infinities must leave before the layout code, which expects a mantissa and an
    // 'e' in the buffer.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Negative zero compares equal to zero, so only the sign bit tells them apart.
    if (value == 0)
        return std::signbit(value) ? "-0" : "0";
    // Shortest round-trip digits in scientific form, then laid out the way %g lays them out.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view scientific(buffer, static_cast<size_t>(result.ptr - buffer));
    size_t exponentAt = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, exponentAt);
    int exponent = 0;
    // from_chars accepts a minus but no plus, so "e+16" is entered after its plus while "e-05" is
    // read from its minus.
    std::from_chars(scientific.data() + exponentAt + 1 + (scientific[exponentAt + 1] == '+' ? 1 : 0),
        scientific.data() + scientific.size(), exponent);
    std::string sign;
    if (mantissa.front() == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa) {
        if (c != '.')
            digits.push_back(c);
    }
    // 1e16 stays plain and 1e17 takes an exponent; at the small end 0.0001 (exponent -4) stays
    // plain and 0.00001 becomes "1e-05".
    if (exponent < -4 || exponent >= 17) {
        std::string text = sign + digits.substr(0, 1);
        if (digits.size() > 1)
            text += "." + digits.substr(1);
        text += exponent < 0 ? "e-" : "e+";
        int magnitude = std::abs(exponent);
        if (magnitude < 10)
            text += "0";
        text += std::to_string(magnitude);
        return text;
    }
    // For 0.001 the digits are "1" and the exponent is -3, so two zeros go between the point and
    // the digit.
    if (exponent < 0)
        return sign + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    // Exponent 8 means nine integer digits, so 123456789125 splits into "123456789.125". For 1e16
    // one digit must fill 17 places, so 16 zeros are appended.
    size_t integerLength = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= integerLength)
        return sign + digits + std::string(integerLength - digits.size(), '0');
    return sign + digits.substr(0, integerLength) + "." + digits.substr(integerLength);
}

int64_t longLongValueOfText(std::string_view text)
{
    size_t i = skipWhiteSpace(text);
    bool isNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        isNegative = text[i] == '-';
        ++i;
    }
    // Accumulate as a negative number so the most negative value is reachable.
    int64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        int digit = text[i] - '0';
        if (saturated)
            continue;
        // Tests before multiplying, because signed overflow is undefined. With value at
        // -922337203685477580, a digit 8 passes and lands exactly on the minimum, while a 9 raises
        // the bound to -922337203685477579 and saturates.
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (saturated)
        return isNegative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    if (isNegative)
        return value;
    // The minimum has no positive counterpart, so negating it would overflow;
    // "9223372036854775808" ends here and becomes the maximum.
    return value == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -value;
}

int32_t intValueOfText(std::string_view text)
{
    int64_t value = longLongValueOfText(text);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double doubleValueOfText(std::string_view text)
{
    size_t start = skipWhiteSpace(text);
    size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digitsStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    bool hasDigits = i > digitsStart;
    if (i < text.size() && text[i] == '.') {
        size_t fractionStart = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        hasDigits = hasDigits || i > fractionStart;
    }
    if (!hasDigits)
        return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is scanned with a separate index and accepted only if a digit follows, so
        // "1e" and "1e+" both read as 1.
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    std::string_view number = text.substr(start, i - start);
    bool isNegative = number.front() == '-';
    // from_chars rejects a leading plus, so either sign is removed here and a minus is applied
    // again at the end.
    if (number.front() == '+' || isNegative)
        number.remove_prefix(1);
    double value = 0;
    auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // The text is known to be plain digits here, so the C reader settles overflow (HUGE_VAL) and
        // underflow (0) without trouble.
        value = std::strtod(std::string(number).c_str(), nullptr);
    }
    return isNegative ? -value : value;
}

float floatValueOfText(std::string_view text)
{
    double value = doubleValueOfText(text);
    // Checked before the cast, since converting a double outside float's range is undefined.
    if (value > std::numeric_limits<float>::max())
        return HUGE_VALF;
    if (value < -std::numeric_limits<float>::max())
        return -HUGE_VALF;
    return static_cast<float>(value);
}

int64_t int64OfReal(double value)
{
    if (std::isnan(value))
        return 0;
    // The bound is 2^63, which a double holds exactly, unlike the int64_t maximum. It is already
    // one too large, hence >=, while -2^63 itself still fits, hence the plain < below.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (value < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int32_t int32OfReal(double value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64OfReal(value), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool boolValueOfText(std::string_view text)
{
    size_t i = skipWhiteSpace(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Zeros decide nothing by themselves: "007" goes on to the 7 and is true, "0x1F" stops at the
    // x and is false.
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i == text.size())
        return false;
    char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

} // namespace platform
