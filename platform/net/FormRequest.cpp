/*
 * Collects post values and file parts one at a time and turns them into a request body only when
 * prepareRequest runs. Without files the values become form fields; with at least one file
 * everything goes into a multipart form, text fields first. The outcome is passed to a weakly held
 * delegate after the base class has handled it.
 */
#include "platform/net/FormRequest.h"

namespace platform {

std::shared_ptr<FormRequest> FormRequest::requestWithURL(URL url)
{
    auto request = std::make_shared<FormRequest>();
    request->setRequest(HTTPRequest(std::move(url)));
    return request;
}

void FormRequest::setRequestMethod(std::string method) { mutableRequest().setMethod(std::move(method)); }

void FormRequest::addRequestHeaderValue(std::string_view header, std::string_view value)
{
    mutableRequest().headers().set(header, value);
}

void FormRequest::setTimeOutSeconds(TimeInterval seconds) { mutableRequest().setTimeoutInterval(seconds); }

void FormRequest::setUserInfo(Value userInfo) { mutableRequest().setUserInfo(std::move(userInfo)); }

void FormRequest::setPostValueForKey(std::string value, std::string key)
{
    // A key set again loses its old value and moves to the end: a=1, b=2, a=3 leaves b=2, a=3.
    std::erase_if(m_postValues, [&](auto& entry) { return entry.first == key; });
    m_postValues.emplace_back(std::move(key), std::move(value));
}

void FormRequest::setFileForKey(std::filesystem::path path, std::string key)
{
    // Stores only the path and key in a closure; the part is added when prepareRequest calls it.
    // Unlike post values, a repeated key adds another part.
    m_fileParts.push_back(
        [path = std::move(path), key = std::move(key)](MultipartFormData& form) { form.addFile(key, path); });
}

void FormRequest::setDataWithFileNameAndContentTypeForKey(
    std::string bytes, std::string fileName, std::string contentType, std::string key)
{
    // Captures copies, so the caller's strings need not outlive this call.
    m_fileParts.push_back([=](MultipartFormData& form) { form.addData(key, bytes, fileName, contentType); });
}

int FormRequest::responseStatusCode() const
{
    auto answer = response();
    // Zero means there is no response, as before an answer.
    return answer ? answer->statusCode : 0;
}

std::optional<Error> FormRequest::prepareRequest(HTTPRequest& request)
{
    if (m_fileParts.empty()) {
        // With neither files nor values the request goes out as it was set up.
        if (!m_postValues.empty())
            request.setFormFields(m_postValues);
        return std::nullopt;
    }
    MultipartFormData form;
    for (auto& [key, value] : m_postValues)
        form.addField(key, value);
    for (auto& addPart : m_fileParts)
        addPart(form);
    std::string description;
    // A form that cannot be applied ends the preparation with an error carrying the reason that
    // applyTo wrote into description.
    if (!form.applyTo(request, &description))
        return URLError::make(URLError::FileDoesNotExist, description, request.url().absoluteString());
    return std::nullopt;
}

void FormRequest::deliverSuccess()
{
    HTTPRequestOperation::deliverSuccess();
    if (auto delegate = m_delegate.lock())
        delegate->requestFinished(*this);
}

void FormRequest::deliverFailure(const Error& error)
{
    HTTPRequestOperation::deliverFailure(error);
    // A delegate that no longer exists is skipped; the request does not keep it alive.
    if (auto delegate = m_delegate.lock())
        delegate->requestFailed(*this);
}

} // namespace platform
