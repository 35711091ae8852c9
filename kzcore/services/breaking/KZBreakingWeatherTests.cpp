/*
 * Builds weather notices from short JSON texts and checks the results: the expanded country and
 * state lists, the text picked for the user's language, the reason logged for refused input and
 * the answers about severe modes. The tests make a TestEnvironment first and then go through one
 * helper, which parses the JSON and passes it with optional group tables to the notice factory.
 * Most cases sit in tables, so a new rule usually needs only a new row.
 */
#include "kzcore/services/breaking/KZBreakingWeather.h"

#include "platform/base/Exception.h"
#include "platform/intl/Locale.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <gtest/gtest.h>

namespace {

using platform::TestEnvironment;
using platform::Value;
using Strings = std::vector<std::string>;

const KZCustomValueGroups kNoGroups;

// JSON that does not parse is reported but does not end the helper, because a fatal gtest
// assertion cannot be used in a function that returns a value. The factory then receives an empty
// Value.
std::shared_ptr<KZBreakingWeather> notice(const std::string& json, const KZCustomValueGroups& countries = kNoGroups,
    const KZCustomValueGroups& states = kNoGroups)
{
    auto value = platform::JSON::parse(json);
    EXPECT_TRUE(value) << json;
    return KZBreakingWeather::breakingWeatherWithJSONCustomCountriesCustomStates(
        value.value_or(Value()), countries, states);
}

TEST(KZBreakingWeather, CountriesAreExpandedThroughGroupsAndFolded)
{
    TestEnvironment env;
    KZCustomValueGroups groups { { "EU", { "FR", "DE" } }, { "eu-lower", { "IT" } } };
    struct Case {
        const char* countries;
        Strings expected;
    };
    // GLOBAL swallows the other entries. NON-US does the same, even to codes that came out of a
    // group, but together with US it covers everything and becomes GLOBAL. Otherwise order is
    // kept: "eu" is looked up as "EU" and gives FR and DE, and US follows them.
    const Case cases[] = {
        { R"(["GLOBAL","US"])", { "GLOBAL" } },
        { R"(["NON-US","CA"])", { "NON-US" } },
        { R"(["NON-US","US"])", { "GLOBAL" } },
        { R"(["NON-US"])", { "NON-US" } },
        { R"(["eu","US"])", { "FR", "DE", "US" } },
        { R"(["EU","NON-US"])", { "NON-US" } },
        // Group names are filed as written and looked up upper-cased, and codes are kept as written.
        { R"(["eu-lower","ca"])", { "eu-lower", "ca" } },
    };
    for (auto& c : cases) {
        auto made = notice(platform::format(R"({"countries":%s})", c.countries), groups);
        // Stops the test on a null notice, since the next line dereferences it.
        ASSERT_TRUE(made) << c.countries;
        EXPECT_EQ(made->countries(), c.expected) << c.countries;
    }
}

TEST(KZBreakingWeather, TextsComeInTheUsersLanguageElseEnglish)
{
    TestEnvironment env;
    platform::Locale::setCurrentForTesting("fr_FR");
    platform::Locale::setPreferredLanguagesForTesting({ "fr" });
    auto text = [](const char* language, const char* headline) {
        return platform::format(
            R"({"language":"%s","headline":"%s","synopsis":"%s synopsis"})", language, headline, headline);
    };
    struct Case {
        std::string texts;
        std::optional<std::string> headline;
    };
    // The language tag matches in either case ("FR" for "fr") and wherever it stands in the list.
    // English steps in only when there is no French text; German alone leaves the headline empty.
    const Case cases[] = {
        { text("en", "Storm") + "," + text("FR", "Orage") + "," + text("de", "Sturm"), "Orage" },
        { text("fr", "Orage") + "," + text("en", "Storm"), "Orage" },
        { text("en", "Storm") + "," + text("de", "Sturm"), "Storm" },
        { text("de", "Sturm"), std::nullopt },
        { "", std::nullopt },
    };
    for (auto& c : cases) {
        // The last row yields an empty text array, which is still accepted as a notice.
        auto made = notice(R"({"countries":["FR"],"text":[)" + c.texts + "]}");
        ASSERT_TRUE(made) << c.texts;
        EXPECT_EQ(made->headline(), c.headline) << c.texts;
        EXPECT_EQ(made->terseHeadline(), c.headline) << "no short headline: the headline stands in";
        EXPECT_EQ(made->terseSynopsis(), made->synopsis());
    }

    // Phenomena are trimmed and upper-cased, so " to " reads as "TO", while the news category
    // keeps its case. A URL of blanks counts as no URL, just like a key that is absent.
    auto full = notice(R"({"countries":["FR"],"phenomena":" to ","newsCategory":"news",
        "youTubePageURL":"https://127.0.0.1/watch","hlsVideoURL":"  ",
        "text":[{"language":"fr","headline":"Orage","terseHeadline":"Orage!","synopsis":"Long",
                 "terseSynopsis":"Court","linkURL":"http://127.0.0.1/orage?a=1"}]})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->terseHeadline(), "Orage!");
    EXPECT_EQ(full->terseSynopsis(), "Court");
    EXPECT_EQ(full->linkURLString(), "http://127.0.0.1/orage?a=1");
    EXPECT_EQ(full->phenomena(), "TO");
    EXPECT_EQ(full->newsCategory(), "news");
    ASSERT_TRUE(full->youTubePageURL());
    EXPECT_EQ(full->youTubePageURL()->absoluteString(), "https://127.0.0.1/watch");
    EXPECT_FALSE(full->embeddedYouTubeURL());
    EXPECT_FALSE(full->hlsVideoURL());
    EXPECT_FALSE(full->states());
}

