#include "platform/base/LeapingClock.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using platform::LeapingClock;
using platform::ManualClock;

constexpr double kGrace = 1;

// The run's clock against a real clock the test moves: `work` is real time in which something
// works, `leap` what the scheduler skips once all of it is idle. Every step is read.
struct Stretch {
    ManualClock real { 1'700'000'000 };
    LeapingClock clock { kGrace, real };
    struct Reading {
        double real;
        double clock;
    };
    std::vector<Reading> readings;

    Stretch() { read(); }
    void work(double seconds)
    {
        real.advance(seconds);
        read();
    }
    void leap(double seconds)
    {
        clock.leap(seconds);
        read();
    }
    void read() { readings.push_back({ real.monotonicNow(), clock.monotonicNow() }); }
    double elapsed() const { return readings.back().clock - readings.front().clock; }
};

TEST(LeapingClock, StandsStillForBriefWorkSkipsWhatItLeapsAndThenMovesWithTheRealClock)
{
    Stretch run;
    double wallStart = run.clock.now();
    EXPECT_EQ(wallStart, run.real.now());
    run.work(0.6);
    EXPECT_EQ(run.elapsed(), 0);
    run.leap(5);
    EXPECT_EQ(run.elapsed(), 5);
    // Ahead of the real clock, it stands still a whole grace after the leap.
    run.work(0.9);
    EXPECT_EQ(run.elapsed(), 5);
    run.work(0.3);
    EXPECT_NEAR(run.elapsed(), 5.2, 1e-9);
    EXPECT_NEAR(run.clock.now() - wallStart, 5.2, 1e-6);
    run.leap(-1);
    EXPECT_NEAR(run.elapsed(), 5.2, 1e-9);

    run.clock.restart();
    EXPECT_EQ(run.clock.monotonicNow(), run.real.monotonicNow());
    EXPECT_EQ(run.clock.now(), run.real.now());
    run.work(kGrace);
    EXPECT_EQ(run.clock.monotonicNow(), run.real.monotonicNow() - kGrace);
}

// Over any stretch of real time the clock moves at least that stretch less the grace, however work
// and leaps alternate; where the leaps outweigh the work, as on a fast machine, it stands still
// through all of the work and shows exactly what was leapt.
TEST(LeapingClock, NeverFallsMoreThanTheGraceBehindOverAnyStretch)
{
    struct Case {
        const char* name;
        double aheadAtStart;
        double work;
        double leap;
        int rounds;
        bool standsStill;
    };
    const Case cases[] = {
        { "slow draws of 0.4 s, timers 50 ms apart", 0, 0.4, 0.05, 40, false },
        { "the same once far ahead of the real clock", 100, 0.4, 0.05, 40, false },
        { "answers of 0.9 s, 10 ms apart", 0, 0.9, 0.01, 20, false },
        { "brief work, longer timers", 0, 0.05, 0.3, 100, true },
        { "work of nearly the grace, leaps a little longer", 0, 0.9, 1.0, 20, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stretch run;
        if (c.aheadAtStart > 0)
            run.leap(c.aheadAtStart);
        for (int i = 0; i < c.rounds; ++i) {
            run.work(c.work);
            run.leap(c.leap);
        }
        const auto& readings = run.readings;
        for (size_t i = 0; i < readings.size(); ++i) {
            for (size_t j = i + 1; j < readings.size(); ++j) {
                double moved = readings[j].clock - readings[i].clock;
                double real = readings[j].real - readings[i].real;
                ASSERT_GE(moved, 0) << "readings " << i << " and " << j;
                ASSERT_GE(moved, real - kGrace - 1e-9) << "readings " << i << " and " << j;
            }
        }
        if (c.standsStill) {
            EXPECT_NEAR(run.elapsed(), c.aheadAtStart + c.rounds * c.leap, 1e-9);
        }
    }
}

} // namespace
