/*
 * Checks reading and writing of JSON against each other and against values built by hand. Accepted
 * text goes through JSON::parse, has its kinds, order or contents looked at, and in several tests
 * is written out again and compared with the source or read a second time. Refused text must give
 * no value and an error naming an offset, and values that JSON cannot express must give no text.
 * The later tests turn to what lies beneath the values: repeated keys, storage left by earlier
 * documents, and how evenly a dictionary's index spreads its keys. The tests share no state and
 * can run in any order.
 */
#include "platform/values/JSON.h"

#include "platform/base/Format.h"
#include "platform/testing/StandardHashCollisions.h"

#include <cmath>
#include <gtest/gtest.h>

namespace platform {
namespace {

    TEST(JSONTests, RoundTripKeepsKindsOrderAndDigits)
    {
        std::string text = R"({"z":1,"a":[true,false,null],"big":9223372036854775807,"neg":-9223372036854775808,)"
                           R"("huge":18446744073709551616,"real":72.5,"exact":1.10,"tiny":1e-07,"text":"æø \"q\" \\",)"
                           R"("nested":{"k":{}}})";
        std::string error;
        auto value = JSON::parse(text, &error);
        ASSERT_TRUE(value) << error;
        EXPECT_EQ(value->dictionary()->entries()[0].first, Value("z"));
        EXPECT_EQ((*value)["big"], Value(INT64_MAX));
        EXPECT_EQ((*value)["neg"], Value(INT64_MIN));
        // 18446744073709551616 is 2 to the 64th, too large for a 64-bit integer, so it is kept as
        // a decimal with its digits instead of being rounded to a double.
        EXPECT_TRUE((*value)["huge"].isDecimal());
        EXPECT_EQ((*value)["real"], Value(72.5));
        EXPECT_TRUE((*value)["exact"].isDecimal());
        EXPECT_EQ((*value)["exact"].numberStringValue(), "1.10");
        EXPECT_EQ((*value)["text"].stringValue(), "æø \"q\" \\");
        EXPECT_EQ(JSON::write(*value), text);
        // Pretty text differs from the source in white space, so here the values are compared and
        // not the strings.
        EXPECT_EQ(JSON::parse(*JSON::write(*value, JSON::Style::Pretty)), value);
    }

    TEST(JSONTests, PrettyForm)
    {
        // The empty dictionary is there to show that a container without elements stays on one
        // line as {}, even in the pretty style.
        auto value = Value::makeDictionary({ { "a", Value::makeArray({ 1, "x" }) }, { "b", Value::Dictionary() } });
        EXPECT_EQ(JSON::write(value, JSON::Style::Pretty), "{\n  \"a\": [\n    1,\n    \"x\"\n  ],\n  \"b\": {}\n}");
    }

    TEST(JSONTests, NumberKinds)
    {
        // A number's kind follows from what would survive. Whole values that fit 64 bits are
        // integers, even when spelled 1E3. A fraction is a real if the double gives its digits
        // back, and otherwise a decimal: 1.0 would shrink to 1, and
        // 0.1000000000000000055511151231257827 to 0.1. Spelling alone does not matter, so 0.00001
        // is a real although it is written 1e-05.
        struct Case {
            const char* literal;
            Value::Type type;
            // Left empty, this means that the literal itself must come back, which spares the very
            // long row a second copy.
            std::string written;
        } cases[] = {
            { "0", Value::Type::Integer, "0" },
            { "-0", Value::Type::Integer, "0" },
            { "0.1", Value::Type::Real, "0.1" },
            { "-3.25", Value::Type::Real, "-3.25" },
            { "1.0", Value::Type::Decimal, "1.0" },
            { "0.1000000000000000055511151231257827", Value::Type::Decimal, "0.1000000000000000055511151231257827" },
            { "1e+20", Value::Type::Real, "1e+20" },
            { "1E3", Value::Type::Integer, "1000" },
            { "0.0001", Value::Type::Real, "0.0001" },
            { "1e-04", Value::Type::Real, "0.0001" },
            { "0.00001", Value::Type::Real, "1e-05" },
            { "2.0", Value::Type::Decimal, "2.0" },
            { "0."
              "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
              "00"
              "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
              "00"
              "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
              "0222"
              "222222222101",
                Value::Type::Decimal, "" },
            { "0.0", Value::Type::Decimal, "0.0" },
            { "-9223372036854775809", Value::Type::Decimal, "-9223372036854775809" },
            { "-3.0", Value::Type::Decimal, "-3.0" },
            { "1013.10", Value::Type::Decimal, "1013.10" },
            { "-0.5", Value::Type::Real, "-0.5" },
            { "0.0000000000000000000001", Value::Type::Real, "1e-22" },
            { "123456789012345.6", Value::Type::Real, "123456789012345.6" },
            { "999999999999999999", Value::Type::Integer, "999999999999999999" },
            { "-1765000000", Value::Type::Integer, "-1765000000" },
            { "926720368547758080e3", Value::Type::Decimal, "926720368547758080000" },
            { "9.267203685477581e+20", Value::Type::Real, "9.267203685477581e+20" },
            // Zero times any power of ten, however large, is zero.
            { "0e99999", Value::Type::Integer, "0" },
            { "-0.0E-99999999999", Value::Type::Integer, "0" },
        };
        for (auto& c : cases) {
            auto value = JSON::parse(c.literal);
            ASSERT_TRUE(value) << c.literal;
            EXPECT_EQ(value->type(), c.type) << c.literal;
            auto written = JSON::write(*value);
            EXPECT_EQ(written, c.written.empty() ? c.literal : c.written) << c.literal;
            auto again = JSON::parse(*written);
            ASSERT_TRUE(again) << c.literal;
            // Writing must not change the kind on the next reading: 1E3 is written as 1000, which
            // is again an integer, and 0.00001 as 1e-05, which is again a real.
            EXPECT_EQ(again->type(), c.type) << c.literal;
        }
    }

