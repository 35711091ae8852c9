/*
 * Builds a JSON request at normal priority and passes its outcome on: each delivery runs the base
 * class step first, then hands the operation to m_callbacks.
 */
#include "kzcore/services/network/KZInteractiveJSONRequestOperation.h"

std::shared_ptr<KZInteractiveJSONRequestOperation>
KZInteractiveJSONRequestOperation::jsonRequestOperationWithURLRequestSuccessFailure(
    platform::HTTPRequest request, JSONSuccess success, JSONFailure failure)
{
    auto operation = std::make_shared<KZInteractiveJSONRequestOperation>();
    operation->setRequest(std::move(request));
    // Either callback may be null, because m_callbacks tests the one it is about to call.
    operation->m_callbacks = KZJSONRequestCallbacks(std::move(success), std::move(failure));
    operation->setQueuePriority(platform::Operation::QueuePriority::Normal);
    return operation;
}

void KZInteractiveJSONRequestOperation::deliverSuccess()
{
    platform::JSONRequestOperation::deliverSuccess();
    m_callbacks.deliverSuccess(*this);
}

void KZInteractiveJSONRequestOperation::deliverFailure(const platform::TransportError& error)
{
    platform::JSONRequestOperation::deliverFailure(error);
    m_callbacks.deliverFailure(*this, error);
}
