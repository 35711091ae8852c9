/*
 * Checks the refresh rules against a controlled clock instead of real waiting. The heartbeat tests
 * move time forward and count the refreshes that reach a fake delegate, while the due-date tests
 * complete a refresh at one moment, set the clock to another and ask needsRefresh directly. Each
 * test creates its environment before its rules, since their timers and dates depend on that
 * clock.
 */
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/refresh/KZCalendarDayRefreshRule.h"
#include "kzcore/services/refresh/KZTimeIntervalRefreshRule.h"
#include "kzcore/services/refresh/KZTimeOfDayRefreshRule.h"
#include "platform/base/Exception.h"
#include "platform/intl/Calendar.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <span>

namespace {

using platform::TestEnvironment;

// Stands in for a service and counts its refreshes; the count is atomic because ticks arrive
// through a global queue.
class CountingRefreshable : public KZRefreshable {
public:
    void refresh() override { ++count; }
    std::atomic<int> count { 0 };
};

// A wall time in US-Eastern, the device's zone in tests.
double easternTime(int year, int month, int day, int hour, int minute)
{
    platform::DateComponents components;
    components.year = year;
    components.month = month;
    components.day = day;
    components.hour = hour;
    components.minute = minute;
    // Named, not the device's zone: the case tables are built before any test environment fixes it.
    platform::Calendar eastern(*platform::TimeZone::named("America/New_York"));
    return eastern.dateFromComponents(components)->timeIntervalSince1970();
}

TEST(KZRefreshRule, HeartbeatTicksAtStartThenHourlyWithOneCatchUpAfterAPause)
{
    TestEnvironment env;
    auto target = std::make_shared<CountingRefreshable>();
    auto rule = KZTimeIntervalRefreshRule::timeIntervalRefreshRuleWithTimeBetweenRefreshes("1h");
    EXPECT_EQ(3600u, rule->heartbeatTimeInterval());
    EXPECT_EQ(10u, rule->hearbeatLeeway());
    rule->setDelegate(target);

    // Two hours pass while the source is still suspended, so nothing may reach the delegate.
    env.fastForwardBy(7200);
    EXPECT_EQ(0, target->count) << "a rule is made paused";

    rule->start();
    env.runUntilIdle();
    EXPECT_EQ(1, target->count) << "the first tick comes at once";
    env.fastForwardBy(3600);
    EXPECT_EQ(2, target->count);

    rule->stop();
    // The pause lasts 9000 seconds and spans two hourly fires, at 3600 and 7200 seconds into it;
    // they must arrive as a single tick after the restart.
    env.fastForwardBy(2.5 * 3600);
    EXPECT_EQ(2, target->count);
    rule->start();
    env.runUntilIdle();
    EXPECT_EQ(3, target->count) << "the ticks missed in the pause come as one";
    env.fastForwardBy(3600);
    EXPECT_EQ(4, target->count);
}

TEST(KZRefreshRule, ChangingTheIntervalRebuildsTheHeartbeatAndKeepsTheRunningState)
{
    TestEnvironment env;
    auto target = std::make_shared<CountingRefreshable>();
    auto rule = KZTimeIntervalRefreshRule::timeIntervalRefreshRuleWithTimeBetweenRefreshes("1h");
    rule->setDelegate(target);
    rule->start();
    env.runUntilIdle();
    // Held here so the old source can still be examined after the rule has dropped it.
    auto oldHeartbeat = rule->heartbeat();

    rule->setHeartbeatTimeInterval(60);
    EXPECT_TRUE(rule->isStarted());
    EXPECT_NE(oldHeartbeat, rule->heartbeat());
    EXPECT_TRUE(oldHeartbeat->isCancelled());
    // The total is five: one tick from the hourly heartbeat, one at once from the new heartbeat,
    // and three more because 180 seconds hold three intervals of 60.
    env.fastForwardBy(180);
    EXPECT_EQ(1 + 1 + 3, target->count) << "a new heartbeat ticks at once, then every minute";

    rule->stop();
    // This also rebuilds the heartbeat, whose first fire is due at once, but a stopped rule must
    // leave the new source suspended and the count at five.
    rule->setHearbeatLeeway(5);
    EXPECT_FALSE(rule->isStarted());
    env.fastForwardBy(600);
    EXPECT_EQ(5, target->count);
}

TEST(KZRefreshRule, DelegateIsWeakAndClearingItStopsTheRule)
{
    TestEnvironment env;
    auto target = std::make_shared<CountingRefreshable>();
    auto rule = KZTimeIntervalRefreshRule::timeIntervalRefreshRuleWithTimeBetweenRefreshes("5m");
    rule->setDelegate(target);
    rule->start();
    env.runUntilIdle();
    // The test held the only strong reference, so the ticks in the next 600 seconds find no
    // delegate and do nothing.
    target.reset();
    env.fastForwardBy(600);
    EXPECT_EQ(nullptr, rule->delegate());

    // Losing the target does not stop the rule by itself; an explicit call with an empty pointer
    // does.
    rule->setDelegate({});
    EXPECT_FALSE(rule->isStarted());
}

TEST(KZRefreshRule, RuleWithoutHeartbeatStartsAndStopsQuietly)
{
    TestEnvironment env;
    // Built directly and not through a factory, so updateHeartbeatTimer has not run and start and
    // stop only change the flag.
    KZTimeIntervalRefreshRule rule;
    rule.start();
    EXPECT_TRUE(rule.isStarted());
    rule.stop();
    EXPECT_FALSE(rule.isStarted());
}

TEST(KZPersistentTimeBasedRefreshRule, KeepsTheLastRefreshDateUnderItsKeyForTheNextRule)
{
    TestEnvironment env;
    auto rule = KZPersistentTimeBasedRefreshRule::createWithName("Store");
    EXPECT_EQ(300u, rule->heartbeatTimeInterval());
    EXPECT_EQ(platform::Date::fromTimeIntervalSinceReferenceDate(0), rule->lastRefreshDate());
    EXPECT_TRUE(rule->needsRefresh()) << "the rule itself never decides by the date";

    rule->refreshComplete();
    auto stored = KZServiceDefaults::objectForKey("kKZPersistentTimeBasedRefreshRule-Store-LastUpdated");
    ASSERT_TRUE(stored);
    // The clock has not moved since refreshComplete, so the stored date must equal the present
    // time exactly.
    EXPECT_EQ(platform::Date(env.now()), stored->dateValue());
    // A minute later a second rule with the same name must load the first rule's date, now 60
    // seconds old.
    env.fastForwardBy(60);
    EXPECT_EQ(
        platform::Date(env.now() - 60), KZPersistentTimeBasedRefreshRule::createWithName("Store")->lastRefreshDate());
}

// One row of a due-date table: when the refresh completed, when the rule is asked, and the
// expected answer. Both moments are seconds since 1970.
struct DueCase {
    const char* what;
    double completedAt;
    double askedAt;
    bool isDue;
};

// Completes a refresh at one moment and asks the rule at another.
template <typename MakeRule> void expectDue(std::span<const DueCase> cases, const MakeRule& makeRule)
{
    for (auto& c : cases) {
        // A new environment for each row starts the clock at the completion time, which
        // refreshComplete then records.
        TestEnvironment env(c.completedAt);
        auto rule = makeRule();
        rule->refreshComplete();
        // Sets the clock without running timers, since the rule is not started and only its
        // decision is tested.
        env.clock().setNow(c.askedAt);
        EXPECT_EQ(c.isDue, rule->needsRefresh()) << c.what;
    }
}

TEST(KZCalendarDayRefreshRule, DueOnEachNewLocalDayAcrossMidnightAndDaylightSavingChanges)
{
    {
        // The inner scope ends this environment before expectDue creates its own.
        TestEnvironment env;
        EXPECT_TRUE(KZCalendarDayRefreshRule::createWithName("Day")->needsRefresh()) << "never refreshed (2001-01-01)";
    }
    // The rows show that the local date decides and not the hours passed: 23:50 to 0:01 is due
    // after eleven minutes, while 0:30 to 23:30 on the fall-back day is 24 hours and not due.
    const DueCase cases[] = {
        { "same evening", easternTime(2025, 6, 15, 18, 0), easternTime(2025, 6, 15, 23, 59), false },
        { "just past midnight", easternTime(2025, 6, 15, 23, 50), easternTime(2025, 6, 16, 0, 1), true },
        { "spring-forward day, 22 hours later", easternTime(2025, 3, 9, 0, 30), easternTime(2025, 3, 9, 23, 30),
            false },
        { "after the spring-forward day", easternTime(2025, 3, 9, 0, 30), easternTime(2025, 3, 10, 0, 0), true },
        { "fall-back day, 24 hours later", easternTime(2025, 11, 2, 0, 30), easternTime(2025, 11, 2, 23, 30), false },
        { "after the fall-back day", easternTime(2025, 11, 2, 0, 30), easternTime(2025, 11, 3, 0, 5), true },
    };
    expectDue(cases, [] { return KZCalendarDayRefreshRule::createWithName("Day"); });
}

TEST(KZTimeOfDayRefreshRule, DueOnceThePastTriggerFollowsTheLastRefresh)
{
    // The triggers 9:15 and 17:15 are minutes 555 and 1035. A refresh at 9:20 is minute 560, so
    // the next trigger is 1035 and noon, minute 720, is not yet due.
    const DueCase cases[] = {
        { "trigger passed since", easternTime(2025, 6, 16, 8, 0), easternTime(2025, 6, 16, 9, 30), true },
        { "trigger not reached", easternTime(2025, 6, 16, 8, 0), easternTime(2025, 6, 16, 9, 14), false },
        { "on the trigger minute", easternTime(2025, 6, 16, 8, 0), easternTime(2025, 6, 16, 9, 15), true },
        { "refreshed after the first trigger", easternTime(2025, 6, 16, 9, 20), easternTime(2025, 6, 16, 12, 0),
            false },
        { "after the last trigger", easternTime(2025, 6, 16, 17, 20), easternTime(2025, 6, 16, 23, 59), false },
        { "next day", easternTime(2025, 6, 16, 17, 20), easternTime(2025, 6, 17, 0, 1), true },
        // Seven hours and twenty minutes on the clock are only six hours and twenty minutes of time.
        { "spring-forward morning", easternTime(2025, 3, 9, 1, 0), easternTime(2025, 3, 9, 9, 20), true },
    };
    expectDue(cases, [] { return KZTimeOfDayRefreshRule::createWithNameWithTimes("Times", { "9:15", "17:15" }); });
}

TEST(KZTimeOfDayRefreshRule, MalformedTimesRaise)
{
    TestEnvironment env;
    const std::pair<const char*, const char*> cases[] = {
        { "25:00", "The hour component ('25') of time '25:00' is not in the range 0 - 23 inclusive." },
        { "915", "Time '915' does not look like a 24 hour time." },
        { "9:15:00", "Time '9:15:00' does not look like a 24 hour time." },
        { "9:60", "The minute component ('60') of time '9:60' is not in the range 0 - 59 inclusive." },
    };
    for (auto& [time, reason] : cases) {
        try {
            // A valid time comes first, so the error must come from checking the second entry too.
            KZTimeOfDayRefreshRule::createWithNameWithTimes("Bad", { "8:00", time });
            // Reached only when the malformed time was accepted without an exception.
            ADD_FAILURE() << time;
        } catch (const platform::Exception& exception) {
            EXPECT_EQ("Error In Initializer", exception.name());
            EXPECT_EQ(reason, exception.reason());
        }
    }
}

} // namespace
