/*
 * Feeds small JSON documents through the ad configuration and checks what comes out: how members
 * are read, what becomes of members of the wrong kind, and which ad unit prefix a locale selects.
 * configFrom turns a text into a configuration, and setLocale fixes the current locale, which the
 * lookups use when they are given a null one. Each test sets up its TestEnvironment first; two of
 * them read its log back to see that a failed lookup was reported.
 */
#include "app/ads/NRVAdConfig.h"

#include "app/ads/NRVAdConfigTimers.h"
#include "app/ads/NRVAdSlot.h"
#include "app/ads/NRVAdUnitPrefix.h"
#include "app/ads/NRVParameter.h"
#include "platform/intl/Locale.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <gtest/gtest.h>

namespace {

// A text that does not parse marks the test as failed without ending it: the expectation is not
// fatal, and an empty value goes on to the parser in place of the missing document.
std::shared_ptr<NRVAdConfig> configFrom(const std::string& json)
{
    auto document = platform::JSON::parse(json);
    EXPECT_TRUE(document) << json;
    return NRVAdConfig::instanceFromDictionary(document.value_or(platform::Value()));
}

// Sets the preferred languages along with the locale so that the two agree: "en_US" gives the one
// language "en". Only the first two characters are taken, so the identifier must begin with a
// two-letter language code.
void setLocale(const std::string& identifier)
{
    platform::Locale::setCurrentForTesting(identifier);
    platform::Locale::setPreferredLanguagesForTesting({ identifier.substr(0, 2) });
}

} // namespace

TEST(NRVAdConfig, ReadsSlotsPrefixesTimersAndTemplate)
{
    platform::TestEnvironment env;
    auto config = configFrom(R"({
        "adSlots": [
            {"slotName": "weather.now", "adUnitSuffix": "/now", "requiresAdRefresh": true, "extra": 1,
             "parameters": [{"name": "pos", "value": "top"}, 7, {"name": "k"}]},
            {"slotName": "weather.now", "adUnitSuffix": "/second"},
            "not an object",
            {"slotName": "video.mustsee", "parameters": {"name": "ignored"}}
        ],
        "adUnitPrefixes": [{"adUnitPrefix": "/1/us", "language": "en", "region": "US"}],
        "timers": {"autoRefreshSeconds": 45.7, "mininumRefreshIntervalSeconds": "30"},
        "gpt_url": {"umuri": "http://127.0.0.1/v?sz=%%sz%%"},
        "unknown": [1, 2]
    })");

    // Four means that neither the repeated name nor the text element was dropped. The assertion is
    // fatal because the lines below index into the list.
    ASSERT_EQ(config->adSlots().size(), 4u);
    auto now = config->adSlots()[0];
    EXPECT_EQ(now->slotName(), "weather.now");
    EXPECT_TRUE(now->requiresAdRefresh());
    ASSERT_EQ(now->parameters().size(), 3u);
    EXPECT_EQ(now->parameters()[0]->name(), "pos");
    EXPECT_EQ(now->parameters()[0]->value(), "top");
    // An element that is not an object is an entry with nothing in it.
    EXPECT_FALSE(now->parameters()[1]->name());
    // A parameter with a name alone keeps its value unset, which differs from an empty text.
    EXPECT_FALSE(now->parameters()[2]->value());
    EXPECT_FALSE(config->adSlots()[2]->slotName());
    // Parameters that are not an array are left out.
    EXPECT_TRUE(config->adSlots()[3]->parameters().empty());

    // The first of two slots of one name is the one used.
    EXPECT_EQ(config->adSlotForSlotName("weather.now"), now);
    EXPECT_FALSE(config->adSlotForSlotName("weather.map"));
    EXPECT_TRUE(env.log().contains("no slot available in config: weather.map"));

    // The fraction survives reading; it is the ad manager that later cuts 45.7 to 45.
    EXPECT_EQ(config->timers()->autoRefreshSeconds(), 45.7);
    // The document gives this one as the text "30", which is read as a number.
    EXPECT_EQ(config->timers()->mininumRefreshIntervalSeconds(), 30);
    EXPECT_EQ(config->gptUrl(), "http://127.0.0.1/v?sz=%%sz%%");
    setLocale("en_US");
    // Prefix "/1/us" and suffix "/now" are joined as they stand. Had the second slot of that name
    // been used, the result would end in "/second".
    EXPECT_EQ(config->adUnitIDForLocaleAndSlotName(nullptr, "weather.now"), "/1/us/now");
    // The prefix matches here too, but without a slot the whole id is empty rather than the prefix
    // alone.
    EXPECT_EQ(config->adUnitIDForLocaleAndSlotName(nullptr, "weather.map"), "");
}

