/*
 * Checks the exact texts and string-table keys that weather values, data ages and dates turn into.
 * Most tests walk a table of input and expected text, so a new case is one more row. Each test
 * builds its own TestEnvironment first, and the tests on ages and dates subtract from or format
 * its `now()`, so their results do not depend on the real clock. The unit system is static state
 * of the formatting service, so the first test sets it again for every row.
 */
#include "app/services/NRVAsOfLabel.h"
#include "app/services/NRVFormattingService.h"
#include "platform/intl/TimeZone.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Converting in int would overflow here: taking 32 from this value leaves the 32-bit range. In
// double, (-2147483648 - 32) x 5 / 9 is -1193046488.9, which rounds to the expected -1193046489.
constexpr int kIntMin = std::numeric_limits<int>::min();
// As a temperature it converts to 1193046452.8 and rounds up. As miles it grows beyond the range
// when turned into kilometres, so the expected text shows this same number again, the cap.
constexpr int kIntMax = std::numeric_limits<int>::max();

// One row: the unit system to select, the call to make under it and the text it must give.
struct UnitCase {
    int units;
    // Held as a callable rather than a finished string, because the text depends on the unit
    // system in force when the formatter runs. A string built with the table would use whatever
    // units were set before the loop.
    std::function<std::string()> format;
    // Compared with a std::string, so the characters are compared and not the pointers.
    const char* expected;
};

} // namespace

// Rows are grouped by unit system, and several inputs recur in each group to show what hybrid
// takes from either side: 10 miles stays "10 mi" under 0 and 2 but becomes "16 km" under 1.
TEST(NRVFormattingService, ValuesInTheThreeUnitSystems)
{
    platform::TestEnvironment env;
    // Rows worth keeping when editing: 31°F is -0.56°C and must round away from zero to -1, and
    // 30.12 in x 25.4 is 765.048, shown with one decimal. A wind of 0 shows the direction alone in
    // imperial and hybrid, while metric adds "@ 0 km/h" unless the direction is "CALM".
    const UnitCase cases[] = {
        // Imperial: values as delivered.
        { 0, [] { return NRVFormattingService::formatTemperature(72); }, "72°F" },
        { 0, [] { return NRVFormattingService::formatTemperatureSuppressUOM(72, true); }, "72°" },
        { 0, [] { return NRVFormattingService::formatPressure(platform::Value(30.12)); }, "30.12 in" },
        { 0, [] { return NRVFormattingService::formatPressure(platform::Value("29.92")); }, "29.92 in" },
        { 0, [] { return NRVFormattingService::formatDistance(10); }, "10 mi" },
        { 0, [] { return NRVFormattingService::formatDecimalDistance(12.5); }, "12.5 ft" },
        { 0, [] { return NRVFormattingService::formatDecimalDistance(3); }, "3 ft" },
        { 0, [] { return NRVFormattingService::formatWindSpeedDirection(0, "N"); }, "N" },
        { 0, [] { return NRVFormattingService::formatWindSpeedDirection(12, "NW"); }, "NW @ 12 mph" },
        // Metric: converted and rounded to the nearest whole number.
        { 1, [] { return NRVFormattingService::formatTemperature(32); }, "0°C" },
        { 1, [] { return NRVFormattingService::formatTemperature(31); }, "-1°C" },
        { 1, [] { return NRVFormattingService::formatTemperature(44); }, "7°C" },
        { 1, [] { return NRVFormattingService::formatTemperature(-40); }, "-40°C" },
        { 1, [] { return NRVFormattingService::formatTemperatureSuppressUOM(212, true); }, "100°" },
        { 1, [] { return NRVFormattingService::formatPressure(platform::Value(30.12)); }, "765.0 mmHg" },
        { 1, [] { return NRVFormattingService::formatPressure(platform::Value("30.12")); }, "765.0 mmHg" },
        { 1, [] { return NRVFormattingService::formatDistance(10); }, "16 km" },
        { 1, [] { return NRVFormattingService::formatDistance(0); }, "0 km" },
        { 1, [] { return NRVFormattingService::formatDecimalDistance(10); }, "3.05 m" },
        { 1, [] { return NRVFormattingService::formatShortDecimalDistance(2.125); }, "2.12 ft" },
        { 1, [] { return NRVFormattingService::formatWindSpeedDirection(0, "N"); }, "N @ 0 km/h" },
        { 1, [] { return NRVFormattingService::formatWindSpeedDirection(0, "CALM"); }, "CALM" },
        { 1, [] { return NRVFormattingService::formatWindSpeedDirection(10, "SE"); }, "SE @ 16 km/h" },
        // Hybrid: metric temperatures and pressures, imperial distances and speeds.
        { 2, [] { return NRVFormattingService::formatTemperature(50); }, "10°C" },
        { 2, [] { return NRVFormattingService::formatPressure(platform::Value(30.12)); }, "765.0 mmHg" },
        { 2, [] { return NRVFormattingService::formatDistance(10); }, "10 mi" },
        { 2, [] { return NRVFormattingService::formatDecimalDistance(3); }, "3 ft" },
        { 2, [] { return NRVFormattingService::formatWindSpeedDirection(0, "N"); }, "N" },
        { 2, [] { return NRVFormattingService::formatWindSpeedDirection(10, "SE"); }, "SE @ 10 mph" },
        // The ends of the 32-bit range a document's number is clamped to: converted in double and
        // held to what an int shows, never overflowing.
        { 0, [] { return NRVFormattingService::formatTemperature(kIntMin); }, "-2147483648°F" },
        { 1, [] { return NRVFormattingService::formatTemperature(kIntMin); }, "-1193046489°C" },
        { 1, [] { return NRVFormattingService::formatTemperature(kIntMax); }, "1193046453°C" },
        { 2, [] { return NRVFormattingService::formatTemperatureSuppressUOM(kIntMin, true); }, "-1193046489°" },
        { 1, [] { return NRVFormattingService::formatDistance(kIntMax); }, "2147483647 km" },
        { 1, [] { return NRVFormattingService::formatDistance(kIntMin); }, "-2147483648 km" },
        { 1, [] { return NRVFormattingService::formatWindSpeedDirection(kIntMax, "N"); }, "N @ 2147483647 km/h" },
    };
    // Units are set before the formatter is called, and the failure message names them because the
    // same input appears under several systems.
    for (auto& c : cases) {
        NRVFormattingService::setUOM(c.units);
        EXPECT_EQ(c.format(), c.expected) << "units " << c.units;
    }
    // Runs under the units of the last row, which is metric; a percentage has no unit to convert.
    EXPECT_EQ(NRVFormattingService::formatPercent(45), "45%");
}

