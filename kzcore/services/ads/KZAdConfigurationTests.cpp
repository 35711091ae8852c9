/*
 * Checks how ad configuration documents are read, from JSON text to finished slots, timers and the
 * filled video-ad address, and how a slot behaves when built directly. Each test first creates a
 * TestEnvironment, whose log is then searched for the messages that refused input should leave.
 * Tests that depend on the ad-unit prefix call setLocale before reading a document, because the
 * prefix is resolved during the reading and stays fixed in the slots.
 */
#include "kzcore/services/ads/KZAdConfiguration.h"

#include "kzcore/foundation/KZTokenDatasource.h"
#include "kzcore/foundation/KZTokenizedString.h"
#include "kzcore/foundation/KZTokenizedStringFactory.h"
#include "kzcore/services/ads/KZAdManagerService.h"
#include "kzcore/services/ads/KZAdSlot.h"
#include "platform/base/Exception.h"
#include "platform/intl/Locale.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Answers "nl" for a token that has no entry, so a wrongly looked-up name shows up in the filled
// text instead of vanishing.
struct Values : KZTokenDatasource {
    std::string valueForToken(const std::string& token) override
    {
        auto found = values.find(token);
        return found == values.end() ? "nl" : found->second;
    }
    std::map<std::string, std::string> values;
};

std::shared_ptr<KZAdConfiguration> configurationFrom(const char* json)
{
    // The text must parse, since the result is unwrapped without a check; the configuration itself
    // is null when the document is not an object.
    return KZAdConfiguration::adConfigurationWithJSON(platform::JSON::parse(json).value());
}

void setLocale(const char* identifier)
{
    platform::Locale::setCurrentForTesting(identifier);
    // The preferred language is set along with the locale so the two agree. It is cut from the
    // first two characters, "en" from "en_US", so identifiers need a two-letter language.
    platform::Locale::setPreferredLanguagesForTesting({ std::string(identifier).substr(0, 2) });
}

} // namespace

TEST(KZAdConfiguration, HoldsTheTimersWithinTheirBounds)
{
    platform::TestEnvironment env;
    struct Case {
        const char* timers;
        double autoRefresh;
        double minimum;
    };
    // Each fragment begins with its own comma because it is spliced in after "x": 1; the empty
    // fragment thus still leaves a valid object. The defaults 30 and 60 appear where no number can
    // be read, which separates them from clamped results such as 5 raised to 10 or 500 lowered to
    // 300.
    const Case cases[] = {
        { "", 30, 60 },
        { R"(,"timers": {})", 30, 60 },
        { R"(,"timers": {"mininumRefreshIntervalSeconds": 45})", 30, 300 },
        { R"(,"timers": {"mininumRefreshIntervalSeconds": 0})", 30, 300 },
        { R"(,"timers": {"autoRefreshSeconds": 5})", 10, 60 },
        { R"(,"timers": {"autoRefreshSeconds": 500})", 300, 60 },
        { R"(,"timers": {"autoRefreshSeconds": "45"})", 45, 60 },
        { R"(,"timers": {"autoRefreshSeconds": "soon"})", 30, 60 },
        { R"(,"timers": [1])", 30, 60 },
    };
    for (auto& test : cases) {
        auto configuration = configurationFrom((std::string(R"({"x": 1)") + test.timers + "}").c_str());
        ASSERT_TRUE(configuration) << test.timers;
        EXPECT_EQ(configuration->autoRefreshInterval(), test.autoRefresh) << test.timers;
        EXPECT_EQ(configuration->mininumRefreshInterval(), test.minimum) << test.timers;
    }
    EXPECT_TRUE(env.log().contains("timers is not an object"));

    // A document of the wrong type answers null and is logged, while having no document at all
    // throws.
    EXPECT_FALSE(KZAdConfiguration::adConfigurationWithJSON(platform::Value::makeArray({ 1 })));
    EXPECT_TRUE(env.log().contains("Object must be an NSDictionary"));
    EXPECT_THROW(KZAdConfiguration::adConfigurationWithJSON(std::nullopt), platform::AssertionFailure);
}

