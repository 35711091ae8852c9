#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace platform {

// A thread of its own for housekeeping that nothing waits for (a sweep of what ended processes
// left), at the lowest ordinary priority the system offers for the processor and the disk, so that
// it takes only what the rest of the machine leaves. It runs outside the scheduler: the virtual clock leaps
// past it as past idle time. A thread of the pool would keep the lowered priority for the work it
// runs next, since a process without privileges cannot raise a thread's priority again.
// The thread is the object's, asked to stop and joined by `stop` or the destructor, so it never
// outlives what its owner gave it.
class HousekeepingThread {
public:
    // `work` asks `isStopped` before each step, and ends once it answers true.
    using Work = std::function<void(const std::function<bool()>& isStopped)>;
    explicit HousekeepingThread(Work);
    ~HousekeepingThread();
    HousekeepingThread(const HousekeepingThread&) = delete;
    HousekeepingThread& operator=(const HousekeepingThread&) = delete;

    // Tells the work to stop at its next look and waits for it to end. Safe to call again.
    void stop();

    // The thread's name in the system's lists.
    static constexpr const char* kThreadName = "nrv-housekeeper";

private:
    std::atomic<bool> m_isStopRequested { false };
    std::thread m_thread;
};

} // namespace platform
