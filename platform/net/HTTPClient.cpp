/*
 * Sends requests through the shared transport and sees that each task finishes once, by an answer,
 * a failure or a cancellation. An entry made by send holds what finish needs later: the
 * completion, its queue, the origin and the sender's scheduler. Both the transport's callback and
 * cancel end in finish, which posts the completion instead of calling it directly. The lock guards
 * the list of entries and is released before the transport or a completion is called.
 */
#include "platform/net/HTTPClient.h"

#include "platform/base/SingletonRegistry.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/SchedulerHandle.h"

#include <atomic>

namespace platform {

namespace {

    uint64_t nextIdentifier()
    {
        // One counter serves all clients, so two of them sharing a transport do not reuse each
        // other's identifiers. The first one given is 1.
        static std::atomic<uint64_t> counter { 0 };
        return ++counter;
    }

} // namespace

std::shared_ptr<HTTPClient> HTTPClient::create() { return std::make_shared<HTTPClient>(); }

std::shared_ptr<HTTPClient> HTTPClient::shared()
{
    return singletonMadeOnce<HTTPClient>([] { return create(); });
}

std::shared_ptr<HTTPTask> HTTPClient::send(
    HTTPRequest request, Completion completion, std::shared_ptr<DispatchQueue> completionQueue, TaskOrigin origin)
{
    auto task = std::make_shared<HTTPTask>(nextIdentifier(), std::move(request));
    auto transport = Transport::shared();
    auto work = Progress::Work::begin();
    {
        std::lock_guard lock(m_lock);
        // Stored before the transport starts, because a transport may answer inside start, and
        // finish drops a result it finds no entry for. The entry also keeps the transport, so
        // cancel reaches the one that started the task even if the shared one has changed since.
        m_entries.push_back({ task, transport, std::move(completion),
            completionQueue ? completionQueue : DispatchQueue::main(), origin, Scheduler::current().handle(),
            std::move(work) });
    }
    std::weak_ptr<HTTPClient> weakThis = weak_from_this();
    auto identifier = task->identifier();
    transport->start(identifier, task->request(), [weakThis, identifier](HTTPResult result) {
        // A pending request does not keep the client alive; an answer that arrives after the
        // client is gone is dropped.
        if (auto client = weakThis.lock())
            client->finish(identifier, std::move(result), false);
    });
    return task;
}

void HTTPClient::finish(uint64_t identifier, HTTPResult result, bool isCancellation)
{
    std::shared_ptr<HTTPTask> task;
    Completion completion;
    std::shared_ptr<DispatchQueue> queue;
    TaskOrigin origin;
    std::shared_ptr<SchedulerHandle> scheduler;
    Progress::Work work;
    {
        std::lock_guard lock(m_lock);
        auto entry = std::find_if(
            m_entries.begin(), m_entries.end(), [&](auto& entry) { return entry.task->identifier() == identifier; });
        // The first caller wins. When an answer and a cancellation meet, the later one returns
        // here and the completion runs only once.
        if (entry == m_entries.end() || entry->task->isFinished())
            return;
        entry->task->m_isFinished = true;
        if (isCancellation)
            entry->task->m_isCancelled = true;
        task = entry->task;
        // Only the contents are moved out. The entry stays until the posted block runs, so tasks()
        // can still list a finished task.
        completion = std::move(entry->completion);
        queue = entry->queue;
        origin = entry->origin;
        scheduler = entry->scheduler;
        work = std::move(entry->work);
    }
    std::weak_ptr<HTTPClient> weakThis = weak_from_this();
    // The request's work ends once its completion has taken over: nothing of the activity is seen
    // to have ended in between. A completion without an answer follows the failure or the
    // cancellation, and is no move of the activity.
    bool isAnswered = !result.error;
    bool hasFailed = result.error && !isCancellation && result.error->code != URLError::Cancelled;
    {
        Progress::Scope posted(work.activity(), !isAnswered);
        scheduler->post(
            *queue,
            [weakThis, task, completion = std::move(completion), result = std::move(result)] {
                if (auto client = weakThis.lock()) {
                    // The entry is removed before the completion runs, so tasks() no longer lists
                    // this task there. The lock ends with this block, leaving the completion free
                    // to send again. It runs even when the client is gone.
                    std::lock_guard lock(client->m_lock);
                    std::erase_if(client->m_entries, [&](auto& entry) { return entry.task == task; });
                }
                if (completion)
                    completion(result);
            },
            0, nullptr, origin);
    }
    // A cancelled request is reported as neither succeeded nor failed.
    if (isAnswered)
        work.succeeded();
    else if (hasFailed)
        work.failed();
}

void HTTPClient::cancel(const std::shared_ptr<HTTPTask>& task)
{
    if (!task || task->isFinished())
        return;
    std::shared_ptr<Transport> transport;
    {
        std::lock_guard lock(m_lock);
        for (auto& entry : m_entries) {
            if (entry.task == task)
                transport = entry.transport;
        }
    }
    // No entry means the task belongs to another client or has already been removed.
    if (!transport)
        return;
    // The transport is told first, then the client makes the "cancelled" result itself, without
    // waiting for the transport to report one.
    transport->cancel(task->identifier());
    HTTPResult result;
    result.error = URLError::make(URLError::Cancelled, "cancelled", task->request().url().absoluteString());
    finish(task->identifier(), std::move(result), true);
}

void HTTPClient::cancelTasksMatching(const TaskFilter& filter)
{
    // Iterates over a copy, so the filter runs without the lock and cancel can take it for each
    // task.
    for (auto& task : tasks()) {
        if (filter(*task))
            cancel(task);
    }
}

void HTTPClient::cancelAll()
{
    cancelTasksMatching([](const HTTPTask&) { return true; });
}

std::vector<std::shared_ptr<HTTPTask>> HTTPClient::tasks() const
{
    std::lock_guard lock(m_lock);
    std::vector<std::shared_ptr<HTTPTask>> list;
    for (auto& entry : m_entries)
        list.push_back(entry.task);
    return list;
}

} // namespace platform
