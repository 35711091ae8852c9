// A main loop's wait whose bound measures silence, on the program's virtual clock with real threads.
#include "platform/base/Clock.h"
#include "platform/base/Progress.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/SystemScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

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

// A thread outside the scheduler (as a request on the network is) that says at each step that the
// activity it works for moved, holding the clock while it runs as such a request does.
std::thread movingOutside(std::atomic<int>& steps)
{
    // Begun before the wait, which would otherwise find nothing at work and leap to its end.
    SystemScheduler::shared().beginOutsideWork();
    return std::thread([&steps, activity = platform::Progress::current()] {
        for (int step = 0; step < kSteps; ++step) {
            std::this_thread::sleep_for(std::chrono::duration<double>(kStep));
            platform::Progress::note(activity);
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

// The main thread's step of the program, which what it starts works for, for as long as it lives.
class Step {
public:
    Step() { platform::Progress::setCurrent(m_activity.identifier()); }
    ~Step() { platform::Progress::setCurrent(platform::Progress::kNone); }
    platform::Progress::ActivityId identifier() const { return m_activity.identifier(); }

private:
    platform::Progress::Activity m_activity;
};

// What keeps moving is waited for past the bound; once it stops, the wait gives up within the bound.
TEST_F(QuietWait, WhatStillMovesIsWaitedForAndWhatStopsIsGivenUpOn)
{
    auto& scheduler = SystemScheduler::shared();
    // Kept for the whole test: a worker's last task may still be ending after the wait.
    std::atomic<int> steps[std::size(kMovers)] {};
    for (size_t index = 0; index < std::size(kMovers); ++index) {
        Step step;
        auto& mover = kMovers[index];
        auto thread = mover.start(steps[index]);
        EXPECT_FALSE(scheduler.runMainLoopUntilQuiet([] { return false; }, kSilence)) << mover.name;
        EXPECT_EQ(steps[index].load(), kSteps) << mover.name << ": the wait gave up while its work still moved";
        if (thread.joinable())
            thread.join();
    }
}

// Work of another step (another service's retry, a request of its own that keeps trickling) is not
// what the wait waits for: the wait gives up at its bound while that work still moves.
TEST_F(QuietWait, WhatOtherWorkDoesIsNotTheWaitsProgress)
{
    auto& scheduler = SystemScheduler::shared();
    std::atomic<int> steps[std::size(kMovers)] {};
    std::vector<std::thread> threads;
    {
        Step other;
        for (size_t index = 0; index < std::size(kMovers); ++index)
            threads.push_back(kMovers[index].start(steps[index]));
    }
    Step step;
    auto realStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(scheduler.runMainLoopUntilQuiet([] { return false; }, kSilence));
    double real = realSecondsSince(realStart);
    for (size_t index = 0; index < std::size(kMovers); ++index)
        EXPECT_LT(steps[index].load(), kSteps) << kMovers[index].name << ": the wait waited for another step's work";
    // The other work holds the clock, so the bound passes in real time; it ended well before that
    // work did.
    EXPECT_LT(real, kSteps * kStep);
    for (auto& thread : threads) {
        if (thread.joinable())
            thread.join();
    }
    // The workers' chain ends on its own; the test leaves nothing running.
    EXPECT_TRUE(scheduler.runMainLoopUntil([&] { return steps[1].load() == kSteps; }, kSteps * kStep + 30));
}

// Work that moves and at once goes idle lets the clock leap before the wait has looked: the leap
// is silence after the move, so the wait ends its bound after the move, not twice that.
TEST_F(QuietWait, TheBoundCountsFromTheLastMoveWhenTheClockLeapsAtOnce)
{
    auto& scheduler = SystemScheduler::shared();
    Step step;
    std::atomic<double> movedAt { 0 };
    scheduler.beginOutsideWork();
    std::thread mover([&movedAt, activity = step.identifier()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        platform::Progress::note(activity);
        movedAt = clockNow();
        SystemScheduler::shared().endOutsideWork();
    });
    EXPECT_FALSE(scheduler.runMainLoopUntilQuiet([] { return false; }, 30));
    double ended = clockNow();
    mover.join();
    EXPECT_NEAR(ended - movedAt, 30, 1);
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
    Step step;
    std::thread mover([&stop, activity = step.identifier()] {
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            platform::Progress::note(activity);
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

// The ceiling is on the run's clock: work of the wait's own that moves now and then, with the clock
// leaping between (a serial queue's delayed task that hands a worker a piece of work, a main-queue
// task that does the same), ends the wait at ten times its bound of the clock, not after thousands
// of seconds of leaps that each counted a little.
TEST_F(QuietWait, TheCeilingIsTenTimesTheBoundOfTheClockWhateverLeaps)
{
    auto& scheduler = SystemScheduler::shared();
    constexpr double kBound = 30;
    struct Ticker {
        const char* name;
        std::shared_ptr<DispatchQueue> queue;
        double interval;
    };
    const Ticker tickers[] = {
        { "a serial queue's task every half second", DispatchQueue::createSerial("nrv.tests.ticker"), 0.5 },
        { "a main-queue task every five seconds", DispatchQueue::main(), 5 },
    };
    for (auto& ticker : tickers) {
        Step step;
        auto stop = std::make_shared<std::atomic<bool>>(false);
        auto tick = std::make_shared<std::function<void()>>();
        *tick = [stop, queue = ticker.queue, interval = ticker.interval, weakTick = std::weak_ptr(tick)] {
            if (*stop)
                return;
            // Not timed: a worker's piece of work that the step waits for.
            DispatchQueue::global()->async([] {});
            if (auto again = weakTick.lock())
                queue->after(interval, *again);
        };
        ticker.queue->after(ticker.interval, *tick);
        double start = clockNow();
        auto realStart = std::chrono::steady_clock::now();
        EXPECT_FALSE(scheduler.runMainLoopUntilQuiet([] { return false; }, kBound)) << ticker.name;
        double waited = clockNow() - start;
        EXPECT_GE(waited, kBound * SystemScheduler::kQuietWaitCeiling - ticker.interval) << ticker.name;
        EXPECT_LE(waited, kBound * SystemScheduler::kQuietWaitCeiling + ticker.interval) << ticker.name;
        EXPECT_LT(realSecondsSince(realStart), 60) << ticker.name;
        *stop = true;
        tick.reset();
        // The last tick's work ends before the next ticker starts.
        scheduler.runMainLoopUntil(nullptr, 1);
    }
}

// A request of the step, here a piece of work on a thread outside the scheduler that fails: once
// nothing of the step is on its way any more and the last of it failed, the wait ends at once,
// saying so, however long its bound, and the clock does not leap past the failure first. The
// failure moved nothing.
TEST_F(QuietWait, AWaitWhoseWorkHasAllFailedEndsAtTheFailure)
{
    auto& scheduler = SystemScheduler::shared();
    Step step;
    std::atomic<double> failedAt { 0 };
    scheduler.beginOutsideWork();
    std::thread request([&failedAt, work = platform::Progress::Work::begin()]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        failedAt = clockNow();
        work.failed();
        SystemScheduler::shared().endOutsideWork();
    });
    auto result = scheduler.runMainLoopUntilQuiet([] { return false; }, 30);
    double ended = clockNow();
    request.join();
    EXPECT_FALSE(result.done);
    EXPECT_TRUE(result.hasWorkFailed());
    EXPECT_LT(ended - failedAt, 1);
    EXPECT_EQ(platform::Progress::lastMovedAt(step.identifier()), platform::Progress::kNever);

    // Work of the step still on its way keeps the wait going after a failure: it ends at its bound.
    double start = clockNow();
    {
        platform::Progress::Work failing = platform::Progress::Work::begin();
        platform::Progress::Work silent = platform::Progress::Work::begin();
        failing.failed();
        result = scheduler.runMainLoopUntilQuiet([] { return false; }, 30);
    }
    EXPECT_EQ(result.gaveUp, platform::QuietCount::End::Quiet);
    EXPECT_NEAR(clockNow() - start, 30, 1);
}

// A delayed step is its step's clock unless it retries what failed. A poll of the step's own that
// repeats for as long as what it polls for is not there keeps no wait going once the rest of the
// step's work has failed; a retry posted for later by the failure's completion is still on its
// way, so the wait ends at the retry's failure, not at the first one.
TEST_F(QuietWait, OnlyADelayedRetryKeepsAWaitWhoseWorkFailedGoing)
{
    auto& scheduler = SystemScheduler::shared();
    constexpr double kRetryDelay = 2;
    struct Case {
        const char* name;
        bool pollsMeanwhile;
        bool retries;
    };
    for (auto [name, pollsMeanwhile, retries] : { Case { "a poll that repeats", true, false },
             Case { "a retry after a delay", false, true }, Case { "both", true, true } }) {
        Step step;
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [weakPoll = std::weak_ptr(poll)] {
            if (auto again = weakPoll.lock())
                DispatchQueue::main()->after(0.1, *again);
        };
        if (pollsMeanwhile)
            DispatchQueue::main()->after(0.1, *poll);
        auto retriedAt = std::make_shared<double>(0);
        std::atomic<double> failedAt { 0 };
        scheduler.beginOutsideWork();
        std::thread request([&, work = platform::Progress::Work::begin(), activity = step.identifier()]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            failedAt = clockNow();
            if (retries) {
                // As a request's completion does: handed on before the request's work ends.
                platform::Progress::Scope completion(activity, true);
                DispatchQueue::main()->after(kRetryDelay, [retriedAt] {
                    *retriedAt = clockNow();
                    platform::Progress::Work::begin().failed();
                });
            }
            work.failed();
            SystemScheduler::shared().endOutsideWork();
        });
        auto result = scheduler.runMainLoopUntilQuiet([] { return false; }, 30);
        double ended = clockNow();
        request.join();
        EXPECT_TRUE(result.hasWorkFailed()) << name;
        if (retries) {
            EXPECT_GT(*retriedAt, 0) << name << ": the wait ended before the retry";
            EXPECT_LT(ended - *retriedAt, 1) << name;
        } else {
            EXPECT_LT(ended - failedAt, 1) << name;
        }
        poll.reset();
        // The last poll, now empty, runs before the next case.
        scheduler.runMainLoopUntil(nullptr, 0.2);
    }
}