TEST(KZAdConfiguration, ResolvesThePrefixOfTheLocaleOnce)
{
    platform::TestEnvironment env;
    struct Case {
        const char* locale;
        const char* prefixes;
        const char* adUnit; // of slot "s", whose suffix is "/s"
    };
    // The first case puts the exact match between two wildcard ones, so neither the first nor the
    // last element may win by position. The second has two half matches of equal rank and expects
    // the earlier. The third matches nothing, which leaves the suffix alone as the ad unit, and
    // the fourth shows that a stray number does not stop the search.
    const Case cases[] = {
        { "en_US",
            R"([{"region":"*","language":"*","adUnitPrefix":"any"},{"region":"US","language":"en","adUnitPrefix":"enUS"},
                {"region":"US","language":"*","adUnitPrefix":"anyUS"}])",
            "enUS/s" },
        { "en_US",
            R"([{"region":"US","language":"*","adUnitPrefix":"anyUS"},{"region":"*","language":"en","adUnitPrefix":"en"}])",
            "anyUS/s" },
        { "en_US", R"([{"region":"*","language":"fr","adUnitPrefix":"fr"}])", "/s" },
        { "en_US", R"([7, {"region":"*","language":"*","adUnitPrefix":"any"}])", "any/s" },
        // An element without both texts does not take part.
        { "en_US", R"([{"language":"en","adUnitPrefix":"en"}])", "/s" },
    };
    for (auto& test : cases) {
        setLocale(test.locale);
        auto document = std::string(R"({"adUnitPrefixes": )") + test.prefixes
            + R"(, "adSlots": [{"slotName": "s", "adUnitSuffix": "/s"}]})";
        auto configuration = configurationFrom(document.c_str());
        auto slot = configuration->adSlotForName(std::string("s"));
        ASSERT_TRUE(slot) << test.prefixes;
        EXPECT_EQ(slot->adUnit(), test.adUnit) << test.prefixes;
    }
    EXPECT_TRUE(env.log().contains("Expected a dictionary as elements of adUnitPrefixes."));
}

// Guards against a long prefix being multiplied by the number of slots: uncut, 2000 slots with
// about a megabyte each would take some 2 GB, while cut to 2048 bytes they need about 4 MB.
TEST(KZAdConfiguration, KeepsALongPrefixOnlyUpToItsLimitForEverySlot)
{
    platform::TestEnvironment env;
    setLocale("en_US");
    // A prefix of a megabyte of two-byte letters, after one byte, so the limit falls inside a letter.
    std::string prefix = "/" + [] {
        std::string letters;
        for (size_t i = 0; i < 512 * 1024; ++i)
            letters += "\xC3\xA9";
        return letters;
    }();
    constexpr size_t slotCount = 2000;
    std::string slots;
    for (size_t i = 0; i < slotCount; ++i)
        slots += std::string(i ? "," : "") + R"({"slotName": "s)" + std::to_string(i) + R"(", "adUnitSuffix": "/s"})";
    auto configuration = configurationFrom((R"({"adUnitPrefixes": [{"region": "*", "language": "*", "adUnitPrefix": ")"
        + prefix + R"("}], "adSlots": [)" + slots + "]}")
                                               .c_str());
    ASSERT_EQ(configuration->adSlots().size(), slotCount);
    // After the one-byte "/", each letter starts at an odd offset, so one occupies bytes 2047 and
    // 2048. Only its first byte would fit in 2048, so the whole letter goes and 2047 bytes remain.
    auto kept = prefix.substr(0, KZAdConfiguration::kMaximumAdUnitPrefixLength - 1) + "/s";
    for (size_t i : { size_t(0), slotCount - 1 }) {
        auto slot = configuration->adSlotForName("s" + std::to_string(i));
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->adUnit(), kept) << "cut before the letter the limit falls in";
    }
    // The size is 1 byte plus 524288 letters of 2 bytes each. The message names the limit of 2048,
    // not the 2047 bytes actually kept.
    EXPECT_TRUE(env.log().contains("Ad unit prefix of 1048577 bytes is cut to 2048"));
}

