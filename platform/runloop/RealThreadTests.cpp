// These run the program's own scheduler with real threads (under the sanitizers in the test build).
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/Semaphore.h"
#include "platform/runloop/SystemScheduler.h"
#include "platform/runloop/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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

// No worker starts before there is work (each test runs in a process of its own); then as many
// start as tasks that wait on each other need.
TEST(RealThreads, WorkersStartAsWorkComes)
{
    auto& scheduler = mainLoop();
    EXPECT_EQ(scheduler.workerCount(), 0u);
    constexpr int kTogether = 4;
    std::atomic<int> running { 0 };
    std::atomic<int> finished { 0 };
    for (int i = 0; i < kTogether; ++i) {
        DispatchQueue::global()->async([&] {
            ++running;
            while (running < kTogether)
                std::this_thread::yield();
            ++finished;
            DispatchQueue::main()->async([] { });
        });
    }
    ASSERT_TRUE(scheduler.runMainLoopUntil([&] { return finished == kTogether; }, 30));
    EXPECT_GE(scheduler.workerCount(), size_t(kTogether));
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

} // namespace
