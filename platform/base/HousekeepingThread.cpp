#include "platform/base/HousekeepingThread.h"

#include "platform/base/ProcessThreads.h"

#include <linux/ioprio.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

    // The highest nice value: the least share of the processor among threads that use it.
    constexpr int kLowestNice = 19;

    // Each step is taken where the system allows it (a container may refuse one), and applies to the
    // calling thread alone: on Linux a thread's nice value and I/O priority are its own.
    void takeTheLowestPriority()
    {
        auto thread = static_cast<id_t>(::gettid());
        ::setpriority(PRIO_PROCESS, thread, kLowestNice);
        // Runs only when nothing else wants the processor, whatever the nice values of the rest.
        sched_param parameters {};
        ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &parameters);
        // Its reads and writes reach the disk only when nothing else has asked for it for a while.
        ::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, thread, IOPRIO_PRIO_VALUE(IOPRIO_CLASS_IDLE, 0));
    }

} // namespace

HousekeepingThread::HousekeepingThread(Work work)
    : m_thread([this, work = std::move(work)] {
        ProcessThreads::nameCurrentThread(kThreadName);
        takeTheLowestPriority();
        work([this] { return m_isStopRequested.load(); });
    })
{
}

HousekeepingThread::~HousekeepingThread() { stop(); }

void HousekeepingThread::stop()
{
    m_isStopRequested.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace platform
