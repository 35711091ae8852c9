#include "platform/runloop/SchedulerHandle.h"

namespace platform {

SchedulerHandle::SchedulerHandle(Scheduler& scheduler)
    : m_scheduler(&scheduler)
{
}

bool SchedulerHandle::post(DispatchQueue& queue, Task task, TimeInterval delay, TaskToken token, TaskOrigin origin)
{
    {
        std::lock_guard lock(m_lock);
        if (m_scheduler) {
            m_scheduler->post(queue, std::move(task), delay, std::move(token), origin);
            return true;
        }
    }
    // What the task holds goes outside the lock; it may let go of anything.
    task = nullptr;
    return false;
}

void SchedulerHandle::schedulerWillEnd()
{
    std::lock_guard lock(m_lock);
    m_scheduler = nullptr;
}

} // namespace platform