// A bound belongs to the older text: 29.9 seconds is still new and exactly 30 is not. Pairs on
// both sides of a step catch a comparison changed from < to <=.
TEST(NRVFormattingService, DataAgeTextsAtTheirBounds)
{
    platform::TestEnvironment env;
    const std::pair<double, const char*> ages[] = {
        { 0, "data.age.new" },
        { 29.9, "data.age.new" },
        { 30, "data.age.30.seconds" },
        { 59.9, "data.age.30.seconds" },
        { 60, "data.age.1.minute" },
        { 119.9, "data.age.1.minute" },
        { 120, "data.age.2.minute" },
        { 240, "data.age.4.minute" },
        { 299, "data.age.4.minute" },
        { 300, "data.age.5.minute" },
        { 900, "data.age.15.minute" },
        { 2699, "data.age.30.minute" },
        { 2700, "data.age.45.minute" },
        { 3600, "data.age.hour" },
        // A date in the future counts as old as one in the past.
        { -61, "data.age.1.minute" },
    };
    // Only the key is compared, so rewording the string table does not break these rows.
    for (auto& [age, key] : ages)
        EXPECT_EQ(NRVFormattingService::ageKey(platform::Date(env.now() - age)), key) << age;
    // One full text shows that the key is really looked up: 60 seconds gives "data.age.1.minute",
    // whose wording is expected here.
    EXPECT_EQ(NRVFormattingService::formatAge(platform::Date(env.now() - 60)), "Updated 1 minute ago");
}

