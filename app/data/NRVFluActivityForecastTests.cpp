/*
 * Checks how a flu forecast orders and limits its entries, using entries made from day numbers in
 * one month. A small helper turns day numbers into dated entries, and another turns the stored
 * entries back into day numbers, so expected results read as plain lists.
 */
#include "app/data/NRVFluActivityEntry.h"
#include "app/data/NRVFluActivityForecast.h"

#include <gtest/gtest.h>

namespace {

constexpr double kDay = 86400;
constexpr double kFirstOfMonth = 1748736000; // 2025-06-01 00:00 UTC

// Day 1 is the base instant itself, so day 8 is 1748736000 + 7 * 86400 = 1749340800.
std::shared_ptr<NRVFluActivityEntry> entryOnDay(int day, const char* level = "Regional")
{
    return std::make_shared<NRVFluActivityEntry>(platform::Date(kFirstOfMonth + (day - 1) * kDay), level);
}

// Reverses entryOnDay and keeps the forecast's own order, so a wrong order shows up in the
// comparison.
std::vector<int> daysOf(const NRVFluActivityForecast& forecast)
{
    std::vector<int> days;
    for (auto& entry : forecast.fluForecasts())
        days.push_back(static_cast<int>((entry->date()->timeIntervalSince1970() - kFirstOfMonth) / kDay) + 1);
    return days;
}

TEST(NRVFluActivityForecast, InsertsNewestFirstAndKeepsSix)
{
    struct Case {
        const char* name;
        std::vector<int> added;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { "any order", { 1, 15, 8, 22 }, { 22, 15, 8, 1 } },
        { "newest first, seventh dropped", { 28, 27, 26, 25, 24, 23, 22 }, { 28, 27, 26, 25, 24, 23 } },
        { "between the first two", { 28, 26, 25, 24, 23, 22, 27 }, { 28, 27, 26, 25, 24, 23 } },
        { "same as the oldest of six", { 28, 27, 26, 25, 24, 22, 22 }, { 28, 27, 26, 25, 24, 22 } },
        { "newer than all of six", { 27, 26, 25, 24, 23, 22, 29 }, { 29, 27, 26, 25, 24, 23 } },
    };
    for (auto& c : cases) {
        // A fresh forecast for each case keeps entries from one case out of the next.
        NRVFluActivityForecast forecast;
        for (int day : c.added)
            forecast.addFluForecastEntry(entryOnDay(day));
        EXPECT_EQ(daysOf(forecast), c.expected) << c.name;
    }
}

TEST(NRVFluActivityForecast, EqualDatesGoAfterTheEntriesAlreadyThere)
{
    NRVFluActivityForecast forecast;
    forecast.addFluForecastEntry(entryOnDay(8, "Sporadic"));
    forecast.addFluForecastEntry(entryOnDay(8, "Widespread"));
    // ASSERT ends the test here on a wrong size, before the indexing below could run past the end.
    ASSERT_EQ(forecast.fluForecasts().size(), 2u);
    EXPECT_EQ(forecast.fluForecasts()[0]->description(), "Sporadic");
    EXPECT_EQ(forecast.fluForecasts()[1]->description(), "Widespread");
}

} // namespace
