#pragma once

#include "platform/base/Exception.h"
#include "platform/base/Progress.h"
#include "platform/runloop/Scheduler.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// A queue of tasks in the manner of the platform's dispatch queues: the main queue (the main
// thread), the global queues by priority (run concurrently on the worker pool) and serial queues
// (one task at a time, in order, on the worker pool).
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    enum class Kind { Main, Global, Serial };
    enum class Priority { High = 0, Default = 1, Low = 2, Background = 3 };

    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> global(Priority = Priority::Default);
    static std::shared_ptr<DispatchQueue> createSerial(std::string label, Priority = Priority::Default);

    // The queue whose task runs on this thread; the main queue on the main thread outside any task;
    // nullptr on a thread the platform does not know.
    static DispatchQueue* current();

    // The origin defaults to the caller's place, which a failing main-queue task names in the log.
    void async(Task, TaskOrigin = TaskOrigin::current());
    void after(TimeInterval delay, Task, TaskOrigin = TaskOrigin::current());
    // Runs the task and waits for it. A global queue runs it on the calling thread; asking a serial or
    // the main queue from a task of that same queue would never return and is refused.
    void sync(const Task&);

    Kind kind() const { return m_kind; }
    Priority priority() const { return m_priority; }
    const std::string& label() const { return m_label; }
    bool isCurrent() const { return current() == this; }

    DispatchQueue(Kind, Priority, std::string label);

    // Serial queues keep their waiting tasks here; only the system scheduler touches them.
    struct SerialState {
        struct Waiting {
            Task task;
            TaskToken token;
            TaskOrigin origin;
            // Its activity's work, from its post until it ran (Scheduler::runPosted).
            Progress::Work work;
            bool isTimed { false };
        };
        std::deque<Waiting> tasks;
        bool running { false };
    };
    SerialState& serialState() { return m_serial; }

private:
    Kind m_kind;
    Priority m_priority;
    std::string m_label;
    SerialState m_serial;
};

// Marks the queue whose task runs on this thread for the lifetime of the scope.
class CurrentQueueScope {
public:
    explicit CurrentQueueScope(DispatchQueue*);
    ~CurrentQueueScope();

private:
    DispatchQueue* m_previous;
};

inline void dispatchAsync(
    const std::shared_ptr<DispatchQueue>& queue, Task task, TaskOrigin origin = TaskOrigin::current())
{
    queue->async(std::move(task), origin);
}
inline void dispatchAfter(TimeInterval delay, const std::shared_ptr<DispatchQueue>& queue, Task task,
    TaskOrigin origin = TaskOrigin::current())
{
    queue->after(delay, std::move(task), origin);
}

// A block that runs once per process (singletons and one-time set-up).
using OnceFlag = std::once_flag;
template <typename Function> void dispatchOnce(OnceFlag& flag, Function&& function)
{
    std::call_once(flag, std::forward<Function>(function));
}

bool isMainThread();

} // namespace platform

#define PLATFORM_ASSERT_MAIN_THREAD()                                                                                  \
    PLATFORM_ASSERT(::platform::isMainThread(), "This must be called on the main thread")

// Views and layers belong to the main thread. Debug and test builds stop a change made elsewhere
// where it happens, naming the operation ("-[View setFrame:] must be called on the main thread"),
// before it can reach the shared layout list or the open animation block. A build with tests keeps
// the check whatever its optimisation (NRV_THREAD_CHECKS), so its tests hold in every build type.
#if !defined(NDEBUG) || defined(NRV_THREAD_CHECKS)
#define PLATFORM_ASSERT_MAIN_THREAD_FOR(className, operation)                                                          \
    PLATFORM_ASSERT(::platform::isMainThread(), "-[%@ %@] must be called on the main thread", className, operation)
#else
#define PLATFORM_ASSERT_MAIN_THREAD_FOR(className, operation)                                                          \
    do {                                                                                                               \
    } while (0)
#endif
