// These run the program's own scheduler with real threads (under the sanitizers in the test build).
#include "platform/base/Clock.h"
#include "platform/base/HousekeepingThread.h"
#include "platform/base/ProcessThreads.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/Semaphore.h"
#include "platform/runloop/SystemScheduler.h"
#include "platform/runloop/Timer.h"
#include "platform/testing/TimedWaitControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <pthread.h>
#include <sched.h>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::DispatchQueue;
using platform::SystemScheduler;

SystemScheduler& mainLoop()
{
    auto& scheduler = SystemScheduler::shared();
    scheduler.adoptCurrentThreadAsMain();
    return scheduler;
}

TEST(RealThreads, WorkFromWorkersReachesTheMainQueueInOrder)
{
    auto& scheduler = mainLoop();
    std::vector<int> received;
    std::atomic<bool> mainWasMain { true };
    auto serial = DispatchQueue::createSerial("producer");
    for (int i = 0; i < 200; ++i) {
        serial->async([&, i] {
            DispatchQueue::main()->async([&, i] {
                if (!platform::isMainThread())
                    mainWasMain = false;
                received.push_back(i);
            });
        });
    }
    ASSERT_TRUE(scheduler.runMainLoopUntil([&] { return received.size() == 200; }, 10));
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(i, received[i]);
    EXPECT_TRUE(mainWasMain);
}

// Runs `count` global tasks that each wait until all have begun, so that as many workers start;
// answers whether all finished in time. The workers then go idle.
bool runTasksTogether(int count)
{
    std::atomic<int> running { 0 };
    std::atomic<int> finished { 0 };
    for (int i = 0; i < count; ++i) {
        DispatchQueue::global()->async([&, count] {
            ++running;
            while (running < count)
                std::this_thread::yield();
            ++finished;
            DispatchQueue::main()->async([] { });
        });
    }
    return SystemScheduler::shared().runMainLoopUntil([&] { return finished == count; }, 30);
}

// No worker starts before there is work (no test leaves workers for the next); then as many start
// as tasks that wait on each other need.
TEST(RealThreads, WorkersStartAsWorkComes)
{
    auto& scheduler = mainLoop();
    EXPECT_EQ(scheduler.workerCount(), 0u);
    constexpr int kTogether = 4;
    ASSERT_TRUE(runTasksTogether(kTogether));
    EXPECT_GE(scheduler.workerCount(), size_t(kTogether));
}

// Before the process exits its threads end: the workers finish the work that is ready and no thread
// of theirs is left; work posted afterwards starts the pool again, and a delayed task still runs.
TEST(RealThreads, EndingThePoolJoinsEveryWorkerAndLaterWorkStartsItAgain)
{
    auto& scheduler = mainLoop();
    auto before = platform::ProcessThreads::otherThreadNames();
    std::atomic<int> ran { 0 };
    std::atomic<bool> delayedRan { false };
    // Each wakes the main loop, which waits for them.
    DispatchQueue::global()->after(0.5, [&] {
        delayedRan = true;
        DispatchQueue::main()->async([] { });
    });
    for (int i = 0; i < 20; ++i)
        DispatchQueue::global()->async([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++ran;
        });
    ASSERT_GT(scheduler.workerCount(), 0u);
    platform::ProcessThreads::endAll();
    EXPECT_EQ(ran, 20);
    EXPECT_EQ(scheduler.workerCount(), 0u);
    EXPECT_EQ(platform::ProcessThreads::otherThreadNames(), before) << "no worker thread is left";

    DispatchQueue::global()->async([&] {
        ++ran;
        DispatchQueue::main()->async([] { });
    });
    ASSERT_TRUE(scheduler.runMainLoopUntil([&] { return ran == 21 && delayedRan; }, 10));
    platform::ProcessThreads::endAll();
    EXPECT_EQ(scheduler.workerCount(), 0u);
}

// Ends the process with a message when `seconds` pass before it goes, so that a wait that would
// hang for ever fails instead.
class Watchdog {
public:
    Watchdog(std::string what, double seconds)
        : m_thread([this, what = std::move(what), seconds] {
            std::unique_lock lock(m_lock);
            if (!m_gone.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_isDisarmed; })) {
                std::fprintf(stderr, "%s: still waiting after %g s\n", what.c_str(), seconds);
                std::abort();
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_lock);
            m_isDisarmed = true;
        }
        m_gone.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_lock;
    std::condition_variable m_gone;
    bool m_isDisarmed { false };
    std::thread m_thread;
};

