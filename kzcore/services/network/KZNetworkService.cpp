/*
 * Runs the shared queue of HTTP operations and winds it down when the services stop. Callers
 * normally enqueue through the static function, which forwards to the shared instance. Stopping
 * keeps a fixed order: cancel what may be abandoned, wait for the queue to empty, cancel what is
 * left at the limit, then run the base class step.
 */
#include "kzcore/services/network/KZNetworkService.h"

#include "kzcore/services/network/KZNetworkOperation.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/net/JSONRequestOperation.h"
#include "platform/runloop/Scheduler.h"

std::shared_ptr<KZNetworkService> KZNetworkService::sharedInstance()
{
    return registeredSharedInstance<KZNetworkService>();
}

void KZNetworkService::enqueueOperationOnSharedService(const std::shared_ptr<platform::Operation>& operation)
{
    sharedInstance()->enqueueOperation(operation);
}

KZNetworkService::KZNetworkService()
    : m_queue(platform::OperationQueue::create(kQueueName))
{
    m_queue->setMaxConcurrentOperationCount(platform::OperationQueue::kDefaultMaxConcurrentOperationCount);
    // Our servers send JSON documents under these types too.
    platform::JSONRequestOperation::addAcceptableContentTypes({ "text/plain", "application/x-javascript" });
}

void KZNetworkService::enqueueOperation(const std::shared_ptr<platform::Operation>& operation)
{
    PLATFORM_ASSERT(operation, "Operation may not be nil.");
    m_queue->addOperation(operation);
}

void KZNetworkService::serviceWillStop()
{
    for (auto& operation : m_queue->operations()) {
        // An operation that is no KZNetworkOperation gives null here, so it is waited for like the
        // ones that may not be abandoned.
        auto* networkOperation = dynamic_cast<KZNetworkOperation*>(operation.get());
        if (networkOperation && networkOperation->autoCancelOnServiceStop())
            operation->cancel();
    }
    platform::log("Sending outstanding network calls...");
    // Nothing here needs the main queue to finish, so waiting on it cannot hold up a request.
    auto queue = m_queue;
    // False means that kStopWaitLimit passed with operations still in the queue.
    bool isDrained
        = platform::Scheduler::current().waitUntil([queue] { return queue->operationCount() == 0; }, kStopWaitLimit);
    if (isDrained)
        platform::log("All outstanding network calls complete.");
    else {
        // Logged before the cancelling, so the count is of what was still outstanding.
        platform::logFormat("Cancelling %lu network calls still outstanding after %.0f seconds.",
            queue->operationCount(), kStopWaitLimit);
        queue->cancelAllOperations();
    }
    KZService::serviceWillStop();
}
