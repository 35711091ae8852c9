// What a silence-measuring wait counts, look by look, without threads or clocks.
#include "platform/runloop/QuietCount.h"

#include "platform/base/Progress.h"

#include <gtest/gtest.h>

namespace {

using platform::QuietCount;
using platform::TimeInterval;
using platform::Progress::kNever;

constexpr TimeInterval kBound = 30;
constexpr TimeInterval kCeiling = 300;

// Looks of the clock, each with how it went, until the count is over or `looks` ran out; answers
// the clock's time at the end. Nothing moves.
struct Look {
    TimeInterval looked;
    TimeInterval leapt;
    TimeInterval meant;
};

TimeInterval lookUntilOver(QuietCount& count, const Look& look, int looks)
{
    TimeInterval clock = 0;
    for (int index = 0; index < looks && !count.isOver(); ++index) {
        clock += look.looked;
        count.countLook(look.looked, look.leapt, look.meant, kNever, clock);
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
        QuietCount count(kBound, 1e9, kNever);
        TimeInterval clock = lookUntilOver(count, test.look, 1000000);
        EXPECT_TRUE(count.isOver()) << test.name;
        EXPECT_NEAR(clock, test.endsAt, test.look.looked) << test.name;
    }
}

// What moved starts the silence again; within a look, only the part after the move counts, however
// many leaps the look took, and never more than the look's own count.
TEST(QuietCount, TheSilenceCountsFromTheLastMove)
{
    struct Case {
        const char* name;
        Look look;
        // When it moved, counted back from the look's end.
        TimeInterval movedBeforeTheEnd;
        TimeInterval quiet;
    } cases[] = {
        { "moved, then the clock leapt the whole bound", { 30, 30, 0 }, 30, 30 },
        { "moved at the last of many leaps", { 29.5, 29.5, 0 }, 0.5, 0.5 },
        { "moved, then the process was stopped for 45 s", { 45, 0, 0.02 }, 44, 0.02 + QuietCount::kLateLook },
    };
    for (auto& test : cases) {
        QuietCount count(kBound, kCeiling, kNever);
        count.countLook(10, 10, 0, kNever, 10);
        EXPECT_EQ(count.quiet(), 10) << test.name;
        TimeInterval end = 10 + test.look.looked;
        count.countLook(test.look.looked, test.look.leapt, test.look.meant, end - test.movedBeforeTheEnd, end);
        EXPECT_DOUBLE_EQ(count.quiet(), test.quiet) << test.name;
    }
    // A move seen between looks starts it again from nothing; the same move seen again does not.
    QuietCount count(kBound, kCeiling, kNever);
    count.countLook(10, 10, 0, kNever, 10);
    count.heard(9);
    EXPECT_EQ(count.quiet(), 0);
    count.countLook(5, 5, 0, 9, 15);
    count.heard(9);
    EXPECT_EQ(count.quiet(), 5);
}

TEST(QuietCount, WhatKeepsMovingEndsAtTheCeiling)
{
    QuietCount count(kBound, kCeiling, kNever);
    // It moves within every look: the wait goes on past the bound, to the ceiling's time of clock.
    TimeInterval clock = 0;
    while (!count.isOver()) {
        TimeInterval leap = std::min(0.5, count.remaining());
        clock += leap;
        count.countLook(leap, leap, 0, clock - leap / 2, clock);
        EXPECT_LE(count.quiet(), 0.5);
    }
    EXPECT_DOUBLE_EQ(clock, kCeiling);
}

TEST(QuietCount, TasksOfItsOwnCountLittleTowardsTheCeilingAndNothingTowardsTheSilence)
{
    QuietCount count(kBound, kCeiling, kNever);
    count.countTask(10);
    count.countTask(0.1);
    count.countTask(-1);
    EXPECT_EQ(count.quiet(), 0);
    EXPECT_DOUBLE_EQ(count.counted(), QuietCount::kLongestTask + 0.1);
    EXPECT_DOUBLE_EQ(count.remaining(), kBound);
}