TEST(KZBreakingWeather, MalformedNoticesAreRefusedWithTheirReason)
{
    struct Case {
        const char* json;
        const char* logLine;
    };
    // Each row breaks one rule. A language that is a number is refused with the same reason as a
    // missing one.
    const Case cases[] = {
        { R"(["countries"])", "Object must be an NSDictionary" },
        { R"({"states":["GA"]})", "Countries must be present" },
        { R"({"countries":"US"})", "Country list must be an array" },
        { R"({"countries":[]})", "Countries list cannot be empty." },
        { R"({"countries":["US",1]})", "Individual country entries must be strings" },
        { R"({"countries":["US"],"states":"GA"})", "States list, if present must be an array" },
        { R"({"countries":["US"],"states":["GA",null]})", "Individual state entries must be strings" },
        { R"({"countries":["US"],"text":{"language":"en"}})", "Text is not an array!" },
        { R"({"countries":["US"],"text":["Storm"]})", "Contents of 'text' property must be objects" },
        { R"({"countries":["US"],"text":[{"headline":"Storm"}]})", "All text entries require a language" },
        { R"({"countries":["US"],"text":[{"language":7,"headline":"Storm"}]})", "All text entries require a language" },
    };
    for (auto& c : cases) {
        // Made anew for each case, so the log searched below belongs to this case's own
        // environment.
        TestEnvironment env;
        EXPECT_FALSE(notice(c.json)) << c.json;
        EXPECT_TRUE(env.log().contains(c.logLine)) << c.json;
    }
}

TEST(KZBreakingWeather, SevereModesLookAtTheStates)
{
    TestEnvironment env;
    KZCustomValueGroups stateGroups { { "SOUTHEAST", { "GA", "FL" } } };
    // "southeast" expands through the state groups, while "US" has no group and stays in the list
    // as the mark of a nationwide notice.
    auto made = notice(R"({"countries":["US"],"states":["southeast","US"]})", kNoGroups, stateGroups);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->states(), (Strings { "GA", "FL", "US" }));
    EXPECT_TRUE(made->isNationalSevereModeForCountry("us"));
    EXPECT_FALSE(made->isNationalSevereModeForCountry("CA"));
    // The notice names only the US, yet CA with "ga" is a match: the state decides, in either
    // case. A missing state answers false, whereas a missing country is a failed assertion.
    EXPECT_TRUE(made->isRegionalSevereModeForCountryState("CA", "ga"));
    EXPECT_FALSE(made->isRegionalSevereModeForCountryState("US", std::nullopt));
    EXPECT_THROW(made->isNationalSevereModeForCountry(std::nullopt), platform::AssertionFailure);
    EXPECT_THROW(made->isRegionalSevereModeForCountryState(std::nullopt, "GA"), platform::AssertionFailure);

    // An empty state list is accepted and reads as no states, unlike an empty country list.
    // Without states there is no national mode, even though the countries include US.
    auto withoutStates = notice(R"({"countries":["US"],"states":[]})");
    ASSERT_TRUE(withoutStates);
    EXPECT_FALSE(withoutStates->states());
    EXPECT_FALSE(withoutStates->isNationalSevereModeForCountry("US"));
}

} // namespace