// What a task may still wait for while the pool ends: work that only another worker, a delayed
// task's watcher or the main thread can run.
struct WaitInATask {
    const char* name;
    void (*wait)();
    bool endsOnTheMainThread;
};
const WaitInATask kWaitsInATask[] = {
    { "a sync on a serial queue", [] { DispatchQueue::createSerial("synced")->sync([] {}); }, true },
    { "a sync on the main queue", [] { DispatchQueue::main()->sync([] {}); }, true },
    { "a wait for every operation of a queue",
        [] {
            auto queue = platform::OperationQueue::create("waited");
            queue->addOperationWithBlock([] {});
            queue->waitUntilAllOperationsAreFinished();
        },
        true },
    { "a wait for a delayed task",
        [] {
            platform::Semaphore done(0);
            DispatchQueue::global()->after(0.1, [&] { done.signal(); });
            done.wait(platform::kWaitForever);
        },
        true },
    { "a sync on a serial queue, the pool ended from another thread",
        [] { DispatchQueue::createSerial("synced")->sync([] {}); }, false },
};

// The pool ends while a task is still running that then waits for other work: the work runs, the
// task finishes and every worker is joined.
TEST(RealThreads, EndingThePoolLetsARunningTaskFinishWhatItWaitsFor)
{
    auto& scheduler = mainLoop();
    for (auto& shape : kWaitsInATask) {
        std::atomic<bool> started { false };
        std::atomic<bool> finished { false };
        DispatchQueue::global()->async([&] {
            started = true;
            // Long enough for the end to have begun.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            shape.wait();
            finished = true;
        });
        while (!started)
            std::this_thread::yield();
        {
            Watchdog watchdog(std::string("ending the pool around ") + shape.name, 60);
            if (shape.endsOnTheMainThread)
                platform::ProcessThreads::endAll();
            else
                std::thread([] { platform::ProcessThreads::endAll(); }).join();
        }
        EXPECT_TRUE(finished) << shape.name;
        EXPECT_EQ(scheduler.workerCount(), 0u) << shape.name;
    }
}

// The pool ended on the main thread, whose main-queue task then waits with a bound while a worker
// comes back from its task and finds nothing to do: once that wait is over, the worker goes and the
// end returns, rather than both sleeping for ever.
TEST(RealThreads, EndingThePoolOnTheMainThreadOutlastsAMainTasksBoundedWait)
{
    auto& scheduler = mainLoop();
    std::atomic<bool> started { false };
    std::atomic<int> looks { 0 };
    DispatchQueue::global()->async([&] {
        started = true;
        // Back only once the main thread has been blocked in its wait.
        while (looks < 2)
            std::this_thread::yield();
    });
    DispatchQueue::main()->async([&] {
        scheduler.waitUntil(
            [&] {
                ++looks;
                return false;
            },
            0.2);
    });
    while (!started)
        std::this_thread::yield();
    {
        Watchdog watchdog("ending the pool on the main thread around a main task's bounded wait", 20);
        platform::ProcessThreads::endAll();
    }
    EXPECT_GE(looks.load(), 2);
    EXPECT_EQ(scheduler.workerCount(), 0u);
}

// What the main thread may be in while another thread ends the pool: a wait of the scheduler with a
// bound, which the end's return ends.
struct MainThreadWait {
    const char* name;
    bool (*wait)(const std::function<bool()>& until, double bound);
};
const MainThreadWait kMainThreadWaits[] = {
    { "waitUntil",
        [](const std::function<bool()>& until, double bound) {
            return SystemScheduler::shared().waitUntil(until, bound);
        } },
    { "runMainLoopUntil",
        [](const std::function<bool()>& until, double bound) {
            return SystemScheduler::shared().runMainLoopUntil(until, bound);
        } },
};

