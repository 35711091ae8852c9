/*
 * Checks how KZJSONObject reads loosely typed JSON: strings, integers, booleans, containers, the
 * document root and URLs. The tests share a fixture that pairs a reader with a test environment,
 * whose log collects what the reader writes. Most therefore check two things, the answer itself
 * and whether a refusal was logged or passed in silence. Assertions are observed as exceptions,
 * with their reason compared word for word.
 */
#include "kzcore/foundation/KZJSONObject.h"

#include "platform/base/Exception.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <gtest/gtest.h>

namespace {

// Takes the parse result as present, so the text handed in must be valid JSON.
platform::Value document(std::string_view text) { return *platform::JSON::parse(text); }

class KZJSONObjectTest : public ::testing::Test {
protected:
    // Declared before the reader, so it is set up first and torn down last, and the reader lives
    // wholly within it.
    platform::TestEnvironment env;
    KZJSONObject reader;
};

TEST_F(KZJSONObjectTest, StringsAreTrimmedAndBlankEntriesWinOverTheDefault)
{
    // In a raw literal the \n reaches the parser as a JSON escape, so the padded value ends in a
    // real line break and shows that line breaks are trimmed as well as spaces.
    auto json = document(R"({"blank": "   ", "padded": "  word \n", "number": 42, "real": 1.5, "flag": true,
        "null": null, "list": [1], "map": {}})");
    struct Case {
        const char* key;
        std::optional<std::string> expected;
    } cases[] = {
        { "blank", std::nullopt },
        { "padded", "word" },
        { "number", "42" },
        { "real", "1.5" },
        { "flag", "1" },
        { "null", "x" },
        { "list", "x" },
        { "map", "x" },
        { "missing", "x" },
    };
    // The default is "x" for each case, so an expected "x" means the entry was passed over: null,
    // a list and a map behave like a missing key. The flag gives "1" because a boolean is read as
    // a number here.
    for (auto& c : cases)
        EXPECT_EQ(reader.stringNamedFromDictionaryDefaultValue(c.key, json, "x"), c.expected) << c.key;
    EXPECT_EQ(reader.stringNamedFromDictionary("missing", json), std::nullopt);
    // Falling back to the default for an entry of another kind is silent.
    EXPECT_TRUE(env.log().lines().empty());
}

TEST_F(KZJSONObjectTest, IntegersReadLooselyAndOutOfRangeValuesFallBackToTheDefault)
{
    auto json = document(R"({"real": 3.7, "text": "12abc", "word": "abc", "flag": true, "over": 101, "under": -1,
        "top": 100, "huge": 99999999999, "list": [], "null": null})");
    // A null logLine means that the read must log nothing.
    struct Case {
        const char* key;
        int32_t expected;
        const char* logLine;
    } cases[] = {
        { "real", 3, nullptr },
        { "text", 12, nullptr },
        { "word", 0, nullptr },
        { "flag", 1, nullptr },
        { "top", 100, nullptr },
        { "list", 7, nullptr },
        { "null", 7, nullptr },
        { "over", 7, "Value 101 greater than maximum 100; using default 7" },
        { "under", 7, "Value -1 does not meet minimum 0; using default 7" },
        // Clamped to 32 bits first, then refused by the maximum.
        { "huge", 7, "Value 2147483647 greater than maximum 100; using default 7" },
    };
    for (auto& c : cases) {
        // Each case compares the whole log, so lines left by the case before would fail it.
        env.log().clear();
        // The default 7 lies within the bounds 0 to 100 and is no entry's value, so it can only
        // come from the fallback. 3.7 is cut to 3, "12abc" gives its leading digits, and "abc"
        // gives 0, which is in range and therefore not replaced by the default.
        EXPECT_EQ(reader.integerNamedFromDictionaryMinimumMaximumDefaultValue(c.key, json, 0, 100, 7), c.expected)
            << c.key;
        if (c.logLine)
            EXPECT_EQ(env.log().lines(), std::vector<std::string> { c.logLine }) << c.key;
        else
            EXPECT_TRUE(env.log().lines().empty()) << c.key;
    }
    // A missing entry answers the default without any range check.
    env.log().clear();
    // The default 0 lies below the minimum 1, so getting it back with an empty log shows that the
    // default itself is not held to the bounds.
    EXPECT_EQ(reader.integerNamedFromDictionaryMinimumMaximumDefaultValue("missing", json, 1, 99, 0), 0);
    EXPECT_TRUE(env.log().lines().empty());
}

