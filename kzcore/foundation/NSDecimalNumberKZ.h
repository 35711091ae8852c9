#pragma once

#include "platform/values/Decimal.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// Decimal numbers from scalars, each as exact as the platform's number of that type gives it: a
// double becomes the shortest decimal that reads back as the same double, a float the shortest that
// reads back as the same float. Not-a-number and infinities have no decimal and give nothing.
namespace NSDecimalNumberKZ {

platform::Decimal decimalNumberWithBool(bool); // decimalNumberWithBool:
platform::Decimal decimalNumberWithChar(int8_t); // decimalNumberWithChar:
std::optional<platform::Decimal> decimalNumberWithDouble(double); // decimalNumberWithDouble:
std::optional<platform::Decimal> decimalNumberWithFloat(float); // decimalNumberWithFloat:
platform::Decimal decimalNumberWithInt(int32_t); // decimalNumberWithInt:
platform::Decimal decimalNumberWithInteger(std::ptrdiff_t); // decimalNumberWithInteger:
// A long of the platform, 32 bits wide.
platform::Decimal decimalNumberWithLong(int32_t); // decimalNumberWithLong:
platform::Decimal decimalNumberWithLongLong(int64_t); // decimalNumberWithLongLong:
platform::Decimal decimalNumberWithShort(int16_t); // decimalNumberWithShort:
platform::Decimal decimalNumberWithUnsignedChar(uint8_t); // decimalNumberWithUnsignedChar:
platform::Decimal decimalNumberWithUnsignedInt(uint32_t); // decimalNumberWithUnsignedInt:
platform::Decimal decimalNumberWithUnsignedInteger(std::size_t); // decimalNumberWithUnsignedInteger:
platform::Decimal decimalNumberWithUnsignedLong(uint32_t); // decimalNumberWithUnsignedLong:
platform::Decimal decimalNumberWithUnsignedLongLong(uint64_t); // decimalNumberWithUnsignedLongLong:
platform::Decimal decimalNumberWithUnsignedShort(uint16_t); // decimalNumberWithUnsignedShort:

} // namespace NSDecimalNumberKZ
