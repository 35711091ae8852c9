#include "platform/base/HousekeepingThread.h"

#include "platform/base/ProcessThreads.h"

#include <linux/ioprio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

    // The highest nice value: the least share of the processor among threads that use it.
    constexpr int kLowestNice = 19;
    // The last of the best-effort levels of the disk's queue.
    constexpr int kLowestBestEffort = 7;

    // Each step is taken where the system allows it (a container may refuse one), and applies to the
    // calling thread alone: on Linux a thread's nice value and I/O priority are its own. The lowest
    // of the ordinary classes, not the idle ones: a thread of the idle class is held off for seconds
    // whenever anything else wants the processor or the disk, also while it holds what the run
    // needs at once (the allocator's one arena, the file system's journal), and the run's end,
    // which waits for its next look, would wait as long.
    void takeTheLowestPriority()
    {
        auto thread = static_cast<id_t>(::gettid());
        ::setpriority(PRIO_PROCESS, thread, kLowestNice);
        ::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, thread, IOPRIO_PRIO_VALUE(IOPRIO_CLASS_BE, kLowestBestEffort));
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
