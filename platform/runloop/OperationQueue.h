#pragma once

#include "platform/base/Object.h"
#include "platform/base/Progress.h"
#include "platform/runloop/Operation.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class DispatchQueue;

// Runs operations at most `maxConcurrentOperationCount` at a time, the ready one of highest
// priority first and, among equals, the one added first. Operations run on the default global
// queue; the main operation queue runs them on the main queue, one at a time. An operation is work
// of the activity it was added in (Progress), on its way until it finishes: it starts in that
// activity, whichever operation's end let it start.
class OperationQueue : public Object {
    PLATFORM_OBJECT(OperationQueue, Object)
public:
    static constexpr int kDefaultMaxConcurrentOperationCount = -1;

    static std::shared_ptr<OperationQueue> create(std::string name = {});
    static std::shared_ptr<OperationQueue> mainQueue();

    std::string name() const;
    void setName(std::string);
    int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int);
    bool isSuspended() const;
    void setSuspended(bool);

    void addOperation(const std::shared_ptr<Operation>&, TaskOrigin = TaskOrigin::current());
    void addOperationWithBlock(Task, TaskOrigin = TaskOrigin::current());

    // The operations not yet finished, in the order they were added.
    std::vector<std::shared_ptr<Operation>> operations() const;
    size_t operationCount() const;
    void cancelAllOperations();
    void waitUntilAllOperationsAreFinished();

    OperationQueue() = default;

private:
    friend class Operation;
    void startReadyOperations();
    void operationFinished(Operation*);
    int effectiveWidth() const;

    mutable std::mutex m_lock;
    std::string m_name;
    int m_maxConcurrent { kDefaultMaxConcurrentOperationCount };
    bool m_isSuspended { false };
    bool m_runsOnMain { false };
    std::vector<std::shared_ptr<Operation>> m_operations;
    std::vector<Operation*> m_started;
    // Each operation's work, taken where it was added.
    std::map<const Operation*, Progress::Work> m_work;
};

} // namespace platform
