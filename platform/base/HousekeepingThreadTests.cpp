#include "platform/base/HousekeepingThread.h"

#include "platform/base/ProcessThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <linux/ioprio.h>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

using platform::HousekeepingThread;

struct Priority {
    pid_t thread { 0 };
    int nice { 0 };
    int policy { 0 };
    // Nothing where the system does not tell it.
    std::optional<int> ioClass;
    std::optional<int> ioLevel;
};

Priority priorityOfThisThread()
{
    Priority priority;
    priority.thread = ::gettid();
    errno = 0;
    priority.nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(priority.thread));
    sched_param parameters {};
    ::pthread_getschedparam(::pthread_self(), &priority.policy, &parameters);
    long io = ::syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, priority.thread);
    if (io >= 0) {
        priority.ioClass = static_cast<int>(IOPRIO_PRIO_CLASS(io));
        priority.ioLevel = static_cast<int>(IOPRIO_PRIO_DATA(io));
    }
    return priority;
}

bool isHousekeeperListed()
{
    auto names = platform::ProcessThreads::otherThreadNames();
    return std::find(names.begin(), names.end(), HousekeepingThread::kThreadName) != names.end();
}

// The work runs on a thread of its own that takes the lowest ordinary priority for the processor and
// the disk, leaving the starting thread's as it was; the thread is listed by its name while it works.
TEST(HousekeepingThread, WorksAtTheLowestPriorityOnAThreadOfItsOwn)
{
    auto before = priorityOfThisThread();
    Priority seen;
    char name[16] = {};
    {
        HousekeepingThread thread([&](const std::function<bool()>&) {
            seen = priorityOfThisThread();
            ::pthread_getname_np(::pthread_self(), name, sizeof name);
        });
        thread.stop();
    }
    EXPECT_NE(seen.thread, before.thread);
    EXPECT_STREQ(name, HousekeepingThread::kThreadName);
    EXPECT_EQ(seen.nice, 19);
    // The ordinary classes, whose threads are never held off for good.
    EXPECT_EQ(seen.policy, before.policy);
    EXPECT_EQ(seen.ioClass.value_or(IOPRIO_CLASS_BE), IOPRIO_CLASS_BE);
    EXPECT_EQ(seen.ioLevel.value_or(7), 7);
    auto after = priorityOfThisThread();
    EXPECT_EQ(after.nice, before.nice);
    EXPECT_EQ(after.policy, before.policy);
    EXPECT_EQ(after.ioClass, before.ioClass);
}

// `stop` tells the work, which ends at its next look, and returns once the thread has ended; the
// destructor does the same for an owner that never called it, and a second stop changes nothing.
TEST(HousekeepingThread, StopEndsTheWorkAtItsNextLookAndJoinsTheThread)
{
    for (bool isStoppedByOwner : { true, false }) {
        SCOPED_TRACE(isStoppedByOwner ? "stopped" : "destroyed");
        std::promise<void> looked;
        bool hasEnded = false;
        {
            HousekeepingThread thread([&](const std::function<bool()>& isStopped) {
                for (bool isFirst = true; !isStopped(); isFirst = false) {
                    if (isFirst)
                        looked.set_value();
                    std::this_thread::yield();
                }
                hasEnded = true;
            });
            // Stopped while it works, not before it began.
            looked.get_future().wait();
            if (isStoppedByOwner) {
                thread.stop();
                EXPECT_TRUE(hasEnded);
                thread.stop();
            }
        }
        EXPECT_TRUE(hasEnded);
        EXPECT_FALSE(isHousekeeperListed());
    }
}

} // namespace
