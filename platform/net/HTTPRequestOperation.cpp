/*
 * Runs one HTTP request as a queued operation. start() sends a copy of the request, or goes
 * straight to complete() when the operation was cancelled or the request could not be prepared.
 * complete() has validate() judge the result, stores result and error under m_resultLock, marks
 * the operation finished and then posts deliverSuccess() or deliverFailure() to the callback
 * queue. The callbacks and their queue have no lock, so they are to be set before the operation is
 * queued.
 */
#include "platform/net/HTTPRequestOperation.h"

#include "platform/base/Format.h"
#include "platform/runloop/DispatchQueue.h"

#include <utility>

namespace platform {

namespace {

    // High and VeryHigh both go out as High, so the transport does not tell them apart; a value
    // outside the listed cases falls back to Normal.
    HTTPRequest::Priority transportPriority(Operation::QueuePriority priority)
    {
        switch (priority) {
        case Operation::QueuePriority::VeryLow:
            return HTTPRequest::Priority::VeryLow;
        case Operation::QueuePriority::Low:
            return HTTPRequest::Priority::Low;
        case Operation::QueuePriority::Normal:
            return HTTPRequest::Priority::Normal;
        case Operation::QueuePriority::High:
        case Operation::QueuePriority::VeryHigh:
            return HTTPRequest::Priority::High;
        }
        return HTTPRequest::Priority::Normal;
    }

} // namespace

std::shared_ptr<HTTPRequestOperation> HTTPRequestOperation::create(HTTPRequest request, TaskOrigin origin)
{
    // The constructor is protected, which std::make_shared could not reach; hence the plain new.
    auto operation = std::shared_ptr<HTTPRequestOperation>(new HTTPRequestOperation(std::move(request)));
    operation->setOrigin(origin);
    return operation;
}

std::optional<HTTPResponse> HTTPRequestOperation::response() const
{
    std::lock_guard lock(m_resultLock);
    return m_result ? m_result->response : std::nullopt;
}

std::string HTTPRequestOperation::responseData() const
{
    std::lock_guard lock(m_resultLock);
    return m_result ? m_result->body : std::string();
}

std::optional<Error> HTTPRequestOperation::error() const
{
    std::lock_guard lock(m_resultLock);
    return m_error;
}

void HTTPRequestOperation::setOutputFile(std::filesystem::path path) { m_request.setBodyDestination(std::move(path)); }

void HTTPRequestOperation::setCompletionBlockWithSuccessFailure(Success success, Failure failure)
{
    m_success = std::move(success);
    m_failure = std::move(failure);
}

void HTTPRequestOperation::setCallbackQueue(std::shared_ptr<DispatchQueue> queue)
{
    m_callbackQueue = std::move(queue);
}

void HTTPRequestOperation::start()
{
    if (isFinished())
        return;
    auto address = m_request.url().absoluteString();
    // Cancelled while waiting: nothing is sent, but complete() still runs so the failure callback
    // hears of it.
    if (isCancelled()) {
        HTTPResult result;
        result.error = URLError::make(URLError::Cancelled, "cancelled", address);
        complete(std::move(result));
        return;
    }
    markExecuting();
    // The priority and whatever prepareRequest() changes in its argument go into a copy, so
    // request() still returns what the caller set up.
    auto request = m_request;
    request.setPriority(transportPriority(queuePriority()));
    if (auto error = prepareRequest(request)) {
        HTTPResult result;
        result.error = std::move(error);
        complete(std::move(result));
        return;
    }
    std::weak_ptr<HTTPRequestOperation> weakThis = weakAs<HTTPRequestOperation>();
    // The answer is judged off the main thread, so an operation can finish while the main thread
    // waits for its queue; the callbacks follow on their own queue.
    auto task = HTTPClient::shared()->send(
        std::move(request),
        [self = sharedAs<HTTPRequestOperation>()](const HTTPResult& result) { self->complete(result); },
        DispatchQueue::global(), origin());
    // A cancel() that came before m_task was stored found no task to stop, so the flag is looked
    // at again once the task is known.
    std::lock_guard lock(m_resultLock);
    m_task = task;
    if (isCancelled())
        HTTPClient::shared()->cancel(task);
}

void HTTPRequestOperation::didCancel()
{
    // Copied under the lock because complete() may clear m_task on another thread.
    std::shared_ptr<HTTPTask> task;
    {
        std::lock_guard lock(m_resultLock);
        task = m_task;
    }
    if (task)
        HTTPClient::shared()->cancel(task);
}

std::optional<Error> HTTPRequestOperation::validate(const HTTPResult& result)
{
    if (result.error)
        return result.error;
    // An answer without a head counts as status 0 and so fails with "got 0".
    int status = result.response ? result.response->statusCode : 0;
    if (status >= 200 && status <= 299)
        return std::nullopt;
    return URLError::make(URLError::BadServerResponse,
        format("Expected status code in (200-299), got %d", status), m_request.url().absoluteString());
}

std::optional<Error> HTTPRequestOperation::checkContentType(
    const HTTPResult& result, const std::set<std::string>& acceptable, const std::string& address)
{
    auto type = result.response ? result.response->mimeType() : std::string();
    if (type.empty())
        type = "application/octet-stream";
    // The type is already lower-cased and without parameters, so the set needs lower-case entries:
    // "application/json; charset=utf-8" is looked up as "application/json".
    if (acceptable.contains(type))
        return std::nullopt;
    return URLError::make(
        URLError::CannotDecodeContentData, format("Unacceptable content type: %s", type), address);
}

void HTTPRequestOperation::complete(HTTPResult result)
{
    // Has to come before the move below, which empties result.
    auto error = validate(result);
    {
        std::lock_guard lock(m_resultLock);
        m_result = std::move(result);
        m_error = error;
        m_task = nullptr;
    }
    auto queue = m_callbackQueue ? m_callbackQueue : DispatchQueue::main();
    // The captured reference keeps the operation alive after finish(), when its queue may already
    // have let go of it, until the callback has run.
    auto self = sharedAs<HTTPRequestOperation>();
    finish();
    queue->async(
        [self, error] {
            if (error)
                self->deliverFailure(*error);
            else
                self->deliverSuccess();
        },
        origin());
}

// The callbacks are let go once called, so blocks that hold their operation do not keep it alive.
void HTTPRequestOperation::deliverSuccess()
{
    auto success = std::exchange(m_success, nullptr);
    m_failure = nullptr;
    if (success)
        success(*this, responseData());
}

void HTTPRequestOperation::deliverFailure(const Error& error)
{
    auto failure = std::exchange(m_failure, nullptr);
    m_success = nullptr;
    if (failure)
        failure(*this, error);
}

} // namespace platform