// One document mixes good and bad entries: a repeated slot name, a slot without a suffix, a text
// among the slots, and parameters lacking a value or not being objects.
TEST(KZAdConfiguration, KeysTheSlotsByNameWithTheirParameterTemplates)
{
    platform::TestEnvironment env;
    setLocale("en_US");
    auto configuration = configurationFrom(R"({
        "adUnitPrefixes": [{"region": "US", "language": "en", "adUnitPrefix": "/1/us"}],
        "adSlots": [
            {"slotName": "weather.now", "adUnitSuffix": "/first"},
            {"slotName": "weather.now", "adUnitSuffix": "/now", "requiresAdRefresh": "yes",
             "parameters": [{"name": "pos", "value": "%%POSITION%%-top"}, {"name": "x"}, 3]},
            {"slotName": "no.suffix"},
            "text"
        ],
        "gpt_url": {"umuri": "http://127.0.0.1/v?sz=%%SZ%%&cnd=%%CND%%"}
    })");
    // Four entries leave one slot: the second "weather.now" replaces the first, and the other two
    // are skipped. The "/now" suffix below proves which of the pair survived.
    ASSERT_EQ(configuration->adSlots().size(), 1u);
    auto slot = configuration->adSlotForName(std::string("weather.now"));
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->adUnit(), "/1/us/now");
    EXPECT_TRUE(slot->requiresAdRefresh());
    EXPECT_FALSE(configuration->adSlotForName(std::string("no.suffix")));
    EXPECT_THROW(configuration->adSlotForName(std::nullopt), platform::AssertionFailure);
    EXPECT_TRUE(env.log().contains("Expected a dictionary as elements of adSlots Parameters."));
    EXPECT_TRUE(env.log().contains("Expected a dictionary as elements of adSlots."));

    Values values;
    values.values = { { "POSITION", "bb" }, { "SZ", "320x50" }, { "CND", "rain & snow" } };
    // Only "pos" remains, because "x" has no value and 3 is not an object.
    EXPECT_EQ(slot->parametersWithDataSource(&values), (std::map<std::string, std::string> { { "pos", "bb-top" } }));
    // Values put into the video-ad address are escaped.
    EXPECT_EQ(configuration->gptURIUsingDatasource(&values), "http://127.0.0.1/v?sz=320x50&cnd=rain%20%26%20snow");
    // The template exists here, so it is the null source alone that causes the failure.
    EXPECT_THROW(configuration->gptURIUsingDatasource(nullptr), platform::AssertionFailure);
    EXPECT_THROW(slot->parametersWithDataSource(nullptr), platform::AssertionFailure);
}

// A number serves as a template without tokens. A list, a missing "umuri" and a missing "gpt_url"
// all end in empty text, the first two with log messages of their own.
TEST(KZAdConfiguration, TakesTheVideoTemplateFromTextOrANumber)
{
    platform::TestEnvironment env;
    Values values;
    EXPECT_EQ(configurationFrom(R"({"gpt_url": {"umuri": 12345}})")->gptURIUsingDatasource(&values), "12345");
    EXPECT_EQ(configurationFrom(R"({"gpt_url": {"umuri": [1]}})")->gptURIUsingDatasource(&values), "");
    EXPECT_TRUE(env.log().contains("Cannot determine type for UMURI parameter, setting to nothing"));
    EXPECT_EQ(configurationFrom(R"({"gpt_url": {}})")->gptURIUsingDatasource(&values), "");
    EXPECT_TRUE(env.log().contains("No UMURI parameter, setting to nothing"));
    EXPECT_EQ(configurationFrom("{}")->gptURIUsingDatasource(&values), "");
}

