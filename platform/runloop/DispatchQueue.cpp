/*
 * Queues hold no tasks here: posting hands the task and its queue to the current scheduler, which
 * is also what a synchronous call waits on. Which queue a thread is working for is kept in a
 * thread-local pointer, set and restored by a scope object.
 */
#include "platform/runloop/DispatchQueue.h"

#include "platform/base/Check.h"

namespace platform {

namespace {
    thread_local DispatchQueue* t_currentQueue = nullptr;
}

DispatchQueue::DispatchQueue(Kind kind, Priority priority, std::string label)
    : m_kind(kind)
    , m_priority(priority)
    , m_label(std::move(label))
{
}

std::shared_ptr<DispatchQueue> DispatchQueue::main()
{
    // The pointer is never deleted, so the queue stays usable while other statics are destroyed at
    // exit.
    static auto* queue = new std::shared_ptr<DispatchQueue>(
        std::make_shared<DispatchQueue>(Kind::Main, Priority::High, "main-thread"));
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global(Priority priority)
{
    // The priority's numeric value is the index below, so this order must follow the
    // enumeration's.
    static auto* queues = new std::shared_ptr<DispatchQueue>[4] {
        std::make_shared<DispatchQueue>(Kind::Global, Priority::High, "global.high"),
            std::make_shared<DispatchQueue>(Kind::Global, Priority::Default, "global.default"),
            std::make_shared<DispatchQueue>(Kind::Global, Priority::Low, "global.low"),
            std::make_shared<DispatchQueue>(Kind::Global, Priority::Background, "global.background"),
    };
    return queues[static_cast<int>(priority)];
}

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label, Priority priority)
{
    return std::make_shared<DispatchQueue>(Kind::Serial, priority, std::move(label));
}

// Gives null on a thread that is not the main one and has no scope open.
DispatchQueue* DispatchQueue::current()
{
    if (t_currentQueue)
        return t_currentQueue;
    return Scheduler::current().isMainThread() ? main().get() : nullptr;
}

void DispatchQueue::async(Task task, TaskOrigin origin)
{
    Scheduler::current().post(*this, std::move(task), 0, nullptr, origin);
}

void DispatchQueue::after(TimeInterval delay, Task task, TaskOrigin origin)
{
    Scheduler::current().post(*this, std::move(task), delay > 0 ? delay : 0, nullptr, origin);
}

void DispatchQueue::sync(const Task& task)
{
    // A global queue runs the task at once on the calling thread, so exceptions pass straight
    // through.
    if (m_kind == Kind::Global) {
        CurrentQueueScope scope(this);
        task();
        return;
    }
    // Waiting here for a task on the queue that is now running would never end.
    PLATFORM_CHECK(!isCurrent());
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto failure = std::make_shared<std::exception_ptr>();
    Scheduler& scheduler = Scheduler::current();
    // The task can be captured by reference because this call does not return before it has
    // finished.
    scheduler.post(
        *this,
        [&task, done, failure, &scheduler] {
            try {
                task();
            } catch (...) {
                *failure = std::current_exception();
            }
            // Stored after the exception, so that a waiter who sees the flag also sees the
            // failure.
            done->store(true);
            scheduler.signalChange();
        },
        0);
    scheduler.waitUntil([done] { return done->load(); }, kWaitForever);
    if (*failure)
        std::rethrow_exception(*failure);
}

// Scopes nest: each remembers the queue before it and must end in reverse order, on the same
// thread.
CurrentQueueScope::CurrentQueueScope(DispatchQueue* queue)
    : m_previous(t_currentQueue)
{
    t_currentQueue = queue;
}

CurrentQueueScope::~CurrentQueueScope() { t_currentQueue = m_previous; }

// Goes by the queue, not the thread: inside a synchronous call to a global queue this is false
// even on the main thread.
bool isMainThread()
{
    DispatchQueue* queue = DispatchQueue::current();
    return queue && queue->kind() == DispatchQueue::Kind::Main;
}

} // namespace platform
