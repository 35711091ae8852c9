/*
 * Covers the locale code from three sides: where the current locale and the preferred languages
 * come from, how identifiers split into parts and join again, and what ICU's data says about codes
 * and measurement systems. Tests that change shared settings create a TestEnvironment, which puts
 * them back, while the tests of pure conversions and lookups do without one.
 */
#include "platform/intl/Locale.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/testing/TestEnvironment.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace platform;

namespace {

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(Locale, CurrentIsEnglishUnitedStatesInTestsAndResetsAfterEachTest)
{
    {
        // Ends with the inner scope, so the checks after it see what a fresh environment provides.
        TestEnvironment env;
        EXPECT_EQ(Locale::current().identifier(), "en_US");
        EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string> { "en" });
        Locale::setCurrentForTesting("fr_CA");
        Locale::setPreferredLanguagesForTesting({ "zh-Hans", "en" });
        EXPECT_EQ(Locale::current().countryCode(), "CA");
        EXPECT_EQ(Locale::preferredLanguages().front(), "zh-Hans");
    }
    TestEnvironment env;
    EXPECT_EQ(Locale::current().identifier(), "en_US");
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string> { "en" });
}

TEST(Locale, PreferredLanguagesComeFromTheUserDefaultsFirst)
{
    TestEnvironment env;
    // Differs from the "en" that tests start with, so the later checks can tell this list from the
    // untouched default.
    Locale::setPreferredLanguagesForTesting({ "fr", "en" });
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->setObjectForKey(Value::makeArray({ "de-AT", "en" }), UserDefaults::AppleLanguages);
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string> { "de-AT", "en" }));
    // An empty list counts as an answer: the result is empty rather than "fr", "en".
    defaults->setObjectForKey(Value::makeArray({}), UserDefaults::AppleLanguages);
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string> {});
    // A list that is not all texts is no list of languages.
    defaults->setObjectForKey(Value::makeArray({ Value(int64_t(3)) }), UserDefaults::AppleLanguages);
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string> { "fr", "en" }));
    // Without the key, the device's own list shows again, unchanged by what the user default held
    // in between.
    defaults->removeObjectForKey(UserDefaults::AppleLanguages);
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string> { "fr", "en" }));
}

TEST(Locale, ComponentsOfIdentifiersAndBack)
{
    struct Case {
        const char* identifier;
        LocaleComponents components;
        // Kept apart from the identifier because the round trip normalizes separators: "zh-Hans"
        // splits into "zh" and "Hans" and comes back as "zh_Hans".
        const char* composed;
    };
    const Case cases[] = {
        { "en_US", { "en", "", "US", "" }, "en_US" },
        { "de_AT", { "de", "", "AT", "" }, "de_AT" },
        { "zh_Hans_TW", { "zh", "Hans", "TW", "" }, "zh_Hans_TW" },
        { "zh-Hans", { "zh", "Hans", "", "" }, "zh_Hans" },
        { "fr", { "fr", "", "", "" }, "fr" },
        { "en_US_POSIX", { "en", "", "US", "POSIX" }, "en_US_POSIX" },
        { "", { "", "", "", "" }, "" },
    };
    for (const auto& c : cases) {
        // Streaming the identifier names the failing row in the test's output.
        EXPECT_EQ(Locale::componentsFromLocaleIdentifier(c.identifier), c.components) << c.identifier;
        EXPECT_EQ(Locale::localeIdentifierFromComponents(c.components), c.composed) << c.identifier;
    }
    // Checks joining only: the empty country must leave its two separators side by side.
    EXPECT_EQ(Locale::localeIdentifierFromComponents({ "en", "", "", "POSIX" }), "en__POSIX");
    EXPECT_EQ(Locale("zh_Hans_TW").languageCode(), "zh");
    EXPECT_EQ(Locale("zh_Hans_TW").scriptCode(), "Hans");
}

TEST(Locale, IsoCodeLists)
{
    const auto& languages = Locale::isoLanguageCodes();
    const auto& countries = Locale::isoCountryCodes();
    // A few samples are enough here, as the full lists depend on the ICU data in use.
    for (const char* language : { "en", "de", "fr", "zh", "pt" })
        EXPECT_TRUE(contains(languages, language)) << language;
    for (const char* country : { "US", "AT", "TW", "GB", "LR", "MM", "CA" })
        EXPECT_TRUE(contains(countries, country)) << country;
    EXPECT_FALSE(contains(languages, "xx"));
    // The ISO 3166 code of the United Kingdom is "GB", so "UK" must be missing even though it
    // looks like a country code.
    EXPECT_FALSE(contains(countries, "UK"));
    EXPECT_FALSE(contains(countries, "ZZ"));
}

TEST(Locale, MeasurementSystem)
{
    struct Case {
        const char* identifier;
        MeasurementSystem system;
        const char* name;
    };
    // Liberia stands beside the United States as a second region with the US system, and the last
    // two rows show that the region decides rather than the language.
    const Case cases[] = {
        { "en_US", MeasurementSystem::US, "U.S." },
        { "en_LR", MeasurementSystem::US, "U.S." },
        { "en_GB", MeasurementSystem::UK, "U.K." },
        { "de_AT", MeasurementSystem::Metric, "Metric" },
        { "fr_CA", MeasurementSystem::Metric, "Metric" },
    };
    for (const auto& c : cases) {
        Locale locale(c.identifier);
        EXPECT_EQ(locale.measurementSystem(), c.system) << c.identifier;
        EXPECT_EQ(locale.measurementSystemName(), c.name) << c.identifier;
        // Only the US system counts as not metric, so en_GB answers true here although its system
        // is named "U.K.".
        EXPECT_EQ(locale.usesMetricSystem(), c.system != MeasurementSystem::US) << c.identifier;
    }
}

} // namespace
