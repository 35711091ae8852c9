/*
 * Checks the values a location derives from its own fields: its age and confidence, its display
 * name, its bare identity, the sun times for a day, the part of the day and video support. Tests
 * that depend on time create a TestEnvironment before the location, because the creation date is
 * taken from the environment's clock, and then move that clock. Several tests run through a table
 * of cases, where a row gives the input and the expected result.
 */
#include "app/data/NRVLocation.h"
#include "app/data/NRVPollenInformation.h"
#include "app/data/NRVSunriseSunset.h"
#include "platform/intl/Locale.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(NRVLocation, AgesIntoStaleAndInvalidOnTheClock)
{
    platform::TestEnvironment env;
    auto location = std::make_shared<NRVLocation>();
    // The advance is added to the clock, so the age in a row is the sum of all advances up to it.
    // Rows cannot be reordered or removed without changing the ones that follow.
    struct Step {
        double advance;
        double age;
        bool stale, invalid;
        float confidence;
    };
    // Both limits are inclusive: stale from 300 seconds, invalid from 3600. Confidence stays at 1
    // up to 300 and then falls in a straight line to 0.25 at 3600, where it stops. At 1950,
    // halfway between, it is 1 - 0.75 * 1650 / 3300 = 0.625.
    const Step steps[] = {
        { 0, 0, false, false, 1.0f },
        { 299, 299, false, false, 1.0f },
        { 1, 300, true, false, 1.0f },
        { 1650, 1950, true, false, 0.625f },
        { 1650, 3600, true, true, 0.25f },
        { 1, 3601, true, true, 0.25f },
    };
    for (auto& step : steps) {
        env.advanceClock(step.advance);
        SCOPED_TRACE(step.age);
        EXPECT_DOUBLE_EQ(location->age(), step.age);
        EXPECT_EQ(location->isStale(), step.stale);
        EXPECT_EQ(location->isInvalid(), step.invalid);
        EXPECT_FLOAT_EQ(location->confidence(), step.confidence);
    }

    // A record stamped in the future, as after the device clock was set back, ages as well.
    env.clock().setNow(env.now() - 2 * 3601);
    // The clock stood 3601 seconds after creation and went back by 7202, so the record now lies
    // 3601 seconds ahead. The age is the distance without its sign; a negative age would make such
    // a record look fresh.
    EXPECT_DOUBLE_EQ(location->age(), 3601);
    EXPECT_TRUE(location->isInvalid());
}

TEST(NRVLocation, StartsWithEmptyListsAndNoMarineOrFluData)
{
    platform::TestEnvironment env;
    NRVLocation location;
    EXPECT_EQ(location.creationDate(), platform::Date(env.now()));
    EXPECT_EQ(location.type(), 0);
    EXPECT_FALSE(location.loadMarineData());
    EXPECT_TRUE(location.hourlyForecasts().empty());
    EXPECT_FALSE(location.hasBeachAndBoatForecast());
    EXPECT_FALSE(location.hasFineGridData());
    EXPECT_FALSE(location.hasPollenData());
    EXPECT_FALSE(location.fluForecast());

    // An attached pollen object is not enough; hasPollenData() turns true once the object holds a
    // value.
    location.setPollenData(std::make_shared<NRVPollenInformation>());
    EXPECT_FALSE(location.hasPollenData());
    location.pollenData()->addPollenValueDescriptionTypeForDate(3, "Low", "TREEPOLLEN", platform::Date(env.now()));
    EXPECT_TRUE(location.hasPollenData());
}

TEST(NRVLocation, DisplayName)
{
    struct Case {
        const char* country;
        int32_t type;
        std::optional<std::string> city;
        std::optional<std::string> nickname;
        const char* expected;
    };
    // Type 4 adds the postal code and type 1 does not. The Canadian row shows the country's name
    // where the American rows show the state. Without a city the place's name stands in, and a
    // nickname replaces the whole text.
    const Case cases[] = {
        { "US", 4, "Atlanta", std::nullopt, "Atlanta, GA (30303)" },
        { "US", 1, "Atlanta", std::nullopt, "Atlanta, GA" },
        { "CA", 1, "Toronto", std::nullopt, "Toronto, Canada" },
        { "US", 1, "", std::nullopt, "Name Of Place, GA" },
        { "US", 1, std::nullopt, std::nullopt, "Name Of Place, GA" },
        { "US", 4, "Atlanta", "Home", "Home" },
        { "US", 4, "Atlanta", "", "" },
    };
    for (auto& c : cases) {
        NRVLocation location;
        location.setCountryCode(c.country);
        location.setType(c.type);
        location.setName("Name Of Place");
        location.setCity(c.city);
        location.setState("GA");
        location.setPostalCode("30303");
        location.setCountry(std::string(c.country) == "CA" ? "Canada" : "United States");
        location.setNickname(c.nickname);
        EXPECT_EQ(location.displayName(), c.expected);
    }
}

