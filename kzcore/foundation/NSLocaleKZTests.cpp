/*
 * Drives the locale functions with a chosen current locale and list of preferred languages. The
 * first test runs a table of such pairs through all five public functions; the second changes the
 * two settings one at a time to show which of them renews the cached identifier.
 */
#include "kzcore/foundation/NSLocaleKZ.h"

#include "platform/intl/Locale.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(NSLocaleKZTest, LanguageComesFromThePreferredLanguagesAndCountryFromTheRegion)
{
    // The first two fields are the input; the others are the expected answers, with the unit
    // system given as its number: 0 English, 1 metric, 2 hybrid.
    struct Case {
        const char* currentLocale;
        std::vector<std::string> languages;
        const char* expected;
        const char* language;
        const char* region;
        int unitOfMeasure;
    } cases[] = {
        { "en_US", { "en" }, "en_US", "en", "US", 0 },
        { "de_AT", { "de" }, "de_AT", "de", "AT", 1 },
        { "en_CA", { "fr-CA", "en" }, "fr_CA", "fr", "CA", 1 },
        { "zh_Hant_TW", { "zh-Hans" }, "zh_TW", "zh", "TW", 1 },
        { "en_GB", { "en-GB" }, "en_GB", "en", "GB", 2 },
        { "en_LR", { "en" }, "en_LR", "en", "LR", 0 },
        { "my_MM", { "my" }, "my_MM", "my", "MM", 0 },
        // Three-letter codes stand for their two-letter equivalents; others are unknown.
        { "de_CH", { "deu" }, "de_CH", "de", "CH", 1 },
        { "en_PH", { "fil" }, "en_US", "en", "US", 0 },
        // No country, no language, or codes outside the ISO lists fall back.
        { "fr", { "fr" }, "en_US", "en", "US", 0 },
        { "fr_FR", {}, "en_US", "en", "US", 0 },
        { "fr_FR", { "x" }, "en_US", "en", "US", 0 },
        { "en_ZZ", { "en" }, "en_US", "en", "US", 0 },
        { "es_419", { "es-419" }, "en_US", "en", "US", 0 },
        { "de_DE", { "qq" }, "en_US", "en", "US", 0 },
    };
    for (auto& c : cases) {
        // Each row needs a fresh environment. Two neighbouring rows share the locale "fr_FR", so
        // an identifier kept from the first would answer the second without its languages being
        // read.
        platform::TestEnvironment env;
        platform::Locale::setCurrentForTesting(c.currentLocale);
        platform::Locale::setPreferredLanguagesForTesting(c.languages);
        // The locale is printed on failure, since the line number is the same for every row.
        EXPECT_EQ(NSLocaleKZ::normalizedLocaleIdentifier(), c.expected) << c.currentLocale;
        EXPECT_EQ(NSLocaleKZ::languageForCurrentLocale(), c.language) << c.currentLocale;
        EXPECT_EQ(NSLocaleKZ::regionForCurrentLocale(), c.region) << c.currentLocale;
        EXPECT_EQ(NSLocaleKZ::unitOfMeasure(), c.unitOfMeasure) << c.currentLocale;
        // The expectation follows from the identifier, so rows that fall back to "en_US" count as
        // United States.
        EXPECT_EQ(NSLocaleKZ::isUnitedStates(), std::string_view(c.expected).ends_with("US")) << c.currentLocale;
    }
}

TEST(NSLocaleKZTest, TheResultIsKeptUntilTheCurrentLocaleChanges)
{
    platform::TestEnvironment env;
    platform::Locale::setCurrentForTesting("de_AT");
    platform::Locale::setPreferredLanguagesForTesting({ "de" });
    EXPECT_EQ(NSLocaleKZ::normalizedLocaleIdentifier(), "de_AT");

    // Only the languages change here, which leaves the cache key "de_AT" as it was.
    platform::Locale::setPreferredLanguagesForTesting({ "it" });
    EXPECT_EQ(NSLocaleKZ::normalizedLocaleIdentifier(), "de_AT");

    // The new locale renews the result, and the Italian preference set earlier takes effect only
    // now.
    platform::Locale::setCurrentForTesting("it_IT");
    EXPECT_EQ(NSLocaleKZ::normalizedLocaleIdentifier(), "it_IT");
}

} // namespace
