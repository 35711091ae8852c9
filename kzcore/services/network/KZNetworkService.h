#pragma once

#include "kzcore/services/KZService.h"
#include "platform/runloop/OperationQueue.h"

#include <memory>

// Owns the one operation queue of the core library's own HTTP traffic. When the services stop it
// abandons the requests that may be abandoned and gives the others a few seconds to finish.
class KZNetworkService : public KZService {
    PLATFORM_OBJECT(KZNetworkService, KZService)
public:
    static constexpr const char* kQueueName = "KZ Network Service Queue";
    // How long the stop step waits for the requests that may not be abandoned, well inside the
    // background time the registry asked for; what is still running then is cancelled.
    static constexpr platform::TimeInterval kStopWaitLimit = 5;

    static std::shared_ptr<KZNetworkService> sharedInstance();
    // Queues the operation on the shared service; the usual entry point.
    static void enqueueOperationOnSharedService(
        const std::shared_ptr<platform::Operation>&); // class-level enqueueOperation:

    KZNetworkService();

    std::string name() const override { return "KZ Network Service"; }
    void serviceWillStop() override;

    // A missing operation fails an assertion.
    void enqueueOperation(const std::shared_ptr<platform::Operation>&); // enqueueOperation:
    const std::shared_ptr<platform::OperationQueue>& queue() const { return m_queue; }

private:
    std::shared_ptr<platform::OperationQueue> m_queue;
};
