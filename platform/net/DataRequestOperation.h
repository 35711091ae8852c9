#pragma once

#include "platform/net/HTTPRequestOperation.h"

#include <set>
#include <string>

namespace platform {

// A request operation for raw answers of known content types: XML documents (parsed by the
// caller, as bytes or through an XMLParser over them) and images (decoded by the caller).
class DataRequestOperation : public HTTPRequestOperation {
    PLATFORM_OBJECT(DataRequestOperation, HTTPRequestOperation)
public:
    using DataSuccess = std::function<void(const HTTPRequest&, const HTTPResponse&, const std::string& bytes)>;
    using DataFailure
        = std::function<void(const HTTPRequest&, const std::optional<HTTPResponse>&, const Error&)>;

    static const std::set<std::string>& xmlContentTypes();
    static const std::set<std::string>& imageContentTypes();

    // Accepts "application/xml" and "text/xml" answers.
    static std::shared_ptr<DataRequestOperation> xmlRequestOperationWithRequestSuccessFailure(
        HTTPRequest, DataSuccess, DataFailure,
        TaskOrigin = TaskOrigin::current()); // XMLParserRequestOperationWithRequest:success:failure:
    // Accepts PNG, JPEG, GIF and the other common image types.
    static std::shared_ptr<DataRequestOperation> imageRequestOperationWithRequestSuccessFailure(
        HTTPRequest, DataSuccess, DataFailure,
        TaskOrigin = TaskOrigin::current()); // imageRequestOperationWithRequest:success:failure:

    DataRequestOperation() = default;

protected:
    std::optional<Error> validate(const HTTPResult&) override;
    void deliverSuccess() override;
    void deliverFailure(const Error&) override;

private:
    static std::shared_ptr<DataRequestOperation> make(
        HTTPRequest, const std::set<std::string>& types, DataSuccess, DataFailure, TaskOrigin);

    const std::set<std::string>* m_contentTypes { nullptr };
    DataSuccess m_dataSuccess;
    DataFailure m_dataFailure;
};

} // namespace platform
