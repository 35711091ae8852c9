/*
 * Keeps operations in the order they were added and hands the ready ones to a dispatch queue as
 * slots come free. Adding, cancelling, finishing, resuming and changing the width all lead to
 * startReadyOperations(), the one place where an operation is chosen. m_lock guards the list, the
 * started marks and the work records; operations are posted and cancelled outside it, because they
 * call back into the queue. An operation stays listed while it runs and leaves through
 * operationFinished(), which also frees its slot.
 */
#include "platform/runloop/OperationQueue.h"

#include "platform/base/SingletonRegistry.h"
#include "platform/runloop/DispatchQueue.h"

#include <algorithm>

namespace platform {

namespace {
    // What the queue allows when no width is set.
    constexpr int kSystemWidth = 8;
}

std::shared_ptr<OperationQueue> OperationQueue::create(std::string name)
{
    auto queue = std::make_shared<OperationQueue>();
    queue->m_name = std::move(name);
    return queue;
}

std::shared_ptr<OperationQueue> OperationQueue::mainQueue()
{
    return singletonMadeOnce<OperationQueue>([] {
        auto queue = create("main");
        queue->m_runsOnMain = true;
        queue->m_maxConcurrent = 1;
        return queue;
    });
}

std::string OperationQueue::name() const
{
    std::lock_guard lock(m_lock);
    return m_name;
}

void OperationQueue::setName(std::string name)
{
    std::lock_guard lock(m_lock);
    m_name = std::move(name);
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(m_lock);
    return m_maxConcurrent;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    {
        std::lock_guard lock(m_lock);
        // The main queue stays at one whatever is asked for.
        m_maxConcurrent = m_runsOnMain ? 1 : count;
    }
    // A wider queue may have room at once. A narrower one interrupts nothing: with five started
    // and a width of 2, free is -3 and no more start until enough have finished.
    startReadyOperations();
}

bool OperationQueue::isSuspended() const
{
    std::lock_guard lock(m_lock);
    return m_isSuspended;
}

void OperationQueue::setSuspended(bool suspended)
{
    {
        std::lock_guard lock(m_lock);
        m_isSuspended = suspended;
    }
    // Resuming needs this scan, as operations added meanwhile were left unstarted. When
    // suspending, it returns early, and operations already started go on.
    startReadyOperations();
}

// Call with m_lock held, as it reads m_maxConcurrent without locking. A width of -1 gives 8, 0
// gives 1 and 3 gives 3.
int OperationQueue::effectiveWidth() const { return m_maxConcurrent < 0 ? kSystemWidth : std::max(m_maxConcurrent, 1); }

void OperationQueue::addOperation(const std::shared_ptr<Operation>& operation, TaskOrigin origin)
{
    if (!operation)
        return;
    // Taken before the lock and, for an operation refused, let go after it.
    auto work = Progress::Work::begin();
    {
        std::lock_guard lock(m_lock);
        // A finished operation would never report its end again and so would stay in the list for
        // good. One that still belongs to a living queue is refused too.
        if (operation->isFinished() || !operation->m_queue.expired())
            return;
        if (!operation->hasOrigin())
            operation->setOrigin(origin);
        operation->m_queue = sharedAs<OperationQueue>();
        m_operations.push_back(operation);
        m_work[operation.get()] = std::move(work);
    }
    startReadyOperations();
}

void OperationQueue::addOperationWithBlock(Task block, TaskOrigin origin)
{
    addOperation(BlockOperation::create(std::move(block), origin), origin);
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const
{
    std::lock_guard lock(m_lock);
    return m_operations;
}

size_t OperationQueue::operationCount() const
{
    std::lock_guard lock(m_lock);
    return m_operations.size();
}

void OperationQueue::cancelAllOperations()
{
    // Walks a copy, since cancel() comes back to startReadyOperations(), which takes m_lock.
    for (auto& operation : operations())
        operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    Scheduler::current().waitUntil([this] { return operationCount() == 0; }, kWaitForever);
}

void OperationQueue::startReadyOperations()
{
    // Each with the activity it was added in and whether that followed a failure.
    struct Start {
        std::shared_ptr<Operation> operation;
        Progress::ActivityId activity;
        bool followsFailure;
    };
    std::vector<Start> toStart;
    {
        std::lock_guard lock(m_lock);
        if (m_isSuspended)
            return;
        // Counts operations posted but not yet running as well, so a slot is taken from the moment
        // of choice.
        int free = effectiveWidth() - static_cast<int>(m_started.size());
        while (free > 0) {
            std::shared_ptr<Operation> best;
            for (auto& operation : m_operations) {
                if (std::find(m_started.begin(), m_started.end(), operation.get()) != m_started.end())
                    continue;
                if (!operation->isReady())
                    continue;
                // The strict comparison keeps the earlier of two equals: priorities 0, 4, 4 in
                // order of adding start as second, third, first.
                if (!best || operation->queuePriority() > best->queuePriority())
                    best = operation;
            }
            if (!best)
                break;
            // Marked before the lock is released, so a scan on another thread cannot start it
            // twice.
            m_started.push_back(best.get());
            auto& work = m_work[best.get()];
            toStart.push_back({ best, work.activity(), work.followsFailure() });
            --free;
        }
    }
    auto queue = m_runsOnMain ? DispatchQueue::main() : DispatchQueue::global();
    // Started in its own activity, not in that of the thread that let it start.
    for (auto& start : toStart) {
        Progress::Scope scope(start.activity, start.followsFailure);
        // The task holds its own reference, so the operation lives until start() returns.
        queue->async([operation = start.operation] { operation->start(); }, start.operation->origin());
    }
}

void OperationQueue::operationFinished(Operation* operation)
{
    // Declared outside the locked block so that, if this is the last reference, the operation is
    // destroyed after m_lock is released.
    std::shared_ptr<Operation> keepAlive;
    // Its work ends once the operations its end lets start have taken theirs on.
    Progress::Work work;
    {
        std::lock_guard lock(m_lock);
        auto it = std::find_if(m_operations.begin(), m_operations.end(), [&](auto& o) { return o.get() == operation; });
        if (it != m_operations.end()) {
            keepAlive = *it;
            m_operations.erase(it);
        }
        std::erase(m_started, operation);
        if (auto found = m_work.find(operation); found != m_work.end()) {
            work = std::move(found->second);
            m_work.erase(found);
        }
    }
    startReadyOperations();
}

} // namespace platform
