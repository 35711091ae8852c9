/*
 * Checks duration parsing, its refusals, the reading of epoch values, and the clock-based hour and
 * midnight methods. The tests run inside a TestEnvironment, which supplies a known start time, a
 * captured log and a clock that can be moved on. The last test moves that clock and then changes
 * the device's time zone, so its checks depend on their order.
 */
#include "kzcore/foundation/NSDateKZ.h"

#include "platform/base/Exception.h"
#include "platform/intl/TimeZone.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(NSDateKZTest, DurationStringsInSeconds)
{
    platform::TestEnvironment env;
    // "1d 2h 3m 4s" is 86400 + 7200 + 180 + 4 = 93784.
    struct Case {
        const char* text;
        double seconds;
    } cases[] = {
        { "5m", 300 },
        { "1h", 3600 },
        { "1H", 3600 },
        { "3d", 259200 },
        { " 1h  30m\n", 5400 },
        { "1d 2h 3m 4s", 93784 },
        // A later part with the same unit replaces the earlier one.
        { "5m 10m", 600 },
        { "1.5h", 3600 },
        { "xm", 0 },
        // A negative count is read as its unsigned 32-bit value.
        { "-1s", 4294967295.0 },
    };
    for (auto& c : cases)
        EXPECT_EQ(NSDateKZ::timeIntervalForString(std::string(c.text)), c.seconds) << c.text;
    EXPECT_EQ(NSDateKZ::secondsForString(std::string("3d")), 259200u);
    // The count wraps to 4294967295 days, whose seconds far exceed 32 bits, so the result stops at
    // the largest value.
    EXPECT_EQ(NSDateKZ::secondsForString(std::string("-1d")), UINT32_MAX);
}

TEST(NSDateKZTest, MalformedDurationsAreRefused)
{
    platform::TestEnvironment env;
    struct Case {
        std::optional<std::string> text;
        const char* name;
        const char* reason;
    } cases[] = {
        { std::nullopt, platform::NSInternalInconsistencyException,
            "String to convert to time interval cannot be nil." },
        { " \t\n ", platform::NSInternalInconsistencyException,
            "String to convert to time interval cannot be empty or contain only whitespace." },
        { "5", platform::NSInternalInconsistencyException, "String '5' to convert to time interval is invalid." },
        { "1h 2W", NSDateKZ::kInvalidInputException,
            "String '2w' to convert to time interval has unknown time specifer." },
    };
    // Assertion failures and raised exceptions are both caught by the base type; the name tells
    // them apart.
    for (auto& c : cases) {
        try {
            NSDateKZ::timeIntervalForString(c.text);
            ADD_FAILURE() << c.reason;
        } catch (const platform::Exception& exception) {
            EXPECT_EQ(exception.name(), c.name);
            EXPECT_EQ(exception.reason(), c.reason);
        }
    }
}

TEST(NSDateKZTest, EpochValuesBecomeDates)
{
    platform::TestEnvironment env;
    EXPECT_EQ(NSDateKZ::dateFromObjectUsingUnixTime(platform::Value(0)), platform::Date(0));
    EXPECT_EQ(NSDateKZ::dateFromObjectUsingUnixTime(platform::Value("1700000000abc")), platform::Date(1700000000));
    EXPECT_EQ(NSDateKZ::dateFromObjectUsingUnixTime(platform::Value(12.9)), platform::Date(12));
    EXPECT_EQ(NSDateKZ::dateFromObjectUsingUnixTime(platform::Value(-1)), platform::Date(4294967295.0));
    EXPECT_EQ(NSDateKZ::dateFromObjectUsingUnixTime(platform::Value()), std::nullopt);
    // The null value must not have logged anything, which has to be checked before the next call
    // adds its line.
    EXPECT_TRUE(env.log().lines().empty());
    EXPECT_EQ(NSDateKZ::dateFromObjectUsingUnixTime(platform::Value(platform::Date(5))), std::nullopt);
    EXPECT_EQ(env.log().lines(), std::vector<std::string> { "Cannot convert 1970-01-01 00:00:05 +0000 to unixtime." });
}

TEST(NSDateKZTest, HourAtAFixedOffsetAndMidnight)
{
    // 2025-06-15 12:00:00 UTC.
    platform::TestEnvironment env;
    EXPECT_EQ(NSDateKZ::currentHourOffsetBy(0), 12);
    // 19800 seconds are 5.5 hours, so it is 17:30 there and the minutes are dropped.
    EXPECT_EQ(NSDateKZ::currentHourOffsetBy(19800), 17);
    EXPECT_EQ(NSDateKZ::currentHourOffsetBy(-5 * 3600), 7);
    // 12 - 13 = -1, which is hour 23 of the day before.
    EXPECT_EQ(NSDateKZ::currentHourOffsetBy(-13 * 3600), 23);
    env.advanceClock(45 * 60);
    // The clock stands at 12:45 now, and half an hour more makes 13:15.
    EXPECT_EQ(NSDateKZ::currentHourOffsetBy(1800), 13);

    // Midnight in the device's zone: US-Eastern in tests, four hours behind in June.
    auto midnight = platform::Date(platform::TestEnvironment::kStartDate - 8 * 3600);
    // Noon UTC is 08:00 on the device, hence the 8 hours taken off.
    EXPECT_EQ(NSDateKZ::todaysDateAtMidnight(), midnight);
    // 86399 seconds after midnight is 23:59:59, still the same day.
    EXPECT_EQ(NSDateKZ::trimToMidnight(midnight.dateByAddingTimeInterval(86399)), midnight);
    platform::TimeZone::setDeviceForTesting(platform::TimeZone::gmt());
    // In GMT the same noon lies 12 hours after midnight.
    EXPECT_EQ(NSDateKZ::todaysDateAtMidnight(), platform::Date(platform::TestEnvironment::kStartDate - 12 * 3600));
}

} // namespace
