// A main loop's wait whose bound measures silence, on the program's virtual clock with real threads.
#include "platform/base/Clock.h"
#include "platform/base/Progress.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/SystemScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <iterator>
#include <thread>

namespace {

using platform::DispatchQueue;
using platform::SystemScheduler;

class QuietWait : public ::testing::Test {
protected:
    void SetUp() override
    {
        SystemScheduler::shared().adoptCurrentThreadAsMain();
        SystemScheduler::shared().useVirtualClock();
    }
    void TearDown() override { SystemScheduler::shared().useRealClock(); }

    static double clockNow() { return platform::Clock::current().monotonicNow(); }
    static double realSecondsSince(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

// Steps of work, each kStep of real time, that keep moving for longer than the bound in all. The
// bound is many steps long, so a loaded machine that wakes a step late still moves within it.
constexpr int kSteps = 35;
constexpr double kStep = 0.1;
constexpr double kSilence = 1.5;

// A thread outside the scheduler (as a request on the network is) that says it moved at each step,
// holding the clock while it runs as such a request does.
std::thread movingOutside(std::atomic<int>& steps)
{
    // Begun before the wait, which would otherwise find nothing at work and leap to its end.
    SystemScheduler::shared().beginOutsideWork();
    return std::thread([&steps] {
        for (int step = 0; step < kSteps; ++step) {
            std::this_thread::sleep_for(std::chrono::duration<double>(kStep));
            platform::Progress::note();
            ++steps;
        }
        SystemScheduler::shared().endOutsideWork();
    });
}

// A worker's tasks, each posting the next once it is done.
std::thread movingOnWorkers(std::atomic<int>& steps)
{
    auto next = std::make_shared<std::function<void()>>();
    *next = [&steps, next] {
        std::this_thread::sleep_for(std::chrono::duration<double>(kStep));
        if (++steps < kSteps)
            DispatchQueue::global()->async(*next);
        else
            *next = nullptr;
    };
    DispatchQueue::global()->async(*next);
    return {};
}

struct Mover {
    const char* name;
    // Answers the thread that moves, if it is one of its own.
    std::thread (*start)(std::atomic<int>&);
};
constexpr Mover kMovers[] = {
    { "bytes arriving on a thread of their own", movingOutside },
    { "a worker's tasks done one after another", movingOnWorkers },
};

} // namespace

// What keeps moving is waited for past the bound; once it stops, the wait gives up within the bound.
TEST_F(QuietWait, WhatStillMovesIsWaitedForAndWhatStopsIsGivenUpOn)
{
    auto& scheduler = SystemScheduler::shared();
    // Kept for the whole test: a worker's last task may still be ending after the wait.
    std::atomic<int> steps[std::size(kMovers)] {};
    for (size_t index = 0; index < std::size(kMovers); ++index) {
        auto& mover = kMovers[index];
        auto thread = mover.start(steps[index]);
        EXPECT_FALSE(scheduler.runMainLoopUntilQuiet([] { return false; }, kSilence)) << mover.name;
        EXPECT_EQ(steps[index].load(), kSteps) << mover.name << ": the wait gave up while its work still moved";
        if (thread.joinable())
            thread.join();
    }
}

// Nothing moving: the wait ends at its bound on the clock, which leaps there at once; a timer that
// keeps firing is not what it waits for.
TEST_F(QuietWait, ASilentWaitEndsAtItsBoundWhateverTimersFire)
{
    auto& scheduler = SystemScheduler::shared();
    auto fires = std::make_shared<int>(0);
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [fires, weakTick = std::weak_ptr(tick)] {
        ++*fires;
        if (auto again = weakTick.lock())
            DispatchQueue::main()->after(0.5, *again);
    };
    DispatchQueue::main()->after(0.5, *tick);
    double start = clockNow();
    auto realStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(scheduler.runMainLoopUntilQuiet([] { return false; }, 30));
    EXPECT_NEAR(clockNow() - start, 30, 0.6);
    EXPECT_GE(*fires, 59);
    // Leaps of half a second, not the bound in real time.
    EXPECT_LT(realSecondsSince(realStart), 20);
    tick.reset();
}

// A main thread held by one long step (a starved core, a profiler, a stopped process) has not been
// waiting: the time does not count against the bound, though the clock moved with it.
TEST_F(QuietWait, ALongStepOfTheMainThreadDoesNotUseUpTheBound)
{
    auto& scheduler = SystemScheduler::shared();
    bool done = false;
    DispatchQueue::main()->async([&done] {
        std::this_thread::sleep_for(std::chrono::duration<double>(SystemScheduler::kVirtualClockGrace + 1.5));
        DispatchQueue::main()->after(0.5, [&done] { done = true; });
    });
    double start = clockNow();
    EXPECT_TRUE(scheduler.runMainLoopUntilQuiet([&done] { return done; }, 1));
    // The clock went past the bound: a wait of a fixed stretch of it would have given up.
    EXPECT_GT(clockNow() - start, 1.5);
}

// What never stops moving is still given up on once the ceiling's worth of time has been counted.
TEST_F(QuietWait, WhatNeverStopsMovingEndsAtTheCeiling)
{
    auto& scheduler = SystemScheduler::shared();
    constexpr double kShortSilence = 0.1;
    std::atomic<bool> stop { false };
    scheduler.beginOutsideWork();
    std::thread mover([&stop] {
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            platform::Progress::note();
        }
        SystemScheduler::shared().endOutsideWork();
    });
    auto realStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(scheduler.runMainLoopUntilQuiet([] { return false; }, kShortSilence));
    double real = realSecondsSince(realStart);
    stop = true;
    mover.join();
    EXPECT_GE(real, kShortSilence * SystemScheduler::kQuietWaitCeiling * 0.9);
    EXPECT_LT(real, 60);
}