// Ends every thread the platform keeps, on another thread, while the main thread is in `wait` with
// idle workers asleep; answers the real milliseconds the end took. The end must come back within the
// main thread's wait, whose own state it has no need of. An end that hangs fails the test in bounded
// time, and its thread is still joined.
double endAllFromAnotherThreadDuring(const MainThreadWait& wait, const char* clock)
{
    auto& scheduler = SystemScheduler::shared();
    EXPECT_TRUE(runTasksTogether(3));

    std::atomic<int> looks { 0 };
    std::atomic<bool> cameBack { false };
    std::promise<double> took;
    auto tookFuture = took.get_future();
    // On the virtual clock the main thread's bound must not be leapt over before the end is back.
    scheduler.beginOutsideWork();
    std::thread ender([&] {
        // The main thread is in its wait once it has looked at its condition, and again when woken.
        while (looks < 1)
            std::this_thread::yield();
        scheduler.signalChange();
        while (looks < 2)
            std::this_thread::yield();
        auto start = std::chrono::steady_clock::now();
        platform::ProcessThreads::endAll();
        took.set_value(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cameBack = true;
        scheduler.signalChange();
        scheduler.endOutsideWork();
    });
    std::string what = std::string("the ") + clock + " clock, the main thread in " + wait.name;
    EXPECT_TRUE(wait.wait(
        [&] {
            ++looks;
            return cameBack.load();
        },
        10))
        << what;
    constexpr std::chrono::seconds kGenerous { 20 };
    bool isStuck = tookFuture.wait_for(kGenerous) != std::future_status::ready;
    if (isStuck) {
        ADD_FAILURE() << "ProcessThreads::endAll() still not back " << kGenerous.count()
                      << " s after the main thread's wait, " << what;
        // Work for the pool wakes a worker, which then sees the end and wakes the others as it goes.
        DispatchQueue::global()->async([] {});
        if (tookFuture.wait_for(kGenerous) != std::future_status::ready) {
            std::fprintf(stderr, "%s: the end never came back\n", what.c_str());
            std::abort();
        }
    }
    ender.join();
    double milliseconds = tookFuture.get();
    std::printf("%s: ProcessThreads::endAll() on another thread came back in %.1f ms%s\n", what.c_str(), milliseconds,
        isStuck ? ", once work was posted to wake the pool" : "");
    EXPECT_EQ(scheduler.workerCount(), 0u) << what;
    return milliseconds;
}

// Several threads end every thread the platform keeps at the same time, the pool's workers idle:
// each call returns once the pool has ended, round after round. A call that never returns fails the
// test through the watchdog rather than hanging it.
struct EndingTogether {
    const char* name;
    int otherThreads;
    bool withTheMainThread;
};
const EndingTogether kEndingTogether[] = {
    { "four threads other than the main one", 4, false },
    { "the main thread and three others", 3, true },
};

TEST(RealThreads, EndingThePoolFromSeveralThreadsAtOnceReturnsOnEveryOne)
{
    auto& scheduler = mainLoop();
    constexpr int kRounds = 200;
    for (auto& shape : kEndingTogether) {
        Watchdog watchdog(std::string("ending the pool from ") + shape.name + " together", 120);
        for (int round = 0; round < kRounds; ++round) {
            ASSERT_TRUE(runTasksTogether(3)) << shape.name << ", round " << round;
            std::atomic<int> ready { 0 };
            std::atomic<bool> go { false };
            std::atomic<int> returned { 0 };
            auto endTogether = [&] {
                ++ready;
                while (!go)
                    std::this_thread::yield();
                platform::ProcessThreads::endAll();
                EXPECT_EQ(scheduler.workerCount(), 0u) << "a call returned while another still joined a worker";
                ++returned;
            };
            std::vector<std::thread> enders;
            for (int i = 0; i < shape.otherThreads; ++i)
                enders.emplace_back(endTogether);
            while (ready < shape.otherThreads)
                std::this_thread::yield();
            go = true;
            if (shape.withTheMainThread)
                endTogether();
            for (auto& ender : enders)
                ender.join();
            ASSERT_EQ(returned, shape.otherThreads + (shape.withTheMainThread ? 1 : 0)) << shape.name;
            ASSERT_EQ(scheduler.workerCount(), 0u) << shape.name;
        }
    }
}

TEST(RealThreads, EndingThePoolFromAnotherThreadWhileTheMainThreadWaits)
{
    mainLoop();
    for (auto& wait : kMainThreadWaits)
        endAllFromAnotherThreadDuring(wait, "real");
}

TEST(RealThreads, SemaphoresWithTimeOuts)
{
    mainLoop();
    platform::Semaphore semaphore(0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(semaphore.wait(0.05));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));

    DispatchQueue::global()->after(0.02, [&] { semaphore.signal(); });
    EXPECT_TRUE(semaphore.wait(5));

    platform::Semaphore two(2);
    EXPECT_TRUE(two.wait(0));
    EXPECT_TRUE(two.wait(0));
    EXPECT_FALSE(two.wait(0));

    // A condition that itself signals a change at every look still waits out its time.
    int looks = 0;
    EXPECT_FALSE(SystemScheduler::shared().waitUntil(
        [&] {
            ++looks;
            SystemScheduler::shared().signalChange();
            return false;
        },
        0.2));
    EXPECT_LT(looks, 1000);
}

