/*
 * Builds platform decimals from C++ scalars. Booleans and the integer types that fit a signed
 * 64-bit number go straight to the Decimal constructor, while the unsigned 64-bit and size types
 * take a detour through decimal text. Doubles are left to the platform's own conversion, and
 * floats are printed and parsed here so that widening adds no digits.
 */
#include "kzcore/foundation/NSDecimalNumberKZ.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace NSDecimalNumberKZ {

namespace {

    // The text form carries values above the signed 64-bit maximum, such as 18446744073709551615.
    // The result is dereferenced at once because std::to_string yields digits only.
    platform::Decimal fromUnsigned(uint64_t value) { return *platform::Decimal::fromString(std::to_string(value)); }

} // namespace

platform::Decimal decimalNumberWithBool(bool value) { return platform::Decimal(value ? 1 : 0); }
platform::Decimal decimalNumberWithChar(int8_t value) { return platform::Decimal(value); }

std::optional<platform::Decimal> decimalNumberWithDouble(double value) { return platform::Decimal::fromDouble(value); }

std::optional<platform::Decimal> decimalNumberWithFloat(float value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The fewest digits that read back as the same float: 0.1f gives 0.1, not the double it widens to.
    char buffer[32];
    // Nine significant digits are enough to tell any two floats apart, so the loop ends with a
    // text that reads back exactly. For 16777216f seven digits give 16777220, a different float,
    // and eight give the value itself.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buffer, sizeof(buffer), "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value)
            break;
    }
    // The text may be in exponent form: 1e10f arrives here as "1e+10".
    return platform::Decimal::fromString(buffer);
}

platform::Decimal decimalNumberWithInt(int32_t value) { return platform::Decimal(value); }
platform::Decimal decimalNumberWithInteger(std::ptrdiff_t value)
{
    return platform::Decimal(static_cast<int64_t>(value));
}
platform::Decimal decimalNumberWithLong(int32_t value) { return platform::Decimal(value); }
platform::Decimal decimalNumberWithLongLong(int64_t value) { return platform::Decimal(value); }
platform::Decimal decimalNumberWithShort(int16_t value) { return platform::Decimal(value); }
platform::Decimal decimalNumberWithUnsignedChar(uint8_t value) { return platform::Decimal(value); }
platform::Decimal decimalNumberWithUnsignedInt(uint32_t value) { return platform::Decimal(value); }
platform::Decimal decimalNumberWithUnsignedInteger(std::size_t value) { return fromUnsigned(value); }
platform::Decimal decimalNumberWithUnsignedLong(uint32_t value) { return platform::Decimal(value); }
platform::Decimal decimalNumberWithUnsignedLongLong(uint64_t value) { return fromUnsigned(value); }
platform::Decimal decimalNumberWithUnsignedShort(uint16_t value) { return platform::Decimal(value); }

} // namespace NSDecimalNumberKZ