// The identity has to be a separate object of the base class, not the record seen through a base
// pointer, so that storing it does not store the forecast data too.
TEST(NRVLocation, IdentityIsABareCopyWithoutNickname)
{
    auto location = std::make_shared<NRVLocation>();
    location->setKey("USGA0028");
    location->setType(1);
    location->setCountryCode("US");
    location->setNickname("Home");
    auto identity = location->identity();
    EXPECT_NE(identity.get(), location.get());
    EXPECT_EQ(identity->className(), "NRVLocationIdentity");
    EXPECT_EQ(identity->key(), "USGA0028");
    EXPECT_EQ(identity->type(), 1);
    EXPECT_EQ(identity->countryCode(), "US");
    EXPECT_FALSE(identity->nickname());
}

TEST(NRVLocation, FindsSunTimesByMonthAndDayInThePlacesZone)
{
    // 2025-06-15 12:00 UTC.
    platform::TestEnvironment env;
    NRVLocation location;
    location.setTimeZone(platform::TimeZone::named("Asia/Tokyo"));
    auto entry = [](double secondsSince1970) {
        auto times = std::make_shared<NRVSunriseSunset>();
        times->setSunrise(platform::Date(secondsSince1970));
        return times;
    };
    // 2023-06-15 20:30 UTC is already 16 June in Tokyo; 2023-06-14 20:30 UTC is 15 June there.
    auto sixteenthInTokyo = entry(1686861000);
    auto fifteenthInTokyo = entry(1686774600);
    // The first entry has no sunrise and must be passed over. The 16th stands before the 15th, so
    // taking entries by position would fail.
    location.setSunriseSunsets({ std::make_shared<NRVSunriseSunset>(), sixteenthInTokyo, fifteenthInTokyo });
    // The clock says 2025 and the entries are from 2023, so the year plays no part in the match.
    // Noon UTC is 21:00 in Tokyo, still 15 June.
    EXPECT_EQ(location.sunriseSunsetForToday(), fifteenthInTokyo);
    EXPECT_EQ(location.sunriseSunsetForDate(platform::Date(env.now() + 86400)), sixteenthInTokyo);
    // Two days on is 17 June in Tokyo, for which there is no entry, so the result is null.
    EXPECT_FALSE(location.sunriseSunsetForDate(platform::Date(env.now() + 2 * 86400)));
}

TEST(NRVLocation, AfternoonAndEveningByTheLocalHour)
{
    // 12:00 UTC is 08:00 in New York; 13:59 there is 17:59 UTC.
    platform::TestEnvironment env;
    NRVLocation location;
    location.setTimeZone(platform::TimeZone::named("America/New_York"));
    EXPECT_FALSE(location.isAfternoon());
    // Moves 08:00 to 13:59, the last minute before evening begins.
    env.advanceClock(5 * 3600 + 59 * 60);
    EXPECT_TRUE(location.isAfternoon());
    EXPECT_FALSE(location.isEvening());
    // At 14:00 evening begins but afternoon does not end, so callers must not treat the two as
    // exclusive.
    env.advanceClock(60);
    EXPECT_TRUE(location.isAfternoon());
    EXPECT_TRUE(location.isEvening());
}

TEST(NRVLocation, VideoSupportByLocaleAndCountry)
{
    struct Case {
        const char* language;
        const char* locale;
        const char* country;
        bool supported;
    };
    // With the American locales the place's country does not matter. The British locale accepts
    // both GB and UK but not US, the Indian one accepts CA as well as IN, and the French one
    // accepts FR but not CA. The German locale has no support even for a place in Germany.
    const Case cases[] = {
        { "en-US", "en_US", "DE", true },
        { "es-US", "es_US", "FR", true },
        { "en-GB", "en_GB", "US", false },
        { "en-GB", "en_GB", "GB", true },
        { "en-GB", "en_GB", "UK", true },
        { "en-IN", "en_IN", "CA", true },
        { "en-IN", "en_IN", "IN", true },
        { "fr-FR", "fr_FR", "FR", true },
        { "fr-FR", "fr_FR", "CA", false },
        { "de-DE", "de_DE", "DE", false },
    };
    for (auto& c : cases) {
        platform::TestEnvironment env;
        platform::Locale::setPreferredLanguagesForTesting({ c.language });
        platform::Locale::setCurrentForTesting(c.locale);
        NRVLocation location;
        location.setCountryCode(c.country);
        SCOPED_TRACE(std::string(c.locale) + " " + c.country);
        EXPECT_EQ(location.isVideoSupported(), c.supported);
    }
}

} // namespace