TEST(RealThreads, OperationQueuePrioritiesAndWaitAll)
{
    mainLoop();
    auto queue = platform::OperationQueue::create("real");
    queue->setMaxConcurrentOperationCount(1);
    queue->setSuspended(true);
    std::mutex lock;
    std::vector<std::string> order;
    auto add = [&](std::string name, platform::Operation::QueuePriority priority) {
        auto operation = platform::BlockOperation::create([&, name] {
            std::lock_guard guard(lock);
            order.push_back(name);
        });
        operation->setQueuePriority(priority);
        queue->addOperation(operation);
    };
    add("normal", platform::Operation::QueuePriority::Normal);
    add("veryHigh", platform::Operation::QueuePriority::VeryHigh);
    add("low", platform::Operation::QueuePriority::Low);
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ((std::vector<std::string> { "veryHigh", "normal", "low" }), order);

    std::atomic<int> done { 0 };
    auto wide = platform::OperationQueue::create("wide");
    for (int i = 0; i < 50; ++i)
        wide->addOperationWithBlock([&] { ++done; });
    wide->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(50, done.load());
}

TEST(RealThreads, TheMainLoopWakesForWorkPostedFromAnotherThreadAndForTimers)
{
    auto& scheduler = mainLoop();
    std::atomic<bool> woke { false };
    DispatchQueue::global()->after(0.05, [&] { DispatchQueue::main()->async([&] { woke = true; }); });
    EXPECT_TRUE(scheduler.runMainLoopUntil([&] { return woke.load(); }, 5));

    int ticks = 0;
    auto timer = platform::Timer::scheduledTimer(0.01, true, [&](platform::Timer& t) {
        if (++ticks == 3)
            t.invalidate();
    });
    EXPECT_TRUE(scheduler.runMainLoopUntil([&] { return !timer->isValid(); }, 5));
    EXPECT_EQ(3, ticks);
}

TEST(RealThreads, AWaitThatRunsOutAsksItsConditionWithoutHoldingTheLoop)
{
    // A condition may ask the loop which thread it is on (views do); its last look at the deadline
    // must not find the loop locked.
    auto& scheduler = mainLoop();
    int asked = 0;
    EXPECT_FALSE(scheduler.runMainLoopUntil(
        [&] {
            ++asked;
            return !scheduler.isMainThread();
        },
        0.05));
    EXPECT_GE(asked, 2);
}

// The program's main loop lets a task's exception end the program (nothing in `main` catches it),
// and the log has said which exception and which task before it ends.
TEST(RealThreadsDeathTest, AnUncaughtExceptionOfAMainQueueTaskIsLoggedBeforeTheEnd)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto runProgram = []() noexcept {
        auto& scheduler = mainLoop();
        DispatchQueue::global()->async([] {
            DispatchQueue::main()->async([] { platform::Exception::raise(platform::NSRangeException, "beyond bounds"); });
        });
        scheduler.runMainLoop(5);
    };
    EXPECT_DEATH(runProgram(),
        "uncaught exception 'NSRangeException', reason: 'beyond bounds' in a main-queue task posted at "
        "[^ ]*RealThreadTests.cpp:[0-9]+");
}

// The program's virtual clock: it jumps over time in which nothing works, in the order of due
// times, and otherwise moves with the real clock, never slower.
class VirtualClock : public ::testing::Test {
protected:
    void SetUp() override { mainLoop().useVirtualClock(); }
    void TearDown() override { SystemScheduler::shared().useRealClock(); }