    TEST(JSONTests, BadDocumentsAnswerAnError)
    {
        // Unclosed as well as too deep; the check after the loop makes sure that the depth is what
        // gets reported, so reading has to stop at the limit and not at the end of the text.
        std::string deep(100000, '[');
        // Some rows isolate a single reason. The 600 brackets are balanced, so only their depth is
        // wrong. In the e290 row the exponent alone would fit a double, but the digits before it
        // carry the number past the largest one, about 1.8e308. The bytes c0 af are an overlong
        // form of a slash, which UTF-8 forbids.
        const std::string cases[] = {
            "",
            "{",
            "{\"a\":1} x",
            "[1,]",
            "{\"a\" 1}",
            "\"\xff\xfe\"",
            "\"\xc0\xaf\"",
            "\"\\ud800\"",
            "\"\\ude00\"",
            "1e99999999",
            "[1999999999999999999999999999999999999999999e290]",
            deep,
            std::string(600, '[') + std::string(600, ']'),
            "{\"\xc3\":1}",
            R"({"a":"\u00e6","b":"\udc00"})",
            "[\"ok\",\"\xe6\"]",
        };
        for (auto& text : cases) {
            std::string error;
            // Only the first 20 bytes go into the message, as one of the cases is 100000 bytes
            // long.
            EXPECT_EQ(JSON::parse(text, &error), std::nullopt) << text.substr(0, 20);
            EXPECT_NE(error.find("invalid JSON at offset"), std::string::npos) << error;
        }
        std::string error;
        JSON::parse(deep, &error);
        EXPECT_NE(error.find("nesting deeper than 512"), std::string::npos) << error;
        JSON::parse("{\"k\":1,\"\xc3\":1}", &error);
        // The bad byte is at offset 8, but the offset reported is 10, just past the key's closing
        // quote.
        EXPECT_EQ(error, "invalid JSON at offset 10: text is not valid UTF-8");
        // The pair d83d de00 joins into one code point: 0x10000 + 0x3d * 0x400 + 0x200 = 0x1f600.
        EXPECT_EQ(JSON::parse(R"(["\u00e6\ud83d\ude00"])"), Value::makeArray({ "æ😀" }));
    }