TEST(NRVAdConfig, MembersOfTheWrongKindLeaveTheirFieldsEmpty)
{
    platform::TestEnvironment env;
    auto config = configFrom(R"({"adSlots": {"slotName": "x"}, "adUnitPrefixes": "en",
        "timers": [60], "gpt_url": {"umuri": 5}})");
    EXPECT_TRUE(config->adSlots().empty());
    EXPECT_TRUE(config->adUnitPrefixes().empty());
    // A wrong kind leaves no timers object at all, so code that reads the intervals has to check
    // for null first.
    EXPECT_FALSE(config->timers());
    EXPECT_FALSE(config->gptUrl());

    auto slot = NRVAdSlot::instanceFromDictionary(platform::Value("not a dictionary"));
    EXPECT_FALSE(slot->slotName());
    auto typed = configFrom(R"({"adSlots": [{"slotName": 12, "adUnitSuffix": ["a"], "requiresAdRefresh": "yes"}]})");
    EXPECT_FALSE(typed->adSlots()[0]->slotName());
    EXPECT_FALSE(typed->adSlots()[0]->adUnitSuffix());
    // Texts are read as flags, and "yes" counts because of its first letter. Nothing is converted
    // the other way: the slot name 12 above does not become "12".
    EXPECT_TRUE(typed->adSlots()[0]->requiresAdRefresh());
}

// Taken together the rows rank the entries: language and region, then language with "*", then "*"
// with region, then "*" for both. Position in the list decides only between entries of equal rank,
// as in the row with two "*","*" entries, where B comes before C.
TEST(NRVAdConfig, ChoosesThePrefixOfTheLocale)
{
    platform::TestEnvironment env;
    struct Case {
        const char* locale;
        const char* prefixes;
        const char* expected; // the empty text: no entry
    };
    // Each inner array is prefix, language, region. In the row that expects "C" for en_US, A fits
    // by region and B fits anything, yet C wins by its language although it is last.
    const Case cases[] = {
        { "en_US", R"([["A","en","*"],["B","en","US"]])", "B" },
        { "en_GB", R"([["A","en","*"],["B","en","US"]])", "A" },
        { "fr_CA", R"([["A","fr","FR"],["B","*","CA"]])", "B" },
        { "de_DE", R"([["A","en","*"],["B","*","*"]])", "B" },
        { "de_DE", R"([["A","en","*"]])", "" },
        { "en_US", R"([["A","*","US"],["B","*","*"],["C","en","*"]])", "C" },
        { "it_IT", R"([["A","*","US"],["B","*","*"],["C","*","IT"]])", "C" },
        { "it_IT", R"([["A","*","US"],["B","*","*"],["C","*","*"]])", "B" },
        // Comparisons are exact: a lower-case region matches nothing.
        { "en_US", R"([["A","en","us"]])", "" },
    };
    for (auto& test : cases) {
        setLocale(test.locale);
        auto entries = platform::JSON::parse(test.prefixes).value();
        std::string document = R"({"adSlots":[{"slotName":"s","adUnitSuffix":"/s"}],"adUnitPrefixes":[)";
        // Rewrites the short arrays as the objects the parser reads. The texts are pasted in
        // without escaping, so a case must not contain quotes or backslashes.
        for (size_t index = 0; index < entries.size(); ++index) {
            auto& entry = entries[index];
            document += std::string(index ? "," : "") + R"({"adUnitPrefix":")" + *entry[0].string()
                + R"(","language":")" + *entry[1].string() + R"(","region":")" + *entry[2].string() + "\"}";
        }
        document += "]}";
        auto config = configFrom(document);
        auto prefix = config->adUnitPrefixForLocale(nullptr);
        // The "?" keeps an entry that lacks its prefix text from passing for no entry at all.
        EXPECT_EQ(prefix ? prefix->adUnitPrefix().value_or("?") : std::string(), test.expected)
            << test.locale << " " << test.prefixes;
        std::string id = *test.expected ? std::string(test.expected) + "/s" : std::string();
        EXPECT_EQ(config->adUnitIDForLocaleAndSlotName(nullptr, "s"), id) << test.locale << " " << test.prefixes;
    }
    EXPECT_TRUE(env.log().contains("No match found for Locale: de_DE"));
}