    static double clockNow() { return platform::Clock::current().monotonicNow(); }
    static double realSecondsSince(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

TEST_F(VirtualClock, JumpsOverIdleTimeInTheOrderOfDueTimes)
{
    auto& scheduler = SystemScheduler::shared();
    auto realStart = std::chrono::steady_clock::now();
    double start = clockNow();
    std::vector<int> fired;
    DispatchQueue::main()->after(600, [&] { fired.push_back(3); });
    DispatchQueue::main()->after(60, [&] { fired.push_back(1); });
    DispatchQueue::global()->after(300, [&] { DispatchQueue::main()->async([&] { fired.push_back(2); }); });
    ASSERT_TRUE(scheduler.runMainLoopUntil([&] { return fired.size() == 3; }, 3600));
    EXPECT_EQ(fired, (std::vector<int> { 1, 2, 3 }));
    EXPECT_NEAR(clockNow() - start, 600, 0.5);
    // A wait for what never comes ends at its deadline on the clock, at once.
    EXPECT_FALSE(scheduler.runMainLoopUntil([] { return false; }, 120));
    EXPECT_NEAR(clockNow() - start, 720, 0.5);
    EXPECT_LT(realSecondsSince(realStart), 5);
}

// Brief work sees the clock stand still, so what it does does not depend on the machine's speed;
// work that holds the clock longer than the grace sees it move with the real clock. What brief
// work sees is told only where it was brief in real time too: a loaded machine may stretch a round's
// 150 ms past the grace, where the clock rightly moves, so such a round is tried again (a clock
// that moved for brief work moves in every round). The held clock is measured against the real
// time that passed between its two reads, however long the sleep lasted.
TEST_F(VirtualClock, StandsStillForBriefWorkAndThenMovesWithRealTime)
{
    auto& scheduler = SystemScheduler::shared();
    constexpr int kRounds = 5;
    bool wasBrief = false;
    for (int round = 0; round < kRounds && !wasBrief; ++round) {
        // A fresh clock, whose whole grace lies ahead of this round's reads.
        scheduler.useRealClock();
        auto realStart = std::chrono::steady_clock::now();
        scheduler.useVirtualClock();
        double start = clockNow();
        bool timerFired = false;
        DispatchQueue::main()->after(1, [&] { timerFired = true; });
        // Each read with the real seconds from the clock's start by which it was over.
        struct Read {
            std::atomic<double> clock { -1 };
            std::atomic<double> realSeconds { -1 };
        };
        auto byWorker = std::make_shared<Read>();
        DispatchQueue::global()->async([byWorker, realStart] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            byWorker->clock = clockNow();
            byWorker->realSeconds = realSecondsSince(realStart);
            DispatchQueue::main()->async([] {});
        });
        // As a request on the network would.
        Read outside;
        scheduler.beginOutsideWork();
        std::thread outsideWork([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            outside.clock = clockNow();
            outside.realSeconds = realSecondsSince(realStart);
            scheduler.endOutsideWork();
        });
        ASSERT_TRUE(scheduler.runMainLoopUntil([&] { return timerFired && byWorker->realSeconds >= 0; }, 10));
        outsideWork.join();
        double lastRead = std::max(byWorker->realSeconds.load(), outside.realSeconds.load());
        std::printf("round %d: the reads of brief work were over %.3f s into the clock's grace of %g s\n", round,
            lastRead, SystemScheduler::kVirtualClockGrace);
        if (lastRead >= SystemScheduler::kVirtualClockGrace)
            continue;
        wasBrief = true;
        EXPECT_EQ(byWorker->clock.load(), start);
        EXPECT_EQ(outside.clock.load(), start);
        EXPECT_NEAR(clockNow() - start, 1, 0.01);
    }
    EXPECT_TRUE(wasBrief) << "no round of 150 ms lasted less than the grace in real time";

    // Each read of the clock between two readings of the real one.
    constexpr double kHold = SystemScheduler::kVirtualClockGrace + 0.3;
    auto realBeforeHeld = std::chrono::steady_clock::now();
    double held = clockNow();
    auto realAfterHeld = std::chrono::steady_clock::now();
    scheduler.beginOutsideWork();
    std::this_thread::sleep_for(std::chrono::duration<double>(kHold));
    double leastRealHold = realSecondsSince(realAfterHeld);
    double seenAfterHold = clockNow();
    double mostRealHold = realSecondsSince(realBeforeHeld);
    scheduler.endOutsideWork();
    // Behind the real time held by no more than the grace, and never ahead of it.
    EXPECT_GE(seenAfterHold - held, leastRealHold - SystemScheduler::kVirtualClockGrace - 0.01);
    EXPECT_LE(seenAfterHold - held, mostRealHold + 0.01);
}

TEST_F(VirtualClock, AWorkersWaitWithATimeOutEndsAtItsDeadline)
{
    auto& scheduler = SystemScheduler::shared();
    double start = clockNow();
    platform::Semaphore never(0);
    std::atomic<bool> done { false };
    std::atomic<bool> signalled { true };
    DispatchQueue::global()->async([&] {
        signalled = never.wait(30);
        done = true;
        DispatchQueue::main()->async([] {});
    });
    ASSERT_TRUE(scheduler.runMainLoopUntil([&] { return done.load(); }, 60));
    EXPECT_FALSE(signalled);
    EXPECT_NEAR(clockNow() - start, 30, 0.5);
}

// Runs the main loop until a main timer an hour away fires, on the virtual clock; answers whether
// the work was done by then.
bool isDoneWhenAMainTimerAnHourAwayFires(const std::atomic<bool>& isDone)
{
    double start = platform::Clock::current().monotonicNow();
    bool fired = false;
    bool wasDone = false;
    DispatchQueue::main()->after(3600, [&] {
        fired = true;
        wasDone = isDone;
    });
    EXPECT_TRUE(SystemScheduler::shared().runMainLoopUntil([&] { return fired; }, 7200));
    EXPECT_NEAR(platform::Clock::current().monotonicNow() - start, 3600, 0.5);
    return wasDone;
}

// Work on a worker holds the clock until it ends: a main timer an hour away fires only after the
// work is done. The work blocks where the scheduler cannot see it.
TEST_F(VirtualClock, AWorkersTaskHoldsTheClockUntilItEnds)
{
    std::atomic<bool> isDone { false };
    DispatchQueue::global(DispatchQueue::Priority::Background)->async([&isDone] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        isDone = true;
        DispatchQueue::main()->async([] {});
    });
    EXPECT_TRUE(isDoneWhenAMainTimerAnHourAwayFires(isDone));
}

