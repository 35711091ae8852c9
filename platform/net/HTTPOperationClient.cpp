/*
 * Builds requests relative to a base address and puts operations on a queue. Plain requests carry
 * parameters in the query or a form body; multipart requests start as a plain one without
 * parameters and get their body from a form.
 */
#include "platform/net/HTTPOperationClient.h"

#include "platform/intl/PercentEncoding.h"

namespace platform {

std::shared_ptr<HTTPOperationClient> HTTPOperationClient::clientWithBaseURL(
    URL baseURL, std::shared_ptr<OperationQueue> queue)
{
    if (!queue)
        queue = OperationQueue::create("HTTP Operation Client Queue");
    return std::make_shared<HTTPOperationClient>(std::move(baseURL), std::move(queue));
}

HTTPOperationClient::HTTPOperationClient(URL baseURL, std::shared_ptr<OperationQueue> queue)
    : m_baseURL(std::move(baseURL))
    , m_queue(std::move(queue))
{
}

std::optional<HTTPRequest> HTTPOperationClient::requestWithMethodPathParameters(
    const std::string& method, std::string_view path, const Parameters& parameters) const
{
    auto url = URL::create(path, m_baseURL);
    if (!url)
        return std::nullopt;
    bool isQuery = method == "GET" || method == "HEAD";
    if (isQuery && !parameters.empty()) {
        std::string query;
        for (auto& [name, value] : parameters)
            query += (query.empty() ? "" : "&") + percentEscapeURIComponent(name) + "="
                + percentEscapeURIComponent(value);
        auto text = url->absoluteString();
        auto hash = text.find('#');
        // A fragment must stay behind the query, so it is cut off and put back last: "/a?x=1#top"
        // with q = "b c" becomes "/a?x=1&q=b%20c#top". Without a fragment, substr up to npos keeps
        // the whole text.
        auto fragment = hash == std::string::npos ? std::string() : text.substr(hash);
        text = text.substr(0, hash);
        text += (url->query() ? "&" : "?") + query + fragment;
        url = URL::create(text);
        if (!url)
            return std::nullopt;
    }
    HTTPRequest request(*url);
    // Defaults go in first, so the content type of a form body replaces a default one.
    for (auto& [name, value] : m_defaultHeaders)
        request.headers().set(name, value);
    if (!isQuery && !parameters.empty())
        request.setFormFields(parameters);
    // Must follow setFormFields, which sets POST; this way a "PUT" stays "PUT".
    request.setMethod(method);
    return request;
}

std::optional<HTTPRequest> HTTPOperationClient::multipartFormRequestWithMethodPathParametersConstructingBodyWithBlock(
    const std::string& method, std::string_view path, const Parameters& parameters,
    const std::function<void(MultipartFormData&)>& constructingBody) const
{
    // Parameters are left out here because they become form fields below; passed on, a GET would
    // also carry them in its query.
    auto request = requestWithMethodPathParameters(method, path);
    if (!request)
        return std::nullopt;
    MultipartFormData form;
    for (auto& [name, value] : parameters)
        form.addField(name, value);
    if (constructingBody)
        constructingBody(form);
    if (!form.applyTo(*request))
        return std::nullopt;
    // The form's method is POST; the caller's stands.
    request->setMethod(method);
    return request;
}

void HTTPOperationClient::enqueueHTTPRequestOperation(const std::shared_ptr<Operation>& operation)
{
    m_queue->addOperation(operation);
}

} // namespace platform
