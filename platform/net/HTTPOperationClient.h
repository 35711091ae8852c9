#pragma once

#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/MultipartFormData.h"
#include "platform/runloop/OperationQueue.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// A client for one service at a base address: it builds requests for paths below the base, with
// parameters percent-encoded as URI components (in the query for GET and HEAD, as a form body for
// POST), adds its default headers, and runs request operations on its operation queue.
class HTTPOperationClient {
public:
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    // `queue` is shared with other clients when given, else the client makes its own.
    static std::shared_ptr<HTTPOperationClient> clientWithBaseURL(URL, std::shared_ptr<OperationQueue> = nullptr);

    HTTPOperationClient(URL baseURL, std::shared_ptr<OperationQueue>);

    const URL& baseURL() const { return m_baseURL; }
    const std::shared_ptr<OperationQueue>& operationQueue() const { return m_queue; }
    void setDefaultHeader(std::string_view header, std::string_view value) { m_defaultHeaders.set(header, value); }

    // Nothing when the path does not make a valid address with the base.
    std::optional<HTTPRequest> requestWithMethodPathParameters(const std::string& method, std::string_view path,
        const Parameters& = {}) const; // requestWithMethod:path:parameters:

    // A "multipart/form-data" request: the parameters as text fields in their order, then the parts
    // that `constructingBody` adds. Nothing when the path does not make a valid address with the
    // base or a file part cannot be read.
    std::optional<HTTPRequest> multipartFormRequestWithMethodPathParametersConstructingBodyWithBlock(
        const std::string& method, std::string_view path, const Parameters&,
        const std::function<void(MultipartFormData&)>& constructingBody)
        const; // multipartFormRequestWithMethod:path:parameters:constructingBodyWithBlock:

    void enqueueHTTPRequestOperation(const std::shared_ptr<Operation>&);

private:
    URL m_baseURL;
    std::shared_ptr<OperationQueue> m_queue;
    HTTPHeaders m_defaultHeaders;
};

} // namespace platform
