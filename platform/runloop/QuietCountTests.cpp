// What a silence-measuring wait counts, look by look, without threads or clocks.
#include "platform/runloop/QuietCount.h"

#include <gtest/gtest.h>

namespace {

using platform::QuietCount;
using platform::TimeInterval;

constexpr TimeInterval kBound = 30;
constexpr TimeInterval kCeiling = 300;

// Looks of the clock, each with how it went, until the count is over or `looks` ran out; answers
// the clock's time at the end.
struct Look {
    TimeInterval looked;
    TimeInterval leapt;
    TimeInterval meant;
};

TimeInterval lookUntilOver(QuietCount& count, const Look& look, int looks)
{
    TimeInterval clock = 0;
    for (int index = 0; index < looks && !count.isOver(); ++index) {
        count.listen();
        count.countLook(look.looked, look.leapt, look.meant);
        clock += look.looked;
    }
    return clock;
}

} // namespace

TEST(QuietCount, LeapsCountWholeAndLateLooksOnlyAsMeant)
{
    struct Case {
        const char* name;
        Look look;
        // The clock's time at which the silence runs out.
        TimeInterval endsAt;
    } cases[] = {
        { "leaps of the idle clock", { 0.5, 0.5, 0 }, kBound },
        { "looks that end on time", { 0.02, 0, 0.02 }, kBound },
        // A process stopped for 45 s between looks: each look counts 0.02 s and a little more.
        { "looks that come 45 s late", { 45, 0, 0.02 }, 45 * kBound / (0.02 + QuietCount::kLateLook) },
    };
    for (auto& test : cases) {
        QuietCount count(kBound, 1e9, [] { return 0; });
        TimeInterval clock = lookUntilOver(count, test.look, 1000000);
        EXPECT_TRUE(count.isOver()) << test.name;
        EXPECT_NEAR(clock, test.endsAt, test.look.looked) << test.name;
    }
}

TEST(QuietCount, WhatMovesStartsTheSilenceAgainUntilTheCeiling)
{
    uint64_t moves = 0;
    QuietCount count(kBound, kCeiling, [&moves] { return moves; });
    // It moves before every look: the wait goes on past the bound, to the ceiling's time of clock.
    TimeInterval clock = 0;
    while (!count.isOver()) {
        ++moves;
        count.listen();
        EXPECT_EQ(count.quiet(), 0);
        TimeInterval leap = std::min(0.5, count.remaining());
        count.countLook(leap, leap, 0);
        clock += leap;
    }
    EXPECT_DOUBLE_EQ(clock, kCeiling);
    // Once it stops moving, a fresh count ends at the bound.
    QuietCount stopped(kBound, kCeiling, [&moves] { return moves; });
    EXPECT_DOUBLE_EQ(lookUntilOver(stopped, { 0.5, 0.5, 0 }, 1000), kBound);
}

TEST(QuietCount, TasksOfItsOwnCountLittleTowardsTheCeilingAndNothingTowardsTheSilence)
{
    QuietCount count(kBound, kCeiling, [] { return 0; });
    count.countTask(10);
    count.countTask(0.1);
    count.countTask(-1);
    EXPECT_EQ(count.quiet(), 0);
    EXPECT_DOUBLE_EQ(count.counted(), QuietCount::kLongestTask + 0.1);
    EXPECT_DOUBLE_EQ(count.remaining(), kBound);
}
