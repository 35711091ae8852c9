#pragma once

#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/MultipartFormData.h"

#include <memory>

namespace platform {

class FormRequest;

// Told when a form request ends. Every answer, whatever its status, ends in requestFinished;
// transport errors, unreadable files and cancellation end in requestFailed.
class FormRequestDelegate {
public:
    virtual ~FormRequestDelegate() = default;
    virtual void requestFinished(FormRequest&) = 0;
    virtual void requestFailed(FormRequest&) = 0;
};

// A request object in the older style: set up field by field, put on an OperationQueue, and
// answered through its delegate on the main queue. Post values and files make the body
// (multipart when a file is attached, else a URL-encoded form).
class FormRequest : public HTTPRequestOperation {
    PLATFORM_OBJECT(FormRequest, HTTPRequestOperation)
public:
    static std::shared_ptr<FormRequest> requestWithURL(URL);

    FormRequest() = default;

    void setDelegate(std::weak_ptr<FormRequestDelegate> delegate) { m_delegate = std::move(delegate); }
    void setRequestMethod(std::string);
    void addRequestHeaderValue(std::string_view header, std::string_view value); // addRequestHeader:value:
    void setTimeOutSeconds(TimeInterval);
    void setUserInfo(Value);
    void setPostValueForKey(std::string value, std::string key); // setPostValue:forKey:
    void setFileForKey(std::filesystem::path, std::string key); // setFile:forKey:
    void setDataWithFileNameAndContentTypeForKey(std::string bytes, std::string fileName, std::string contentType,
        std::string key); // setData:withFileName:andContentType:forKey:
    void setDownloadDestinationPath(std::filesystem::path path) { setOutputFile(std::move(path)); }

    int responseStatusCode() const;
    std::string responseString() const { return responseData(); }

protected:
    std::optional<Error> prepareRequest(HTTPRequest&) override;
    // Any status is an answer for these requests; the delegate reads it.
    std::optional<Error> validate(const HTTPResult& result) override { return result.error; }
    void deliverSuccess() override;
    void deliverFailure(const Error&) override;

private:
    std::weak_ptr<FormRequestDelegate> m_delegate;
    std::vector<std::pair<std::string, std::string>> m_postValues;
    // File parts are added to the body after the text fields when the request is sent.
    std::vector<std::function<void(MultipartFormData&)>> m_fileParts;
};

} // namespace platform
