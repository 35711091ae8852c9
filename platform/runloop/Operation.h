#pragma once

#include "platform/base/Object.h"
#include "platform/runloop/Scheduler.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class OperationQueue;

// One unit of work for an OperationQueue. A plain operation does its work in main(); an
// asynchronous one overrides start(), returns at once and calls finish() later from any thread.
// A cancelled operation still starts, and finishes at once without its work.
class Operation : public Object {
    PLATFORM_OBJECT(Operation, Object)
public:
    enum class QueuePriority : int { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

    Operation() = default;
    ~Operation() override;

    virtual void start();
    virtual void main() { }
    virtual bool isAsynchronous() const { return false; }

    void cancel();
    bool isCancelled() const { return m_isCancelled.load(); }
    bool isExecuting() const { return m_isExecuting.load(); }
    bool isFinished() const { return m_isFinished.load(); }
    // Ready when every dependency has finished.
    bool isReady() const;

    QueuePriority queuePriority() const { return m_priority.load(); }
    void setQueuePriority(QueuePriority priority) { m_priority.store(priority); }

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // Runs on a global queue once the operation has finished.
    void setCompletionBlock(Task);

    void addDependency(const std::shared_ptr<Operation>&);
    std::vector<std::shared_ptr<Operation>> dependencies() const;

    void waitUntilFinished();

    // Where the operation was made (or first queued, for one made without it): the origin of the
    // tasks that run it, which a failing one names in the log.
    const TaskOrigin& origin() const { return m_origin; }
    void setOrigin(TaskOrigin origin) { m_origin = origin; }
    bool hasOrigin() const { return m_origin.line() != 0; }

protected:
    // Called once, on the thread that cancelled, after the operation is marked cancelled.
    virtual void didCancel() { }
    void markExecuting();
    // Marks the operation finished (once; later calls do nothing) and tells its queue.
    void finish();

private:
    friend class OperationQueue;

    std::atomic<bool> m_isCancelled { false };
    std::atomic<bool> m_isExecuting { false };
    std::atomic<bool> m_isFinished { false };
    std::atomic<QueuePriority> m_priority { QueuePriority::Normal };
    std::string m_name;
    mutable std::mutex m_lock;
    Task m_completion;
    std::vector<std::shared_ptr<Operation>> m_dependencies;
    std::vector<std::weak_ptr<Operation>> m_dependents;
    std::weak_ptr<OperationQueue> m_queue;
    TaskOrigin m_origin { TaskOrigin() };
};

// An operation that runs a block.
class BlockOperation : public Operation {
    PLATFORM_OBJECT(BlockOperation, Operation)
public:
    BlockOperation() = default;
    static std::shared_ptr<BlockOperation> create(Task, TaskOrigin = TaskOrigin::current());
    void main() override;

private:
    Task m_block;
};

} // namespace platform
