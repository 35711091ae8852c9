/*
 * Checks the small helpers for text, arrays, dictionaries and decimal numbers against fixed
 * expected results. Many cases sit at the edges: empty and absent input, stored null values, and
 * the limits of the integer types.
 */
#include "kzcore/foundation/NSArrayKZ.h"
#include "kzcore/foundation/NSDecimalNumberKZ.h"
#include "kzcore/foundation/NSDictionaryKZ.h"
#include "kzcore/foundation/NSMutableArrayKZ.h"
#include "kzcore/foundation/NSStringKZ.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(NSStringKZTest, QueryValuesKeepOnlyUnreservedCharacters)
{
    EXPECT_EQ(NSStringKZ::urlEncoded("a b&c"), "a%20b%26c");
    EXPECT_EQ(
        NSStringKZ::urlEncoded("/%?#[]!*'\"();:@=+$,"), "%2F%25%3F%23%5B%5D%21%2A%27%22%28%29%3B%3A%40%3D%2B%24%2C");
    EXPECT_EQ(NSStringKZ::urlEncoded("Az09-._~"), "Az09-._~");
    // The escapes stand for UTF-8 bytes, and this letter has two of them.
    EXPECT_EQ(NSStringKZ::urlEncoded("é"), "%C3%A9");
    EXPECT_EQ(NSStringKZ::stringByURLEncodingString(std::nullopt), std::nullopt);
}

TEST(NSCollectionKZTest, ReversingArrays)
{
    // Odd, even and single lengths: with 3 elements the middle one stays put, with 4 each one
    // moves.
    std::vector<int> three { 1, 2, 3 };
    NSMutableArrayKZ::reverse(three);
    EXPECT_EQ(three, (std::vector<int> { 3, 2, 1 }));
    std::vector<int> four { 1, 2, 3, 4 };
    NSMutableArrayKZ::reverse(four);
    EXPECT_EQ(four, (std::vector<int> { 4, 3, 2, 1 }));
    std::vector<int> one { 1 };
    NSMutableArrayKZ::reverse(one);
    EXPECT_EQ(one, std::vector<int> { 1 });

    std::vector<std::string> empty;
    EXPECT_TRUE(NSArrayKZ::arrayByReversingArray(&empty).empty());
    // The vector was reversed in place above, so reversing it again gives the first order.
    EXPECT_EQ(NSArrayKZ::arrayByReversingArray(&four), (std::vector<int> { 1, 2, 3, 4 }));
    try {
        // The element type is spelled out because a bare nullptr gives the compiler nothing to
        // deduce it from.
        NSArrayKZ::arrayByReversingArray<int>(nullptr);
        ADD_FAILURE();
    } catch (const platform::AssertionFailure& failure) {
        EXPECT_EQ(failure.reason(), "Source Array may not be nil.");
    }
}

TEST(NSCollectionKZTest, AnEntryHoldingNullIsNotMissing)
{
    // Holds one key with a stored null and leaves "missing" out; only the latter may yield the
    // fallback.
    auto dictionary = platform::Value::makeDictionary({ { "null", platform::Value() }, { "a", 1 } });
    EXPECT_EQ(NSDictionaryKZ::valueForKeyIfNil(dictionary, "null", "fallback"), platform::Value());
    EXPECT_EQ(NSDictionaryKZ::valueForKeyIfNil(dictionary, "a", "fallback"), platform::Value(1));
    EXPECT_EQ(NSDictionaryKZ::valueForKeyIfNil(dictionary, "missing", "fallback"), platform::Value("fallback"));
}

TEST(NSDecimalNumberKZTest, ScalarsBecomeDecimalsOfTheSameValue)
{
    using namespace NSDecimalNumberKZ;
    EXPECT_EQ(decimalNumberWithBool(true).stringValue(), "1");
    EXPECT_EQ(decimalNumberWithChar(-128).stringValue(), "-128");
    EXPECT_EQ(decimalNumberWithDouble(0.1)->stringValue(), "0.1");
    // Widened to double, 0.1f is about 0.100000001490116, so the text has to come from the float's
    // own precision.
    EXPECT_EQ(decimalNumberWithFloat(0.1f)->stringValue(), "0.1");
    EXPECT_EQ(decimalNumberWithFloat(16777216.0f)->stringValue(), "16777216");
    // NaN and infinity have no decimal form, so the result is empty.
    EXPECT_FALSE(decimalNumberWithDouble(NAN));
    EXPECT_FALSE(decimalNumberWithFloat(INFINITY));
    EXPECT_EQ(decimalNumberWithInt(INT32_MIN).stringValue(), "-2147483648");
    // The smallest 64-bit value has no positive counterpart in the same type, so negating it first
    // would overflow.
    EXPECT_EQ(decimalNumberWithLongLong(INT64_MIN).stringValue(), "-9223372036854775808");
    // Read as signed, this value would come out as -1.
    EXPECT_EQ(decimalNumberWithUnsignedLongLong(UINT64_MAX).stringValue(), "18446744073709551615");
    EXPECT_EQ(decimalNumberWithUnsignedShort(65535).stringValue(), "65535");
    EXPECT_EQ(decimalNumberWithUnsignedInt(UINT32_MAX).stringValue(), "4294967295");
}

} // namespace
