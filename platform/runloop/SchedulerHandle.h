#pragma once

#include "platform/runloop/Scheduler.h"

#include <mutex>

namespace platform {

// Posts into one scheduler from a thread that may outlive it (a network thread whose transport was
// let go on that thread, say). The scheduler ends its handle first thing as it ends: a post in
// progress finishes before, and a later one is dropped.
class SchedulerHandle {
public:
    explicit SchedulerHandle(Scheduler&);

    // Answers false, and lets the task go, once the scheduler has ended.
    bool post(DispatchQueue&, Task, TimeInterval delay = 0, TaskToken = nullptr,
        TaskOrigin = TaskOrigin::current());
    void schedulerWillEnd();

private:
    std::mutex m_lock;
    Scheduler* m_scheduler;
};

} // namespace platform
