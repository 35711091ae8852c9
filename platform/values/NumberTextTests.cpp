/*
 * Checks the number and text conversions with tables of inputs and expected results, followed by
 * single checks at the edges of each type's range. One table runs the same text through four
 * readers, which shows where they part ways, and the other covers the layout of reals as text.
 */
#include "platform/values/NumberText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace platform {
namespace {

    TEST(NumberTextTests, TextToNumberReaders)
    {
        // Each row holds one text and what the four readers make of it. In "-0.5e2x" the integer
        // readers stop at the point and give 0, the double reader takes the exponent and gives
        // -50, and the boolean reader skips the sign and the zero, meets the point and answers
        // false.
        struct Case {
            const char* text;
            int32_t intValue;
            int64_t longLongValue;
            double doubleValue;
            bool boolValue;
        } cases[] = {
            { "42", 42, 42, 42, true },
            { "  \t\n-17abc", -17, -17, -17, true },
            { "+8", 8, 8, 8, true },
            { "3.75", 3, 3, 3.75, true },
            { "-0.5e2x", 0, 0, -50, false },
            { ".5", 0, 0, 0.5, false },
            { "1e", 1, 1, 1, true },
            { "abc", 0, 0, 0, false },
            { "", 0, 0, 0, false },
            { "-", 0, 0, 0, false },
            { "- 5", 0, 0, 0, false },
            { "0x1F", 0, 0, 0, false },
            { "YES", 0, 0, 0, true },
            { "true", 0, 0, 0, true },
            { "no", 0, 0, 0, false },
            { "007", 7, 7, 7, true },
            { "-0001", -1, -1, -1, true },
            { "3000000000", INT32_MAX, 3000000000LL, 3e9, true },
            { "-3000000000", INT32_MIN, -3000000000LL, -3e9, true },
            { "99999999999999999999", INT32_MAX, INT64_MAX, 1e20, true },
            { "-99999999999999999999", INT32_MIN, INT64_MIN, -1e20, true },
            { "-9223372036854775808", INT32_MIN, INT64_MIN, -9223372036854775808.0, true },
        };
        // The text is streamed into each check so that a failure names its row.
        for (auto& c : cases) {
            EXPECT_EQ(intValueOfText(c.text), c.intValue) << c.text;
            EXPECT_EQ(longLongValueOfText(c.text), c.longLongValue) << c.text;
            EXPECT_DOUBLE_EQ(doubleValueOfText(c.text), c.doubleValue) << c.text;
            EXPECT_EQ(boolValueOfText(c.text), c.boolValue) << c.text;
        }
        // Out of range reals are clamped, never undefined.
        EXPECT_EQ(doubleValueOfText("1e999"), HUGE_VAL);
        EXPECT_EQ(doubleValueOfText("-1e999"), -HUGE_VAL);
        EXPECT_EQ(doubleValueOfText("1e-999"), 0.0);
        // 1e300 fits a double, so this overflow is caught only in the narrowing to float.
        EXPECT_EQ(floatValueOfText("1e300"), HUGE_VALF);
        EXPECT_EQ(int64OfReal(1e300), INT64_MAX);
        EXPECT_EQ(int64OfReal(-1e300), INT64_MIN);
        EXPECT_EQ(int64OfReal(std::nan("")), 0);
        // Truncation, not floor, which would give -8.
        EXPECT_EQ(int64OfReal(-7.9), -7);
        EXPECT_EQ(int32OfReal(3e9), INT32_MAX);
        // Clamped twice: first to the 64-bit minimum, then to the 32-bit one.
        EXPECT_EQ(int32OfReal(-1e19), INT32_MIN);
        EXPECT_EQ(int32OfReal(HUGE_VAL), INT32_MAX);
        EXPECT_EQ(int32OfReal(std::nan("")), 0);
        EXPECT_EQ(int32OfReal(-212.5), -212);
    }

    TEST(NumberTextTests, RealToText)
    {
        // The rows 0.0001 and 0.00001, and 1e16 and 1e17, sit on either side of the two switches
        // between plain and exponent notation.
        struct Case {
            double value;
            const char* text;
        } cases[] = {
            { 1.5, "1.5" },
            { 100, "100" },
            { 0.1, "0.1" },
            { -0.001, "-0.001" },
            { 0.0001, "0.0001" },
            { 0.00001, "1e-05" },
            { 1e16, "10000000000000000" },
            { 1e17, "1e+17" },
            { 123456789.125, "123456789.125" },
            { 0, "0" },
        };
        for (auto& c : cases)
            EXPECT_EQ(numberTextOfReal(c.value), c.text);
    }

} // namespace
} // namespace platform