TEST(KZAdConfiguration, TypedMembersLogWhatTheyRefuse)
{
    platform::TestEnvironment env;
    // An empty configuration is enough, since these readers work only on the JSON passed to them.
    KZAdConfiguration configuration;
    auto json = platform::JSON::parse(R"({"text": "a", "number": 2, "list": [], "flag": "no", "object": {}})").value();
    EXPECT_EQ(configuration.stringNamedFromJSON("text", json), "a");
    EXPECT_FALSE(configuration.stringNamedFromJSON("number", json));
    EXPECT_TRUE(env.log().contains("number should be of type string but is not"));
    EXPECT_FALSE(configuration.stringNamedFromJSON("missing", json));
    EXPECT_TRUE(env.log().contains("missing does not exist"));
    EXPECT_TRUE(configuration.arrayNamedFromJSON("list", json));
    EXPECT_FALSE(configuration.arrayNamedFromJSON("text", json));
    EXPECT_TRUE(env.log().contains("text is not an array"));
    EXPECT_TRUE(configuration.boolNamedFromJSONDefaultValue("number", json, false));
    // The default is the opposite of the expected answer, which proves that "no" was read and not
    // replaced by the default.
    EXPECT_FALSE(configuration.boolNamedFromJSONDefaultValue("flag", json, true));
    EXPECT_TRUE(configuration.boolNamedFromJSONDefaultValue("missing", json, true));
    // An object has no truth value, so the default comes back, this time with a log line, unlike
    // the missing member above.
    EXPECT_TRUE(configuration.boolNamedFromJSONDefaultValue("object", json, true));
    EXPECT_TRUE(env.log().contains("Cannot convert the object property to a boolean."));
    EXPECT_THROW(configuration.timeIntervalFromDictionaryWithNameDefaultValueMinimumValueMaximumValue(
                     platform::Value(), std::string("a"), 1, 0, 2),
        platform::AssertionFailure);
    EXPECT_THROW(configuration.timeIntervalFromDictionaryWithNameDefaultValueMinimumValueMaximumValue(
                     json, std::nullopt, 1, 0, 2),
        platform::AssertionFailure);
}

TEST(KZAdSlot, RequiresAnAdUnitAndTakesTemplatesTextsAndNumbers)
{
    platform::TestEnvironment env;
    EXPECT_THROW(KZAdSlot(std::nullopt, {}, false), platform::AssertionFailure);
    // An empty ad unit is refused just like a missing one, which is why the configuration drops
    // such slots before constructing them.
    EXPECT_THROW(KZAdSlot(std::string(), {}, false), platform::AssertionFailure);

    Values values;
    values.values = { { "A", "1" } };
    // Covers the kinds of parameter value: a ready template, a text that is itself treated as a
    // template, a number and a list. The lower-case token "a" is filled from the key "A", so names
    // reach the data source in upper case; otherwise the result would be "tnl".
    KZAdSlot::Parameters parameters {
        { "template", KZTokenizedStringFactory::factoryUsingPercentEscapes()->tokenizeString("t%%a%%") },
        { "text", platform::Value("x%%A%%") }, { "number", platform::Value(7) },
        { "list", platform::Value::makeArray({ 1 }) }
    };
    auto slot = KZAdSlot::adSlotWithAdUnitParametersRequiresRefresh(std::string("/unit"), parameters, true);
    // The list is left out and logged, while the other three parameters are still filled.
    EXPECT_EQ(slot->parametersWithDataSource(&values),
        (std::map<std::string, std::string> { { "number", "7" }, { "template", "t1" }, { "text", "x1" } }));
    EXPECT_TRUE(env.log().contains("Can't use < "));

    KZAdManagerService service;
    EXPECT_FALSE(service.adsRefreshEnabled());
    service.setAdsRefreshEnabled(true);
    EXPECT_TRUE(service.adsRefreshEnabled());
}
