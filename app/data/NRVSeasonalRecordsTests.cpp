/*
 * Pins down the rules of the seasonal records: how pollen readings are grouped by date and reduced
 * to one figure, how a wind bearing becomes a compass point, when a beach and boat forecast counts
 * as valid, and how tides are named and ordered. The tests fill fresh records through their public
 * methods and check what is derived from those inputs. They share two midnight constants, so a
 * time of day is made by adding seconds.
 */
#include "app/data/NRVBeachAndBoatForecast.h"
#include "app/data/NRVMarineForecast.h"
#include "app/data/NRVPollenEntry.h"
#include "app/data/NRVPollenInformation.h"
#include "app/data/NRVTide.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

constexpr double kDay1 = 1749945600; // 2025-06-15 00:00 UTC
constexpr double kDay2 = kDay1 + 86400;

TEST(NRVPollenInformation, KeepsDatesInFirstAddedOrderAndReplacesByType)
{
    NRVPollenInformation pollen;
    EXPECT_EQ(pollen.basicPollenValue(), 0u);
    pollen.addPollenValueDescriptionTypeForDate(3, "Low", "TREEPOLLEN", platform::Date(kDay1));
    pollen.addPollenValueDescriptionTypeForDate(5, "Moderate", "GRASSPOLLEN", platform::Date(kDay1));
    pollen.addPollenValueDescriptionTypeForDate(9, "Very High", "TREEPOLLEN", platform::Date(kDay2));
    EXPECT_EQ(pollen.dates(), (std::vector { platform::Date(kDay1), platform::Date(kDay2) }));
    // Day one holds 3 and 5, so the larger wins; the 9 belongs to the second day and does not
    // count.
    EXPECT_EQ(pollen.basicPollenValue(), 5u);
    EXPECT_EQ(pollen.valueForKey("basicPollenValue"), platform::Value(5u));

    // Date and type together identify a reading: this 2 overwrites the 3 of day one, so the day
    // still has two entries and no third date appears.
    pollen.addPollenValueDescriptionTypeForDate(2, "Low", "TREEPOLLEN", platform::Date(kDay1));
    EXPECT_EQ(pollen.dates().size(), 2u);
    auto& firstDay = pollen.forecasts().at(platform::Date(kDay1));
    EXPECT_EQ(firstDay.size(), 2u);
    EXPECT_EQ(firstDay.at("TREEPOLLEN")->value(), 2u);
    EXPECT_EQ(firstDay.at("TREEPOLLEN")->description(), "Low");
    // Levels compare as unsigned numbers.
    pollen.addPollenValueDescriptionTypeForDate(0x80000000u, "Off the scale", "WEEDPOLLEN", platform::Date(kDay1));
    // As a signed 32-bit number this level would be negative and lose to 5.
    EXPECT_EQ(pollen.basicPollenValue(), 0x80000000u);
}

TEST(NRVMarineForecast, CompassPointSectorsAlternateBetween25And20Degrees)
{
    struct Case {
        int32_t degrees;
        const char* name;
    };
    // The values sit on sector edges. N runs from 348 through 359 to 12, which is 25 degrees; NNE
    // runs from 13 to 32, which is 20. Both 360 and -5 must give N as well.
    const Case cases[] = { { 12, "N" }, { 13, "NNE" }, { 32, "NNE" }, { 33, "NE" }, { 57, "NE" }, { 58, "ENE" },
        { 78, "E" }, { 102, "E" }, { 103, "ESE" }, { 123, "SE" }, { 148, "SSE" }, { 168, "S" }, { 192, "S" },
        { 193, "SSW" }, { 213, "SW" }, { 238, "WSW" }, { 258, "W" }, { 283, "WNW" }, { 303, "NW" }, { 328, "NNW" },
        { 347, "NNW" }, { 348, "N" }, { 359, "N" }, { 360, "N" }, { -5, "N" } };
    for (auto& c : cases) {
        NRVMarineForecast forecast;
        forecast.setWindDirection(c.degrees);
        EXPECT_EQ(forecast.cardinalWindDirection(), c.name) << c.degrees;
    }
}

TEST(NRVBeachAndBoatForecast, IsValidOnlyWithBothLists)
{
    NRVBeachAndBoatForecast forecast;
    EXPECT_FALSE(forecast.isValid());
    forecast.setMarineForecastArray({ std::make_shared<NRVMarineForecast>() });
    EXPECT_FALSE(forecast.isValid());
    forecast.setTideArray({ std::make_shared<NRVTide>() });
    EXPECT_TRUE(forecast.isValid());
    // Validity follows the current contents, so an empty list takes it away again.
    forecast.setMarineForecastArray({});
    EXPECT_FALSE(forecast.isValid());
}

TEST(NRVTide, NamesThePartOfTheDay)
{
    struct Case {
        int hour, minute;
        const char* name;
    };
    // Only the hour decides: Morning is 7 to 12, Afternoon 13 to 18 and Night 1 to 6, while
    // Evening starts at 19 and runs past midnight through hour 0.
    const Case cases[] = { { 6, 59, "Night" }, { 7, 0, "Morning" }, { 12, 59, "Morning" }, { 13, 0, "Afternoon" },
        { 18, 59, "Afternoon" }, { 19, 0, "Evening" }, { 0, 30, "Evening" }, { 1, 0, "Night" } };
    for (auto& c : cases) {
        NRVTide tide;
        EXPECT_FALSE(tide.name());
        // The date must be set before naming, because the hour is taken from it.
        tide.setDate(platform::Date(kDay1 + c.hour * 3600 + c.minute * 60));
        tide.initName();
        EXPECT_EQ(tide.name(), c.name) << c.hour << ":" << c.minute;
    }

    // 14:00 UTC is 10:00 in New York; each naming replaces the last.
    NRVTide tide;
    tide.setDate(platform::Date(kDay1 + 14 * 3600));
    tide.initNameWithTimeZone(*platform::TimeZone::named("America/New_York"));
    EXPECT_EQ(tide.name(), "Morning");
    tide.initName();
    EXPECT_EQ(tide.name(), "Afternoon");
}

TEST(NRVTide, HighIsTheOppositeOfLowAndTidesOrderByDate)
{
    NRVTide early;
    early.setHigh(true);
    EXPECT_FALSE(early.isLow());
    early.setLow(true);
    EXPECT_FALSE(early.isHigh());

    NRVTide late;
    early.setDate(platform::Date(kDay1));
    late.setDate(platform::Date(kDay2));
    EXPECT_EQ(early.compareTide(late), platform::ComparisonResult::OrderedAscending);
    EXPECT_EQ(late.compareTide(early), platform::ComparisonResult::OrderedDescending);
    EXPECT_EQ(early.compareTide(early), platform::ComparisonResult::OrderedSame);

    NRVMarineForecast first, second;
    first.setDate(platform::Date(kDay1));
    second.setDate(platform::Date(kDay2));
    EXPECT_EQ(second.compareForecast(first), platform::ComparisonResult::OrderedDescending);
}

} // namespace
