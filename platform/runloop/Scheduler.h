#pragma once

#include "platform/base/Clock.h"

#include <atomic>
#include <functional>
#include <limits>
#include <memory>

namespace platform {

class DispatchQueue;

using Task = std::function<void()>;
// Set to true to drop a posted task that has not run yet.
using TaskToken = std::shared_ptr<std::atomic<bool>>;
inline TaskToken makeTaskToken() { return std::make_shared<std::atomic<bool>>(false); }

inline constexpr TimeInterval kWaitForever = std::numeric_limits<TimeInterval>::infinity();

// The one machine behind every asynchronous primitive. The program runs the SystemScheduler (a
// main thread that sleeps to its next due task, a worker pool for global and serial queues); tests
// install a ManualScheduler through TestEnvironment, where virtual time moves only when told.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    static Scheduler& current();
    // Installs a scheduler; nullptr puts the system scheduler back.
    static void setCurrent(Scheduler*);

    // Runs `task` on `queue` after `delay` seconds of the clock's monotonic time (0: at the next turn).
    virtual void post(DispatchQueue& queue, Task, TimeInterval delay, TaskToken = nullptr) = 0;

    virtual bool isMainThread() const = 0;

    // Blocks until `ready` answers true or `timeout` seconds pass, and answers the last `ready`.
    // `ready` is asked again whenever signalChange() is called. The manual scheduler instead runs
    // due tasks and moves virtual time towards the deadline while it waits.
    virtual bool waitUntil(const std::function<bool()>& ready, TimeInterval timeout) = 0;
    virtual void signalChange() = 0;
};

} // namespace platform
