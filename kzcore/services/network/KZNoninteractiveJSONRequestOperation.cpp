/*
 * Builds a low-priority JSON request that carries its own success and failure callbacks. When the
 * request ends, the base class delivery runs first and then the matching stored callback, which
 * receives the operation itself.
 */
#include "kzcore/services/network/KZNoninteractiveJSONRequestOperation.h"

std::shared_ptr<KZNoninteractiveJSONRequestOperation>
KZNoninteractiveJSONRequestOperation::jsonRequestOperationWithURLRequestSuccessFailure(
    platform::HTTPRequest request, JSONSuccess success, JSONFailure failure)
{
    auto operation = std::make_shared<KZNoninteractiveJSONRequestOperation>();
    operation->setRequest(std::move(request));
    // The callbacks are stored before the operation is handed out, so a caller cannot queue it
    // without them.
    operation->m_callbacks = KZJSONRequestCallbacks(std::move(success), std::move(failure));
    operation->setQueuePriority(platform::Operation::QueuePriority::Low);
    return operation;
}

void KZNoninteractiveJSONRequestOperation::deliverSuccess()
{
    platform::JSONRequestOperation::deliverSuccess();
    m_callbacks.deliverSuccess(*this);
}

void KZNoninteractiveJSONRequestOperation::deliverFailure(const platform::TransportError& error)
{
    platform::JSONRequestOperation::deliverFailure(error);
    m_callbacks.deliverFailure(*this, error);
}
