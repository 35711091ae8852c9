#pragma once

#include "platform/runloop/Scheduler.h"

#include <mutex>

namespace platform {

// A counting semaphore. A wait with a time-out answers false when the time ran out; in tests the
// wait runs queued work and moves virtual time instead of blocking.
class Semaphore {
public:
    explicit Semaphore(long value = 0);

    void signal();
    bool wait(TimeInterval timeout = kWaitForever);

private:
    std::mutex m_lock;
    long m_value;
};

} // namespace platform