    TEST(JSONTests, EscapesAndTextPastASCIIDecode)
    {
        // Keys with escapes wait for values that open deeper containers than were ever open before.
        std::string nested = R"({"k\u00e9y\n":)";
        for (int depth = 0; depth < 40; ++depth)
            nested += R"({"\"q\"":)";
        nested += R"("v\\\/\b\f\r\t")";
        // One brace closes the outer object and 40 close those the loop opened.
        nested += std::string(41, '}');
        auto value = JSON::parse(nested);
        ASSERT_TRUE(value);
        const Value* inner = value->find("kéy\n");
        // Stops at the first key not found, so a wrongly decoded key fails the assertion below
        // instead of following a null pointer.
        for (int depth = 0; inner && depth < 40; ++depth)
            inner = inner->find("\"q\"");
        ASSERT_TRUE(inner);
        EXPECT_EQ(*inner, Value("v\\/\b\f\r\t"));
        EXPECT_EQ(JSON::parse(R"(["æ\"ø\u00e5 long enough to pass a word at a time","\ud83d\ude00x"])"),
            Value::makeArray({ "æ\"øå long enough to pass a word at a time", "😀x" }));

        // The first two rows give their length, since a string built from a plain literal would
        // end at the NUL and lose the very byte being tested. In the second row the NUL follows a
        // complete document and must still count as trailing text.
        const std::string refused[] = {
            std::string("[\"a\0b\"]", 7),
            std::string("[1]\0", 4),
            "[\"tab\there\"]",
            "[\"\\x\"]",
            "[\"\\u12\"]",
            "[\"\\ud800\\u0041\"]",
            "[\"open]",
            "[01]",
            "[-]",
            "[1.]",
            "[1e+]",
            "[.5]",
            "[tru]",
            "{\"a\":1,}",
            "{1:2}",
            "[1 2]",
        };
        for (auto& text : refused) {
            std::string error;
            EXPECT_EQ(JSON::parse(text, &error), std::nullopt) << text;
            EXPECT_NE(error.find("invalid JSON at offset"), std::string::npos) << error;
        }
        std::string error;
        JSON::parse(std::string("[\"a\0b\"]", 7), &error);
        // Here the offset is that of the byte itself: bracket, quote and a come before it at 0, 1
        // and 2.
        EXPECT_EQ(error, "invalid JSON at offset 3: NUL character");
    }

    TEST(JSONTests, ContainersOfAnySizeAndShapeReadBack)
    {
        // Siblings of differing sizes, empty containers and deep mixes, each in its written form.
        const char* cases[] = {
            R"([{"a":1,"b":2},{"a":1},{"a":1,"b":2,"c":3},{},{"a":[1,[2,[]],{}]}])",
            R"([[1,2,3],[],[4],[5,6,7,8,9],[[[]]],"x",null,true])",
            R"({"a":{"b":{"c":[{"d":1}]}},"e":[{"f":{},"g":[]},{"f":{"h":"i"}}]})",
            R"("top")",
            "[]",
            "{}",
        };
        for (auto* text : cases) {
            auto value = JSON::parse(text);
            ASSERT_TRUE(value) << text;
            EXPECT_EQ(JSON::write(*value), text);
        }
    }

    TEST(JSONTests, RepeatedKeysKeepTheirFirstPlaceAndTheirLastValue)
    {
        // Small objects and objects large enough to be indexed, with and without a repeated key.
        std::string large = "{";
        for (int i = 0; i < 40; ++i)
            large += format(R"("k%d":%d,)", i, i);
        // Copied before the repeated keys are added to the original, so this text has 41 distinct
        // keys, k0 to k40.
        std::string unique = large + R"("k40":40})";
        large += R"("k3":"again","k39":"last"})";
        std::string medium = "{";
        for (int i = 0; i < 20; ++i)
            medium += format(R"("k%d":%d,)", i, i);
        medium += R"("k7":"again"})";
        // Describes the object expected after reading: the number of entries left once repeats are
        // merged, the position to look at and the value there. For a, b, a with 1, 2, 3 that is
        // two entries, with 3 at place 0.
        struct Case {
            std::string text;
            size_t size;
            size_t place;
            Value value;
        } cases[] = {
            { R"({"a":1,"b":2,"a":3})", 2, 0, Value(3) },
            { R"({"a":1,"b":2,"c":3,"c":4})", 3, 2, Value(4) },
            { large, 40, 3, Value("again") },
            { large, 40, 39, Value("last") },
            { unique, 41, 17, Value(17) },
            { medium, 20, 7, Value("again") },
            // Keys alike in length, ends and middle, and a key spelled with an escape.
            { R"({"aXbYc":1,"aZbYc":2})", 2, 1, Value(2) },
            { R"({"a":1,"\u0061":2})", 1, 0, Value(2) },
        };
        for (auto& c : cases) {
            auto value = JSON::parse(c.text);
            ASSERT_TRUE(value) << c.text;
            auto& entries = value->dictionary()->entries();
            ASSERT_EQ(entries.size(), c.size) << c.text;
            EXPECT_EQ(entries[c.place].second, c.value) << c.text;
            for (auto& [key, element] : entries)
                EXPECT_EQ(value->find(key), &element) << key;
        }
    }

    TEST(JSONTests, DocumentsReadAfterOthersWereFreedHoldOnlyTheirOwnValues)
    {
        // Documents of one shape, so each reads into storage the one before it left; one object kept
        // from the first, and a document refused half-way, must not show through.
        auto document = [](int seed) {
            std::string text = "[";
            for (int i = 0; i < 30; ++i) {
                text += format(R"({"n":%d,"text":"a text longer than sixteen bytes %d","inner":{"a":%d,"b":[%d]}},)",
                    seed + i, seed, seed * i, i);
            }
            text += format(R"({"n":%d,"more":1,"extra":2}])", seed);
            return text;
        };
        // Builds the same content without the parser, so a misreading cannot appear on both sides
        // of the comparison.
        auto expected = [](int seed) {
            Value list = Value::makeArray();
            for (int i = 0; i < 30; ++i) {
                list.append(Value::makeDictionary({ { "n", seed + i },
                    { "text", format("a text longer than sixteen bytes %d", seed) },
                    { "inner", Value::makeDictionary({ { "a", seed * i }, { "b", Value::makeArray({ i }) } }) } }));
            }
            list.append(Value::makeDictionary({ { "n", seed }, { "more", 1 }, { "extra", 2 } }));
            return list;
        };
        // The document is a temporary that ends with this statement; only its fifth object lives
        // on, with n = 1 + 4 = 5.
        Value kept = (*JSON::parse(document(1)))[4];
        for (int seed = 2; seed < 6; ++seed) {
            // The seed is raised by 100 so that leftovers would show: the n values here start at
            // 102, while those of the documents compared below stay between 2 and 34.
            std::string half = document(seed + 100);
            EXPECT_EQ(JSON::parse(half.substr(0, half.size() / 2)), std::nullopt);
            auto value = JSON::parse(document(seed));
            ASSERT_TRUE(value);
            EXPECT_EQ(*value, expected(seed)) << seed;
            // A change made through a copy must not reach the value it was copied from, even
            // inside a nested object.
            Value changed = *value;
            changed.mutableArray()->front().set("n", "changed");
            EXPECT_EQ((*value)[0]["n"], Value(seed));
        }
        EXPECT_EQ(kept, expected(1)[4]);
    }

    TEST(JSONTests, ValuesJSONCannotHoldAreRefused)
    {
        // One reason for each row: a date inside an array, raw data, a real that is not finite, a
        // key that is not text, and text that is not UTF-8.
        const Value cases[] = {
            Value::makeArray({ Date(5) }),
            Value(Value::Data { 1 }),
            Value(std::nan("")),
            Value::makeDictionary({ { Date(5), 1 } }),
            Value("\xff"),
        };
        for (auto& value : cases) {
            std::string error;
            EXPECT_EQ(JSON::write(value, JSON::Style::Compact, &error), std::nullopt) << formatDescription(value);
            EXPECT_FALSE(error.empty());
        }
    }

    // Keys a server chose so that the standard library's string hash gives them all one number
    // spread over a dictionary's index as ordinary keys do, whether read in one go or set one by one:
    // under that hash every look-up would read all the keys before it.
    TEST(JSONTests, KeysCollidingUnderTheStandardHashSpreadOverTheIndex)
    {
        constexpr size_t kCount = 4000;
        auto colliding = testing::keysCollidingUnderTheStandardHash(kCount);
        if (!testing::collideUnderTheStandardHash(colliding))
            GTEST_SKIP() << "the keys do not collide under this standard library's hash";
        for (auto& keys : { testing::ordinaryKeys(kCount), colliding }) {
            std::string text = "{";
            // The keys are pasted in unescaped, so they must hold no quotes, backslashes or
            // control characters.
            for (size_t i = 0; i < keys.size(); ++i)
                text += (i ? ",\"" : "\"") + keys[i] + "\":" + std::to_string(i);
            text += "}";
            auto value = JSON::parse(text);
            ASSERT_TRUE(value);
            // Fills a second dictionary key by key, so that an index grown step by step is held to
            // the same bounds as one made by the reader.
            Value::Dictionary setOneByOne;
            for (size_t i = 0; i < keys.size(); ++i)
                setOneByOne.set(keys[i], static_cast<int64_t>(i));
            const Value::Dictionary* dictionaries[] = { value->dictionary(), &setOneByOne };
            for (auto* dictionary : dictionaries) {
                ASSERT_EQ(dictionary->size(), kCount);
                // A longest probe of zero would meet the upper bound below without proving
                // anything.
                EXPECT_GT(dictionary->longestIndexProbe(), 0u);
                // With 4000 keys the limit is 400, whereas keys sharing one hash number would push
                // the longest probe towards 4000.
                EXPECT_LT(dictionary->longestIndexProbe(), kCount / 10);
                // Steps of 97 sample 42 of the 4000 keys, from 0 to 3977, to show that look-ups
                // also find the right values.
                for (size_t i = 0; i < keys.size(); i += 97)
                    EXPECT_EQ(dictionary->optionalInt64(keys[i]), static_cast<int64_t>(i)) << keys[i];
            }
        }
    }

} // namespace
} // namespace platform