// Work on a housekeeping thread, which lies outside the scheduler, does not hold it: a main timer an
// hour away fires while the work is still blocked, as a sweep of many folders may be.
TEST_F(VirtualClock, LeapsPastAHousekeepingThread)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> isDone { false };
    // Gives up after a while of real time, so that a clock it held wrongly fails the test rather
    // than hanging it.
    platform::HousekeepingThread thread([&](const std::function<bool()>&) {
        released.wait_for(std::chrono::seconds(30));
        isDone = true;
    });
    EXPECT_FALSE(isDoneWhenAMainTimerAnHourAwayFires(isDone));
    release.set_value();
    thread.stop();
}

// Holds a thread where it stands, as a starved machine does one that has been woken but not yet
// run: the thread is sent a signal whose handler spins until the hold is let go.
class ThreadHold {
public:
    explicit ThreadHold(pthread_t thread)
    {
        s_isHeld = true;
        s_isInHandler = false;
        struct sigaction action {};
        action.sa_handler = [](int) {
            s_isInHandler = true;
            while (s_isHeld)
                sched_yield();
        };
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR2, &action, &m_previous);
        pthread_kill(thread, SIGUSR2);
        while (!s_isInHandler)
            std::this_thread::yield();
    }
    ~ThreadHold() { release(); }
    ThreadHold(const ThreadHold&) = delete;
    ThreadHold& operator=(const ThreadHold&) = delete;
    void release()
    {
        if (!s_isHeld.exchange(false))
            return;
        sigaction(SIGUSR2, &m_previous, nullptr);
    }

private:
    static inline std::atomic<bool> s_isHeld { false };
    static inline std::atomic<bool> s_isInHandler { false };
    struct sigaction m_previous {};
};

// A worker blocked in a wait whose condition has just been met has work to do, however long a
// starved machine keeps it from waking: the clock does not leap past it to a deadline (its own, 30 s
// away here), as if everything were idle. It leaps again once the worker has looked.
TEST_F(VirtualClock, AWaitWokenButNotYetRunHoldsTheClock)
{
    auto& scheduler = SystemScheduler::shared();
    std::atomic<bool> isMet { false };
    std::atomic<int> looks { 0 };
    std::atomic<pthread_t> waiter {};
    std::atomic<bool> wasMet { false };
    std::atomic<bool> done { false };
    // Nothing leaps while the wait is set up.
    scheduler.beginOutsideWork();
    DispatchQueue::global()->async([&] {
        waiter = pthread_self();
        wasMet = SystemScheduler::shared().waitUntil(
            [&] {
                ++looks;
                return isMet.load();
            },
            30);
        done = true;
        DispatchQueue::main()->async([] {});
    });
    // Blocked in its wait, having looked at least twice.
    while (looks < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    double start = clockNow();
    ThreadHold hold(waiter);
    isMet = true;
    scheduler.signalChange();
    scheduler.endOutsideWork();
    // Let go a moment later, while the main thread idles in a wait that would leap to the deadline.
    std::thread release([&hold] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        hold.release();
    });
    bool isDone = scheduler.runMainLoopUntil([&] { return done.load(); }, 60);
    release.join();
    ASSERT_TRUE(isDone);
    EXPECT_TRUE(wasMet);
    EXPECT_LT(clockNow() - start, 5) << "the clock leapt past a wait whose condition was met";
    // Looked at, the wait is over, and idle time is leapt over again.
    double before = clockNow();
    EXPECT_FALSE(scheduler.runMainLoopUntil([] { return false; }, 120));
    EXPECT_NEAR(clockNow() - before, 120, 0.5);
}

// Work on the main thread of `seconds` each, the next one `gap` seconds of the clock after the last
// (slow draws on a loaded machine, a short timer apart), for as long as it lives or until
// `realSeconds` have passed, so that a wait they would hold for ever fails rather than hangs.
class SlowDraws {
public:
    SlowDraws(double seconds, double gap, double realSeconds = 3600)
    {
        m_state->seconds = seconds;
        m_state->gap = gap;
        m_state->until = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(realSeconds));
        schedule(m_state, 0);
    }
    // The last one posted runs and sees that the draws have ended, so no later test meets it.
    ~SlowDraws()
    {
        m_state->isStopping = true;
        SystemScheduler::shared().runMainLoopUntil([state = m_state] { return state->hasStopped; }, 60);
    }
    SlowDraws(const SlowDraws&) = delete;
    SlowDraws& operator=(const SlowDraws&) = delete;

