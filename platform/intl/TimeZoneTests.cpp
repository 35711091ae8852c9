/*
 * Checks zone lookup, offsets, names and the device's zone against fixed moments in 2026. The
 * offset test walks a table of zones and dates, with the expected values written out by hand, so
 * it does not depend on the machine's clock or settings. The last test needs TestEnvironment,
 * which puts the device's zone back to its test value.
 */
#include "platform/intl/TimeZone.h"

#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// 12:00 UTC on 15 January and 15 July 2026, and the two US-Eastern changes of 2026.
constexpr Date kJanuary(1768478400);
constexpr Date kJuly(1784116800);
constexpr Date kSpringChange(1772953200); // 2026-03-08 07:00 UTC, 03:00 EDT
constexpr Date kAutumnChange(1793512800); // 2026-11-01 06:00 UTC, 01:00 EST

TEST(TimeZone, OffsetsAcrossDaylightSavingChanges)
{
    struct Case {
        // Optional, so that a failed lookup stops at the ASSERT_TRUE in the loop before anything
        // dereferences it.
        std::optional<TimeZone> zone;
        Date date;
        int secondsFromGMT;
        bool isDaylightSaving;
    };
    auto eastern = TimeZone::named("America/New_York");
    // Each US change is tried one second before and at its instant: 06:59:59 UTC on 8 March is
    // still 01:59:59 EST, and the next second is 03:00 EDT. Sydney covers the southern half of the
    // world, where daylight saving falls in January.
    const Case cases[] = {
        { eastern, kJanuary, -5 * 3600, false },
        { eastern, kJuly, -4 * 3600, true },
        { eastern, kSpringChange.dateByAddingTimeInterval(-1), -5 * 3600, false },
        { eastern, kSpringChange, -4 * 3600, true },
        { eastern, kAutumnChange.dateByAddingTimeInterval(-1), -4 * 3600, true },
        { eastern, kAutumnChange, -5 * 3600, false },
        // "EST" always means US-Eastern time with its daylight saving, never a fixed UTC-5.
        { TimeZone::named("EST"), kJanuary, -5 * 3600, false },
        { TimeZone::named("EST"), kJuly, -4 * 3600, true },
        { TimeZone::withAbbreviation("EST"), kJuly, -4 * 3600, true },
        { TimeZone::withAbbreviation("PDT"), kJanuary, -8 * 3600, false },
        { TimeZone::named("Australia/Sydney"), kJanuary, 11 * 3600, true },
        { TimeZone::named("Australia/Sydney"), kJuly, 10 * 3600, false },
        { TimeZone::named("Europe/London"), kJuly, 3600, true },
        { TimeZone::named("Asia/Kolkata"), kJuly, 19800, false },
        { TimeZone::gmt(), kJuly, 0, false },
        { TimeZone::forSecondsFromGMT(19800), kJanuary, 19800, false },
        { TimeZone::forSecondsFromGMT(-3600), kJuly, -3600, false },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        ASSERT_TRUE(c.zone) << "case " << i;
        EXPECT_EQ(c.zone->secondsFromGMT(c.date), c.secondsFromGMT) << "case " << i << " " << c.zone->name();
        EXPECT_EQ(c.zone->isDaylightSavingTime(c.date), c.isDaylightSaving) << "case " << i << " " << c.zone->name();
    }
}

TEST(TimeZone, NamesAndAbbreviations)
{
    EXPECT_EQ(TimeZone::named("EST")->name(), "America/New_York");
    EXPECT_EQ(TimeZone::withAbbreviation("EST")->name(), "America/New_York");
    EXPECT_EQ(TimeZone::named("Asia/Tokyo")->name(), "Asia/Tokyo");
    EXPECT_EQ(TimeZone::forSecondsFromGMT(19800)->name(), "GMT+0530");
    // 12600 seconds are 3 hours and 30 minutes; hours and minutes are taken from the magnitude, so
    // the sign appears once.
    EXPECT_EQ(TimeZone::forSecondsFromGMT(-12600)->name(), "GMT-0330");
    EXPECT_EQ(TimeZone::gmt().name(), "GMT");
    EXPECT_EQ(TimeZone::named("America/New_York")->abbreviation(kJanuary), "EST");
    EXPECT_EQ(TimeZone::named("America/New_York")->abbreviation(kJuly), "EDT");
    // Equality needs both name and zone to agree, which holds because the lookup turns EST into
    // America/New_York.
    EXPECT_EQ(*TimeZone::named("EST"), *TimeZone::named("America/New_York"));
    EXPECT_FALSE(*TimeZone::named("Asia/Tokyo") == *TimeZone::named("America/New_York"));

    for (const char* unknown : { "", "Mars/Olympus_Mons", "America/Nowhere" })
        EXPECT_FALSE(TimeZone::named(unknown)) << unknown;
    EXPECT_FALSE(TimeZone::withAbbreviation("XYZ"));
    // The limit of 18 hours is inclusive: 64801 seconds are refused and -64800 accepted.
    EXPECT_FALSE(TimeZone::forSecondsFromGMT(18 * 3600 + 1));
    EXPECT_TRUE(TimeZone::forSecondsFromGMT(-18 * 3600));
}

TEST(TimeZone, DeviceZoneIsUSEasternInTestsAndResets)
{
    {
        TestEnvironment env;
        EXPECT_EQ(TimeZone::device().name(), "America/New_York");
        // Tokyo must not outlive the inner environment: the second one, made after this block
        // ends, has to see New York again.
        TimeZone::setDeviceForTesting(*TimeZone::named("Asia/Tokyo"));
        EXPECT_EQ(TimeZone::device().secondsFromGMT(kJanuary), 9 * 3600);
    }
    TestEnvironment env;
    EXPECT_EQ(TimeZone::device().name(), "America/New_York");
}

} // namespace
