/*
 * Builds request operations that accept only answers of a known set of content types and hand the
 * raw bytes to a callback. Both public factories go through make, which fills in the origin, the
 * request, the type set and the two callbacks. Validation adds the content-type check to the base
 * class's own, and each delivery method runs its callback after the base class has done its part.
 */
#include "platform/net/DataRequestOperation.h"

namespace platform {

const std::set<std::string>& DataRequestOperation::xmlContentTypes()
{
    static const std::set<std::string> types { "application/xml", "text/xml" };
    return types;
}

const std::set<std::string>& DataRequestOperation::imageContentTypes()
{
    static const std::set<std::string> types { "image/png", "image/jpeg", "image/jpg", "image/pjpeg", "image/gif",
        "image/tiff", "image/bmp", "image/x-icon", "image/x-xbitmap", "image/x-win-bitmap" };
    return types;
}

std::shared_ptr<DataRequestOperation> DataRequestOperation::make(
    HTTPRequest request, const std::set<std::string>& types, DataSuccess success, DataFailure failure,
    TaskOrigin origin)
{
    auto operation = std::make_shared<DataRequestOperation>();
    operation->setOrigin(origin);
    operation->setRequest(std::move(request));
    // Only a pointer is kept, so the set must outlive the operation. The sets passed here are
    // function-local statics, which last until the program ends.
    operation->m_contentTypes = &types;
    operation->m_dataSuccess = std::move(success);
    operation->m_dataFailure = std::move(failure);
    return operation;
}

std::shared_ptr<DataRequestOperation> DataRequestOperation::xmlRequestOperationWithRequestSuccessFailure(
    HTTPRequest request, DataSuccess success, DataFailure failure, TaskOrigin origin)
{
    return make(std::move(request), xmlContentTypes(), std::move(success), std::move(failure), origin);
}

std::shared_ptr<DataRequestOperation> DataRequestOperation::imageRequestOperationWithRequestSuccessFailure(
    HTTPRequest request, DataSuccess success, DataFailure failure, TaskOrigin origin)
{
    auto operation = make(std::move(request), imageContentTypes(), std::move(success), std::move(failure), origin);
    // Pictures wait behind the requests a screen waits on.
    operation->setQueuePriority(QueuePriority::Low);
    return operation;
}

std::optional<Error> DataRequestOperation::validate(const HTTPResult& result)
{
    // An error from the base check wins; the content type is looked at only when there is none.
    if (auto error = HTTPRequestOperation::validate(result))
        return error;
    // Null when the operation was not built through make; then any content type passes.
    if (m_contentTypes)
        return checkContentType(result, *m_contentTypes, request().url().absoluteString());
    return std::nullopt;
}

void DataRequestOperation::deliverSuccess()
{
    HTTPRequestOperation::deliverSuccess();
    // Both callbacks leave the members before the call, so whatever they captured is not held by a
    // finished operation, and a second delivery would find nothing to call.
    auto success = std::exchange(m_dataSuccess, nullptr);
    m_dataFailure = nullptr;
    if (success)
        success(request(), *response(), responseData());
}

void DataRequestOperation::deliverFailure(const Error& error)
{
    HTTPRequestOperation::deliverFailure(error);
    auto failure = std::exchange(m_dataFailure, nullptr);
    m_dataSuccess = nullptr;
    if (failure)
        failure(request(), response(), error);
}

} // namespace platform