TEST_F(KZJSONObjectTest, BooleansAcceptWordsInAnyCaseButAreNotTrimmed)
{
    auto json = document(R"({"yes": "yes", "On": "On", "enabled": "ENABLED", "one": "1", "padded": "TRUE ",
        "no": "no", "false": false, "number": 2, "zero": 0.0, "list": []})");
    // Apart from the last two cases, the default is the opposite of the expected answer, so a
    // reader that merely returned the default would fail. The list and the missing key expect the
    // default itself.
    struct Case {
        const char* key;
        bool defaultValue;
        bool expected;
    } cases[] = {
        { "yes", false, true },
        { "On", false, true },
        { "enabled", false, true },
        { "one", false, true },
        { "padded", true, false },
        { "no", true, false },
        { "false", true, false },
        { "number", false, true },
        { "zero", true, false },
        { "list", true, true },
        { "missing", true, true },
    };
    for (auto& c : cases)
        EXPECT_EQ(reader.booleanNamedFromDictionaryDefaultValue(c.key, json, c.defaultValue), c.expected) << c.key;
}

TEST_F(KZJSONObjectTest, ContainersTellAnAbsentEntryFromAMalformedOne)
{
    auto json = document(R"({"errors": "oops", "items": [1, 2], "settings": {"a": 1}})");
    EXPECT_EQ(reader.arrayFromJSONUsingKey(json, "items")->size(), 2u);
    EXPECT_EQ(*reader.arrayFromJSONUsingKey(json, "missing"), platform::Value::makeArray());
    // The null value stands for no dictionary, which the container readers treat as a missing key,
    // while the string, integer, boolean and URL readers assert on it.
    EXPECT_EQ(*reader.arrayFromJSONUsingKey(platform::Value(), "missing"), platform::Value::makeArray());
    EXPECT_EQ(reader.arrayFromJSONUsingKey(json, "errors"), std::nullopt);
    EXPECT_EQ(reader.dictionaryFromJSONUsingKey(json, "items"), std::nullopt);
    EXPECT_EQ(*reader.dictionaryFromJSONUsingKey(json, "missing"), platform::Value::makeDictionary());
    EXPECT_EQ((*reader.dictionaryFromJSONUsingKey(json, "settings"))["a"], platform::Value(1));
    // Only the two entries of the wrong kind are logged, in the order they were read; the missing
    // keys leave no line.
    EXPECT_EQ(env.log().lines(),
        (std::vector<std::string> { "Expected errors to be an array", "Expected items to be a dictionary" }));
}

TEST_F(KZJSONObjectTest, RootMustBeADictionaryAndMissingArgumentsAreAssertions)
{
    EXPECT_TRUE(reader.ensureObjectIsDictionary(document("{}")));
    EXPECT_FALSE(reader.ensureObjectIsDictionary(document("[]")));
    EXPECT_FALSE(reader.ensureObjectIsDictionary(document("null")));
    // The count of two covers the array and the JSON null; the empty dictionary is accepted and
    // adds nothing.
    EXPECT_EQ(env.log().count("Object must be an NSDictionary"), 2u);

    // Passes only when the call throws an assertion failure with exactly this reason. Returning
    // normally is recorded as a failure, and an exception of another type escapes the handler and
    // fails the test.
    auto expectAssertion = [](auto&& call, const char* description) {
        try {
            call();
            ADD_FAILURE() << description;
        } catch (const platform::AssertionFailure& failure) {
            EXPECT_EQ(failure.reason(), description);
        }
    };
    expectAssertion([&] { reader.ensureObjectIsDictionary(std::nullopt); }, "JSON cannot be nil");
    // The braces build the null value, which stands for no dictionary.
    expectAssertion([&] { reader.stringNamedFromDictionary("a", {}); }, "Dictionary cannot be nil");
    expectAssertion([&] { reader.integerNamedFromDictionaryMinimumMaximumDefaultValue("a", {}, 0, 1, 0); },
        "Dictionary cannot be nil");
    expectAssertion([&] { reader.booleanNamedFromDictionaryDefaultValue("a", {}, false); }, "Dictionary cannot be nil");
    expectAssertion([&] { reader.urlNamedFromDictionary("a", {}); }, "Dictionary cannot be nil");
}

TEST_F(KZJSONObjectTest, AddressesComeFromTrimmedStrings)
{
    auto json = document(R"({"good": " https://example.com/a?b=1 ", "bad": "not an address", "blank": " "})");
    EXPECT_EQ(reader.urlNamedFromDictionary("good", json)->absoluteString(), "https://example.com/a?b=1");
    EXPECT_FALSE(reader.urlNamedFromDictionary("bad", json));
    // A blank string trims to nothing, so there is no text left to make a URL from.
    EXPECT_FALSE(reader.urlNamedFromDictionary("blank", json));
    EXPECT_FALSE(reader.urlNamedFromDictionary("missing", json));
}

} // namespace