private:
    struct State {
        double seconds { 0 };
        double gap { 0 };
        std::chrono::steady_clock::time_point until;
        bool isStopping { false };
        bool hasStopped { false };
    };
    static void schedule(const std::shared_ptr<State>& state, double delay)
    {
        DispatchQueue::main()->after(delay, [state] {
            if (state->isStopping || std::chrono::steady_clock::now() >= state->until) {
                state->hasStopped = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::duration<double>(state->seconds));
            schedule(state, state->gap);
        });
    }
    std::shared_ptr<State> m_state { std::make_shared<State>() };
};

// Main-thread work that keeps coming due. Short work between short leaps: were the clock to stand
// still for its grace after every leap, it would move only the leaps (50 ms in each 0.45 s) and a
// bound would last many times over in real time. Two draws a short timer apart, or a task that
// posts itself again at once, always have a task due: a loop that looked at its deadline only when
// nothing was due would never end. Each wait ends within its bound (and on the virtual clock the
// grace, which it may fall behind), past it only by the draw it finds running.
struct DueWork {
    const char* name;
    int draws;
    double seconds;
    double gap;
    double bound;
};
constexpr DueWork kDueWork[] = {
    { "a draw of 0.4 s every 50 ms", 1, 0.4, 0.05, 3 },
    { "two draws of 0.4 s, each 50 ms after its last", 2, 0.4, 0.05, 3 },
    { "a task posting itself again at no delay", 1, 0, 0, 1 },
};

// Runs a main loop's wait of the work's bound while the work goes on, and checks that it lasted no
// longer in real time than `nominal` seconds, as far as the machine stretches a plain wait of that
// length just then.
void boundedWaitWhile(const DueWork& work, const char* clock, double nominal)
{
    auto& scheduler = SystemScheduler::shared();
    std::vector<std::unique_ptr<SlowDraws>> draws;
    for (int i = 0; i < work.draws; ++i)
        draws.push_back(std::make_unique<SlowDraws>(work.seconds, work.gap, 4 * work.bound));
    double start = platform::Clock::current().monotonicNow();
    platform::testing::TimedWaitControl control;
    EXPECT_FALSE(scheduler.runMainLoopUntil([] { return false; }, work.bound)) << work.name;
    double real = control.end();
    EXPECT_GE(platform::Clock::current().monotonicNow() - start, work.bound) << work.name;
    std::printf("%s clock, a main loop's %g s bound, %s: %s\n", clock, work.bound, work.name,
        control.describe(real, nominal).c_str());
    EXPECT_TRUE(control.lastedWithin(real, nominal)) << work.name;
}

TEST(RealThreads, AMainLoopsBoundHoldsWhateverIsDue)
{
    mainLoop();
    for (auto& work : kDueWork)
        boundedWaitWhile(work, "real", work.bound + work.seconds);
}

TEST_F(VirtualClock, AMainLoopsBoundHoldsWhateverIsDue)
{
    auto& scheduler = SystemScheduler::shared();
    for (auto& work : kDueWork) {
        // Each on a fresh clock, which has its whole grace to fall behind.
        scheduler.useRealClock();
        scheduler.useVirtualClock();
        boundedWaitWhile(work, "virtual", work.bound + SystemScheduler::kVirtualClockGrace + work.seconds);
    }
}

TEST_F(VirtualClock, EndingThePoolFromAnotherThreadWhileTheMainThreadWaits)
{
    for (auto& wait : kMainThreadWaits)
        endAllFromAnotherThreadDuring(wait, "virtual");
}

TEST_F(VirtualClock, AWorkersTimedWaitEndsInTimeWhileSlowDrawsAndShortTimersAlternate)
{
    auto& scheduler = SystemScheduler::shared();
    constexpr double kDraw = 0.4;
    SlowDraws draws(kDraw, 0.05);
    std::atomic<double> real { -1 };
    std::atomic<double> waited { -1 };
    std::atomic<bool> signalled { true };
    // Past its bound by the grace and the draw it finds running, as a main loop's wait is.
    constexpr double kNominal = 2 + SystemScheduler::kVirtualClockGrace + kDraw;
    platform::testing::TimedWaitControl control;
    DispatchQueue::global()->async([&] {
        double start = clockNow();
        auto realStart = std::chrono::steady_clock::now();
        platform::Semaphore never(0);
        signalled = never.wait(2);
        waited = clockNow() - start;
        real = realSecondsSince(realStart);
    });
    ASSERT_TRUE(scheduler.runMainLoopUntil([&] { return real >= 0; }, 600));
    control.end();
    std::printf(
        "a worker's 2 s timed wait, draws of 0.4 s 50 ms apart: %s\n", control.describe(real.load(), kNominal).c_str());
    EXPECT_FALSE(signalled);
    EXPECT_GE(waited.load(), 2);
    EXPECT_TRUE(control.lastedWithin(real.load(), kNominal));
}

