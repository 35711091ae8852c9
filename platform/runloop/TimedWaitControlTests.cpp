#include "platform/testing/TimedWaitControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::testing::TimedWaitControl;

namespace {

void holdToProcessor(int processor)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set);
}

} // namespace

// A clock that kept to its span passes; one that fell short, or went far past it on an idle
// thread, fails and says which.
TEST(TimedWaitControl, MovedWithinTellsAShortClockFromALateWait)
{
    TimedWaitControl control;
    control.end();
    struct Case {
        double moved;
        bool passes;
        const char* says;
    };
    const Case cases[] = {
        { 2, true, "the clock moved 2.000 s for 2.000 +- 0.500 s" },
        { 1.2, false, "the clock fell short" },
        { 1000, false, "the wait was late, by" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.moved);
        auto result = control.movedWithin(c.moved, 2, 0.5);
        EXPECT_EQ(static_cast<bool>(result), c.passes) << result.message();
        EXPECT_NE(std::string(result.message()).find(c.says), std::string::npos) << result.message();
    }
}

// The thread that waits, at the lowest priority on a processor beside busy threads, is kept off it
// far longer than the control's sleeps wake late: a clock that moved past its bound by less than
// that was held back by the machine, not by the wait.
TEST(TimedWaitControl, MovedWithinSaysTheMachineWasLateWhenItKeptTheWaitingThreadOffTheProcessors)
{
    int processor = ::sched_getcpu();
    ASSERT_GE(processor, 0);
    std::atomic<bool> isDone { false };
    std::optional<TimedWaitControl> control;
    std::thread waiter([&] {
        holdToProcessor(processor);
        // Its sleepers and the busy threads, made here, run on that one processor at the ordinary
        // priority.
        control.emplace();
        std::vector<std::thread> busy;
        for (int count = 0; count < 2; ++count) {
            busy.emplace_back([&] {
                while (!isDone)
                    ;
            });
        }
        ::setpriority(PRIO_PROCESS, ::gettid(), 19);
        // Busy without a look at the control, whose lock a sleeper would wait for behind a thread
        // that the processor's busy threads keep off it.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < until)
            ;
        control->end();
        isDone = true;
        for (auto& thread : busy)
            thread.join();
    });
    waiter.join();

    double held = control->waiterHeld();
    double late = control->lateness();
    if (held < 0)
        GTEST_SKIP() << "the kernel does not tell how long a thread waited for a processor";
    ASSERT_GT(held, 2 * late) << "the machine held the control's sleeps back as far as the waiting thread";
    // Past the bound by less than the waiting thread was held.
    double overrun = (late + held) / 2;
    auto result = control->movedWithin(1 + 0.1 + overrun, 1, 0.1);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("the machine was late"), std::string::npos) << result.message();
}
