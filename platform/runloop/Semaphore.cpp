/*
 * Keeps a count under its own lock and leaves the blocking to the current scheduler, which
 * signal() tells to ask again.
 */
#include "platform/runloop/Semaphore.h"

namespace platform {

Semaphore::Semaphore(long value)
    : m_value(value)
{
}

void Semaphore::signal()
{
    {
        std::lock_guard lock(m_lock);
        ++m_value;
    }
    Scheduler::current().signalChange();
}

bool Semaphore::wait(TimeInterval timeout)
{
    return Scheduler::current().waitUntil(
        [this] {
            // One lock covers test and decrement: at 1, only one of two waiters gets true.
            std::lock_guard lock(m_lock);
            if (m_value <= 0)
                return false;
            --m_value;
            return true;
        },
        timeout);
}

} // namespace platform