// A thread blocked in a timed wait is idle for the clock until its deadline, and what only it
// could run does not hold the clock: each of these ends on the virtual clock as on the real one.
// A machine that holds the process back past the clock's grace moves the clock with the real one,
// so each span may go past its mark by as much as the machine held a plain timed sleep back
// meanwhile, and a failure says whether the machine or the wait was late.
class VirtualClockWaits : public VirtualClock {
protected:
    // Runs the main loop until `done` or a bound far past every wait here; answers the clock's
    // seconds from `start`.
    static double runUntil(std::atomic<bool>& done, double start)
    {
        EXPECT_TRUE(SystemScheduler::shared().runMainLoopUntil([&] { return done.load(); }, 600));
        return clockNow() - start;
    }
    static void wakeMain() { DispatchQueue::main()->async([] {}); }

    static constexpr double kTolerance = 0.5;
    // Made with the test, before its first read of the clock.
    platform::testing::TimedWaitControl m_control;
};

TEST_F(VirtualClockWaits, TheMainThreadsWaitEndsWhileAMainTimerIsPending)
{
    double start = clockNow();
    std::atomic<bool> timerFired { false };
    DispatchQueue::main()->after(1, [&] { timerFired = true; });
    platform::Semaphore never(0);
    EXPECT_FALSE(never.wait(2));
    EXPECT_TRUE(m_control.movedWithin(clockNow() - start, 2, kTolerance));
    EXPECT_FALSE(timerFired) << "the main thread was blocked";
    EXPECT_TRUE(m_control.movedWithin(runUntil(timerFired, start), 2, kTolerance));
}

TEST_F(VirtualClockWaits, TheMainThreadsSyncOnASerialQueueWhoseTaskWaits)
{
    double start = clockNow();
    std::atomic<bool> timerFired { false };
    DispatchQueue::main()->after(0.5, [&] { timerFired = true; });
    bool signalled = true;
    DispatchQueue::createSerial("waits")->sync([&] {
        platform::Semaphore never(0);
        signalled = never.wait(1);
    });
    EXPECT_FALSE(signalled);
    EXPECT_TRUE(m_control.movedWithin(clockNow() - start, 1, kTolerance));
    EXPECT_TRUE(m_control.movedWithin(runUntil(timerFired, start), 1, kTolerance));
}

TEST_F(VirtualClockWaits, TheOnlyWorkersWaitLetsItsDelayedTaskRunOnTime)
{
    double start = clockNow();
    std::atomic<double> ranAt { -1 };
    std::atomic<bool> done { false };
    DispatchQueue::global()->async([&] {
        DispatchQueue::global()->after(1, [&] { ranAt = clockNow() - start; });
        platform::Semaphore never(0);
        never.wait(5);
        done = true;
        wakeMain();
    });
    EXPECT_TRUE(m_control.movedWithin(runUntil(done, start), 5, kTolerance));
    EXPECT_TRUE(m_control.movedWithin(ranAt.load(), 1, kTolerance));
}

TEST_F(VirtualClockWaits, ATaskReadyWhileEveryWorkerWaitsRunsWhenTheWaitsEnd)
{
    auto& scheduler = SystemScheduler::shared();
    double start = clockNow();
    size_t workers = scheduler.maximumWorkerCount();
    std::atomic<size_t> waiting { 0 };
    std::atomic<size_t> finished { 0 };
    for (size_t i = 0; i < workers; ++i) {
        DispatchQueue::global()->async([&] {
            ++waiting;
            platform::Semaphore never(0);
            never.wait(5);
            ++finished;
            wakeMain();
        });
    }
    std::atomic<bool> done { false };
    std::atomic<double> ranAt { -1 };
    DispatchQueue::global()->async([&] {
        ranAt = clockNow() - start;
        done = true;
        wakeMain();
    });
    EXPECT_GE(runUntil(done, start), 5 - 0.5);
    EXPECT_EQ(scheduler.workerCount(), workers);
    EXPECT_GE(ranAt.load(), 5 - 0.5);
    scheduler.runMainLoopUntil([&] { return finished == workers; }, 600);
    EXPECT_EQ(waiting.load(), workers);
}

} // namespace
