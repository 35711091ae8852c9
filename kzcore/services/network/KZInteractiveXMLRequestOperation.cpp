/*
 * Builds a normal-priority HTTP request and reports its outcome through one of two callbacks. The
 * factory checks and stores both. On delivery the base class step runs first, then the matching
 * callback is moved out, the other is cleared, and the moved one is called. Both members are empty
 * by then, so a second delivery calls nothing.
 */
#include "kzcore/services/network/KZInteractiveXMLRequestOperation.h"

#include "platform/base/Exception.h"
#include "platform/base/Log.h"

std::shared_ptr<KZInteractiveXMLRequestOperation>
KZInteractiveXMLRequestOperation::xmlRequestOperationWithURLRequestSuccessFailure(
    platform::HTTPRequest request, XMLSuccess success, XMLFailure failure)
{
    PLATFORM_PARAMETER_ASSERT(success);
    PLATFORM_PARAMETER_ASSERT(failure);
    auto operation = std::make_shared<KZInteractiveXMLRequestOperation>();
    operation->setRequest(std::move(request));
    operation->m_xmlSuccess = std::move(success);
    operation->m_xmlFailure = std::move(failure);
    operation->setQueuePriority(platform::Operation::QueuePriority::Normal);
    return operation;
}

void KZInteractiveXMLRequestOperation::deliverSuccess()
{
    platform::HTTPRequestOperation::deliverSuccess();
    auto success = std::exchange(m_xmlSuccess, nullptr);
    m_xmlFailure = nullptr;
    if (success)
        success(request(), responseData());
}

void KZInteractiveXMLRequestOperation::deliverFailure(const platform::Error& error)
{
    platform::HTTPRequestOperation::deliverFailure(error);
    auto failure = std::exchange(m_xmlFailure, nullptr);
    m_xmlSuccess = nullptr;
    // Logged even when no callback is left to call.
    platform::logFormat("Error downloading remote resource: %@; Error = %@", request(), error);
    if (failure)
        failure(request(), error);
}
