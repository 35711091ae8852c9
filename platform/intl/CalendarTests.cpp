#include "platform/intl/Calendar.h"

#include "platform/testing/TestEnvironment.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace platform;

namespace {

TimeZone zone(const char* name) { return *TimeZone::named(name); }

// 2026-01-15 12:00:00 UTC, a Thursday.
constexpr Date kJanuaryNoon(1768478400);

TEST(Calendar, ComponentsAndStartOfDayInSeveralZones)
{
    struct Case {
        const char* zoneName;
        Date date;
        DateComponents components;
        Date startOfDay;
    };
    const Case cases[] = {
        { "GMT", kJanuaryNoon, { 1, 2026, 1, 15, 12, 0, 0, 5 }, Date(1768435200) },
        { "America/New_York", kJanuaryNoon, { 1, 2026, 1, 15, 7, 0, 0, 5 }, Date(1768453200) },
        { "Asia/Tokyo", kJanuaryNoon, { 1, 2026, 1, 15, 21, 0, 0, 5 }, Date(1768402800) },
        { "Asia/Kolkata", kJanuaryNoon, { 1, 2026, 1, 15, 17, 30, 0, 5 }, Date(1768415400) },
        // 03:00 UTC is still the evening before in New York.
        { "America/New_York", Date(1768446000), { 1, 2026, 1, 14, 22, 0, 0, 4 }, Date(1768366800) },
        // The day the clocks go forward starts at 00:00 EST.
        { "America/New_York", Date(1772953200), { 1, 2026, 3, 8, 3, 0, 0, 1 }, Date(1772946000) },
        // In Havana that day has no midnight: it starts at 01:00 daylight time.
        { "America/Havana", Date(1772953200), { 1, 2026, 3, 8, 3, 0, 0, 1 }, Date(1772946000) },
        { "Pacific/Kiritimati", kJanuaryNoon, { 1, 2026, 1, 16, 2, 0, 0, 6 }, Date(1768471200) },
    };
    for (const auto& c : cases) {
        Calendar calendar(zone(c.zoneName));
        EXPECT_EQ(calendar.components(c.date), c.components) << c.zoneName << " " << c.date.timeIntervalSince1970();
        EXPECT_EQ(calendar.startOfDay(c.date), c.startOfDay) << c.zoneName << " " << c.date.timeIntervalSince1970();
    }
}

TEST(Calendar, DateFromComponents)
{
    Calendar eastern(zone("EST"));
    DateComponents morning { {}, 2026, 12, 14, 9, 15, 0, {} };
    EXPECT_EQ(eastern.dateFromComponents(morning), Date(1797257700));
    DateComponents summerMorning { {}, 2026, 7, 15, 9, 15, 0, {} };
    EXPECT_EQ(eastern.dateFromComponents(summerMorning), Date(1784121300));
    // Out-of-range values carry over.
    DateComponents thirteenth { {}, 2025, 13, 15, 12, {}, {}, {} };
    EXPECT_EQ(Calendar(TimeZone::gmt()).dateFromComponents(thirteenth), kJanuaryNoon);
    // 02:30 does not exist on the spring change; it is read as 03:30 daylight time.
    DateComponents skipped { {}, 2026, 3, 8, 2, 30, {}, {} };
    EXPECT_EQ(eastern.dateFromComponents(skipped), Date(1772955000));
    // Missing fields count from the start of the era.
    auto start = Calendar(TimeZone::gmt()).components(*Calendar(TimeZone::gmt()).dateFromComponents({}));
    start.weekday.reset();
    EXPECT_EQ(start, (DateComponents { 1, 1, 1, 1, 0, 0, 0, {} }));
}

TEST(Calendar, AddingComponentsKeepsTheWallTime)
{
    Calendar eastern(zone("America/New_York"));
    // Saturday 2026-03-07 12:00 EST plus one day is Sunday 12:00 EDT, 23 hours later.
    Date saturdayNoon(1772902800);
    EXPECT_EQ(eastern.dateByAddingComponents({ {}, {}, {}, 1, {}, {}, {}, {} }, saturdayNoon),
        saturdayNoon.dateByAddingTimeInterval(23 * 3600));
    // 31 January plus one month is the last day of February.
    Calendar gmt(TimeZone::gmt());
    auto endOfFebruary = gmt.dateByAddingComponents({ {}, {}, 1, {}, {}, {}, {}, {} }, Date(1769860800.25));
    ASSERT_TRUE(endOfFebruary);
    EXPECT_EQ(gmt.components(*endOfFebruary), (DateComponents { 1, 2026, 2, 28, 12, 0, 0, 7 }));
    EXPECT_DOUBLE_EQ(endOfFebruary->timeIntervalSince1970() - std::floor(endOfFebruary->timeIntervalSince1970()), 0.25);
    EXPECT_EQ(gmt.dateByAddingComponents({ {}, 1, -1, {}, 2, -30, 5, {} }, kJanuaryNoon),
        Date(1768478400 + (365 - 31) * 86400 + 2 * 3600 - 30 * 60 + 5));
}

TEST(Calendar, UsesTheDeviceZoneUnlessGiven)
{
    TestEnvironment env;
    EXPECT_EQ(Calendar().timeZone().name(), "America/New_York");
    TimeZone::setDeviceForTesting(zone("Asia/Tokyo"));
    EXPECT_EQ(Calendar::gregorian().components(kJanuaryNoon).hour, 21);
}

} // namespace
