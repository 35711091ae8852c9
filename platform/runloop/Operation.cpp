/*
 * Takes an operation from its start to its end: start() runs main() and closes with finish(),
 * which hands on the completion block, tells the queue and lets dependents go on. Readiness is
 * worked out on demand, so cancel() and finish() each ask the queues concerned to look again. The
 * state flags are atomics; m_lock guards the completion block and both dependency lists.
 */
#include "platform/runloop/Operation.h"

#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/OperationQueue.h"

namespace platform {

Operation::~Operation() = default;

void Operation::start()
{
    if (isFinished())
        return;
    // A cancelled operation skips main() but still reaches finish(), or it would keep its slot in
    // the queue.
    if (!isCancelled()) {
        markExecuting();
        main();
    }
    finish();
}

void Operation::cancel()
{
    // The exchange lets one caller through, so didCancel() cannot run twice.
    if (m_isCancelled.exchange(true) || isFinished())
        return;
    didCancel();
    // A cancelled operation no longer waits for its dependencies.
    if (auto queue = m_queue.lock())
        queue->startReadyOperations();
}

bool Operation::isReady() const
{
    if (isCancelled())
        return true;
    std::lock_guard lock(m_lock);
    for (auto& dependency : m_dependencies) {
        if (!dependency->isFinished())
            return false;
    }
    return true;
}

void Operation::setCompletionBlock(Task block)
{
    std::lock_guard lock(m_lock);
    m_completion = std::move(block);
}

void Operation::addDependency(const std::shared_ptr<Operation>& operation)
{
    // An operation waiting for itself would never become ready.
    if (!operation || operation.get() == this)
        return;
    {
        std::lock_guard lock(m_lock);
        m_dependencies.push_back(operation);
    }
    // Taken after the other lock is released, so linking two operations in opposite directions
    // cannot deadlock.
    std::lock_guard lock(operation->m_lock);
    operation->m_dependents.push_back(sharedAs<Operation>());
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const
{
    std::lock_guard lock(m_lock);
    return m_dependencies;
}

void Operation::waitUntilFinished()
{
    Scheduler::current().waitUntil([this] { return isFinished(); }, kWaitForever);
}

void Operation::markExecuting() { m_isExecuting.store(true); }

void Operation::finish()
{
    if (m_isFinished.exchange(true))
        return;
    m_isExecuting.store(false);
    Task completion;
    std::vector<std::weak_ptr<Operation>> dependents;
    {
        // Released before any queue is called: a queue takes this kind of lock in isReady() while
        // holding its own.
        std::lock_guard lock(m_lock);
        completion = std::move(m_completion);
        m_completion = nullptr;
        dependents = m_dependents;
    }
    if (completion)
        DispatchQueue::global()->async(std::move(completion), m_origin);
    if (auto queue = m_queue.lock())
        queue->operationFinished(this);
    // Dependents may sit in other queues, which operationFinished() above does not rescan.
    for (auto& weakDependent : dependents) {
        if (auto dependent = weakDependent.lock()) {
            if (auto queue = dependent->m_queue.lock())
                queue->startReadyOperations();
        }
    }
    Scheduler::current().signalChange();
}

std::shared_ptr<BlockOperation> BlockOperation::create(Task block, TaskOrigin origin)
{
    auto operation = std::make_shared<BlockOperation>();
    operation->setOrigin(origin);
    operation->m_block = std::move(block);
    return operation;
}

void BlockOperation::main()
{
    if (m_block)
        m_block();
}

} // namespace platform
