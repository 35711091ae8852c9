#pragma once

#include "platform/net/HTTPClient.h"
#include "platform/runloop/Operation.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace platform {

class DispatchQueue;

// A request run as an asynchronous operation on an OperationQueue: it sends its request when the
// queue starts it (at the transport priority matching its queue priority) and finishes when the
// answer is in. Its callbacks then run on the main queue (or the callback queue): success for an
// answer the operation accepts, failure for a transport error, an unacceptable status or content
// type, and a cancellation (which always ends in failure).
class HTTPRequestOperation : public Operation {
    PLATFORM_OBJECT(HTTPRequestOperation, Operation)
public:
    using Success = std::function<void(HTTPRequestOperation&, const std::string& body)>;
    using Failure = std::function<void(HTTPRequestOperation&, const Error&)>;

    static std::shared_ptr<HTTPRequestOperation> create(HTTPRequest, TaskOrigin = TaskOrigin::current());

    HTTPRequestOperation()
        : m_request(*URL::create(""))
    {
    }

    const HTTPRequest& request() const { return m_request; }
    // The request's user info, for scans of a queue.
    const Value& userInfo() const { return m_request.userInfo(); }

    std::optional<HTTPResponse> response() const;
    // The body, unless it went into the output file.
    std::string responseData() const;
    std::optional<Error> error() const;

    // Streams the answer's body into this file (a new file) instead of keeping it.
    void setOutputFile(std::filesystem::path);

    void setCompletionBlockWithSuccessFailure(Success, Failure); // setCompletionBlockWithSuccess:failure:
    void setCallbackQueue(std::shared_ptr<DispatchQueue>);

    bool isAsynchronous() const override { return true; }
    void start() override;

protected:
    explicit HTTPRequestOperation(HTTPRequest request)
        : m_request(std::move(request))
    {
    }

    void setRequest(HTTPRequest request) { m_request = std::move(request); }
    // For setting up the request before the operation is queued.
    HTTPRequest& mutableRequest() { return m_request; }
    void didCancel() override;

    // Checks a received answer; an error sends the operation down its failure path. The base takes
    // statuses 200 to 299. It runs off the main thread, before the callbacks.
    virtual std::optional<Error> validate(const HTTPResult&);
    // Runs on the callback queue once the answer is judged.
    virtual void deliverSuccess();
    virtual void deliverFailure(const Error&);
    // Prepares the request just before it is sent; an error fails the operation unsent.
    virtual std::optional<Error> prepareRequest(HTTPRequest&) { return std::nullopt; }

    // Checks the answer's content type against a set; "application/octet-stream" when it has none.
    static std::optional<Error> checkContentType(
        const HTTPResult&, const std::set<std::string>& acceptable, const std::string& address);

private:
    void complete(HTTPResult);

    HTTPRequest m_request;
    mutable std::mutex m_resultLock;
    std::optional<HTTPResult> m_result;
    std::optional<Error> m_error;
    std::shared_ptr<HTTPTask> m_task;
    Success m_success;
    Failure m_failure;
    std::shared_ptr<DispatchQueue> m_callbackQueue;
};

} // namespace platform