// Here a bound belongs to the younger text, the reverse of `ageKey`: exactly 7 seconds is still
// "now" and 7.1 is the next step. The two sets of limits are separate and should not be merged.
TEST(NRVFormattingService, AsOfLabelStepsThroughItsTexts)
{
    platform::TestEnvironment env;
    const std::pair<double, const char*> ages[] = {
        { 7, "as-of.timestamp.now" },
        { 7.1, "as-of.timestamp.10s" },
        { 15.1, "as-of.timestamp.20s" },
        { 45, "as-of.timestamp.30s" },
        { 45.1, "as-of.timestamp.1m" },
        { 90.1, "as-of.timestamp.2m" },
        { 780, "as-of.timestamp.10m" },
        { 780.1, "as-of.timestamp.15m" },
        { 3150.1, "as-of.timestamp.1h" },
        { 9000, "as-of.timestamp.2h" },
        { 9000.1, "as-of.timestamp.stale" },
    };
    for (auto& [age, key] : ages)
        EXPECT_EQ(NRVAsOfLabel::keyForDate(platform::Date(env.now() - age)), key) << age;

    // Goes through a real label: 100 seconds lies between the 90.1 and 780 rows, past the step to
    // two minutes.
    auto label = std::make_shared<NRVAsOfLabel>();
    label->updateWithDate(platform::Date(env.now() - 100));
    EXPECT_EQ(label->text(), "As of 2 minutes ago");
}

// Each unit starts one second after its full length, so 60 seconds is still counted in seconds and
// 61 becomes one minute. Zero takes the singular, "0 second ago".
TEST(NRVFormattingService, TweetAges)
{
    platform::TestEnvironment env;
    const std::pair<double, const char*> ages[] = {
        { 0, "0 second ago" },
        { 1, "1 second ago" },
        { 60, "60 seconds ago" },
        { 61, "1 minute ago" },
        { 120, "2 minutes ago" },
        { 3601, "1 hour ago" },
        { 86401, "1 day ago" },
        { 3 * 604800, "3 weeks ago" },
    };
    for (auto& [age, text] : ages)
        EXPECT_EQ(NRVFormattingService::formatTweetAge(platform::Date(env.now() - age)), text) << age;
    // Older than four weeks: the date itself.
    auto old = NRVFormattingService::formatTweetAge(platform::Date(env.now() - 2419201));
    // The age is four weeks (2419200 seconds) plus one second, which falls in May 2025. Only the
    // year is looked for, so the date pattern can change freely.
    EXPECT_NE(old.find("2025"), std::string::npos) << old;
}

TEST(NRVFormattingService, DatesWithTheTablePatternsAndZones)
{
    // 2025-06-15 12:00 UTC: 08:00 in the device's zone (US-Eastern daylight time).
    platform::TestEnvironment env;
    // One instant serves all the expectations, so differences between the texts come from the
    // pattern or the zone alone.
    platform::Date now(env.now());
    auto gmt = platform::TimeZone::gmt();
    EXPECT_EQ(NRVFormattingService::formatTime(now), "8:00 AM");
    EXPECT_EQ(NRVFormattingService::formatTimeWithTimeZone(now, gmt), "12:00 PM");
    EXPECT_EQ(NRVFormattingService::formatTimeStamp(now), "Jun 15, 8:00 AM");
    EXPECT_EQ(NRVFormattingService::formatTimeStampForLocalTimeWithTimeZone(now, gmt), "Jun 15, 12:00 PM");
    EXPECT_EQ(NRVFormattingService::formatTimeIncludingZone(now), "8:00 AM EDT");
    EXPECT_EQ(NRVFormattingService::formatTimeDayMonth(now), "Sun 15");
    EXPECT_EQ(NRVFormattingService::formatTimeDateMonth(now), "Jun 15");
    EXPECT_EQ(NRVFormattingService::formatAlertDateWithTimeZone(now, gmt), "Sun, Jun 15, 12:00 PM GMT");
    // Zones set at each call do not stick to the next call.
    auto tokyo = *platform::TimeZone::named("Asia/Tokyo");
    // Tokyo is nine hours ahead of UTC, so 12:00 becomes 21:00. The GMT call after it would give
    // this same text if the zone were kept.
    EXPECT_EQ(NRVFormattingService::formatTimeWithTimeZone(now, tokyo), "9:00 PM");
    EXPECT_EQ(NRVFormattingService::formatTimeWithTimeZone(now, gmt), "12:00 PM");
}
