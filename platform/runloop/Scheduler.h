#pragma once

#include "platform/base/Clock.h"
#include "platform/base/Progress.h"

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <source_location>

namespace platform {

class DispatchQueue;
class SchedulerHandle;

using Task = std::function<void()>;
// Set to true to drop a posted task that has not run yet.
using TaskToken = std::shared_ptr<std::atomic<bool>>;
inline TaskToken makeTaskToken() { return std::make_shared<std::atomic<bool>>(false); }

// Where a task was posted, named when it fails.
using TaskOrigin = std::source_location;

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
    virtual void post(DispatchQueue& queue, Task, TimeInterval delay, TaskToken = nullptr,
        TaskOrigin = TaskOrigin::current())
        = 0;

    // Runs one task of `queue`. Nothing above a main-queue task catches what it throws, so such an
    // exception still ends the program, as on the phone, but first its name, reason and the task's
    // origin are logged, so that the log says what ended it.
    static void runTask(const DispatchQueue& queue, const Task&, const TaskOrigin&);
    // Runs a posted task as every scheduler runs one, then ends its work: in the activity the task
    // was posted in (its work, taken at the post), following a failure if that did. A worker's task
    // that was not timed moves the activity once it ran, unless it follows a failure; a main-queue
    // task or a timed one (a timer's fire, a delayed step) moves nothing.
    static void runPosted(const DispatchQueue& queue, const Task&, const TaskOrigin&, Progress::Work&, bool isTimed);
    // The work a task posted with `delay` takes in the calling thread's activity: a delayed one is
    // on its way only as a retry after a failure is (Progress::Work::later).
    static Progress::Work workOfPost(TimeInterval delay)
    {
        return delay > 0 ? Progress::Work::later() : Progress::Work::begin();
    }

    virtual bool isMainThread() const = 0;

    // Blocks until `ready` answers true or `timeout` seconds pass, and answers the last `ready`.
    // `ready` is asked again whenever signalChange() is called. The manual scheduler instead runs
    // due tasks and moves virtual time towards the deadline while it waits.
    virtual bool waitUntil(const std::function<bool()>& ready, TimeInterval timeout) = 0;
    virtual void signalChange() = 0;

    // For posts from a thread that may outlive this scheduler; see SchedulerHandle.
    const std::shared_ptr<SchedulerHandle>& handle() const { return m_handle; }

protected:
    Scheduler();

private:
    std::shared_ptr<SchedulerHandle> m_handle;
};

} // namespace platform
