#pragma once

#include "platform/base/Progress.h"
#include "platform/net/HTTPTask.h"
#include "platform/net/Transport.h"
#include "platform/runloop/Scheduler.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class DispatchQueue;
class SchedulerHandle;

// Sends requests over the shared Transport and hands each result to its completion on the main
// queue (or a queue the caller names), at a later turn, never inline. A cancelled request completes
// with the "cancelled" transport error; the transport's late answer is dropped. A request is work of
// the activity it was sent in (Progress) until its completion is handed on: an answer ends it as a
// move, a transport error (failed, refused, timed out) as a failure, which its completion follows.
class HTTPClient : public std::enable_shared_from_this<HTTPClient> {
public:
    using Completion = std::function<void(const HTTPResult&)>;
    using TaskFilter = std::function<bool(const HTTPTask&)>;

    static std::shared_ptr<HTTPClient> create();
    static std::shared_ptr<HTTPClient> shared();

    // The place that sends the request is the origin of its completion's task.
    std::shared_ptr<HTTPTask> send(HTTPRequest, Completion, std::shared_ptr<DispatchQueue> completionQueue = nullptr,
        TaskOrigin = TaskOrigin::current());

    void cancel(const std::shared_ptr<HTTPTask>&);
    // Visits every task not yet completed, in the order sent; cancels those the filter picks. The
    // filter sees each task's user info and whether it has finished.
    void cancelTasksMatching(const TaskFilter&);
    void cancelAll();

    // The tasks whose completion has not run yet, in the order sent.
    std::vector<std::shared_ptr<HTTPTask>> tasks() const;

    HTTPClient() = default;

private:
    struct Entry {
        std::shared_ptr<HTTPTask> task;
        std::shared_ptr<Transport> transport;
        Completion completion;
        std::shared_ptr<DispatchQueue> queue;
        TaskOrigin origin;
        // The completion comes from the transport's thread, which may outlive the scheduler.
        std::shared_ptr<SchedulerHandle> scheduler;
        // The request as work of the activity it was sent in, on its way until its completion is
        // handed on: its completion goes on with that activity, and its end is a move of it when an
        // answer came, its failure when none did.
        Progress::Work work;
    };

    void finish(uint64_t identifier, HTTPResult, bool isCancellation);

    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
};

} // namespace platform
