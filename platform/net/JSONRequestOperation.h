#pragma once

#include "platform/net/HTTPRequestOperation.h"

#include <set>
#include <string>

namespace platform {

// A request operation whose answer is a JSON document: it accepts 2xx answers of a JSON content
// type and parses the body into a Value (on failure too, when the body is JSON).
class JSONRequestOperation : public HTTPRequestOperation {
    PLATFORM_OBJECT(JSONRequestOperation, HTTPRequestOperation)
public:
    using JSONSuccess = std::function<void(const HTTPRequest&, const HTTPResponse&, const Value& json)>;
    using JSONFailure = std::function<void(const HTTPRequest&, const std::optional<HTTPResponse>&,
        const Error&, const std::optional<Value>& json)>;

    // Either callback may be missing.
    static std::shared_ptr<JSONRequestOperation> jsonRequestOperationWithURLRequestSuccessFailure(
        HTTPRequest, JSONSuccess, JSONFailure,
        TaskOrigin = TaskOrigin::current()); // JSONRequestOperationWithRequest:success:failure:

    // The content types every JSON operation accepts: "application/json", "text/json" and
    // "text/javascript" unless more were added.
    static std::set<std::string> acceptableContentTypes();
    static void addAcceptableContentTypes(const std::set<std::string>&);

    JSONRequestOperation() = default;

    // The parsed body; nothing when it was no JSON or nothing has arrived.
    std::optional<Value> responseJSON() const;

protected:
    std::optional<Error> validate(const HTTPResult&) override;
    void deliverSuccess() override;
    void deliverFailure(const Error&) override;

private:
    mutable std::mutex m_jsonLock;
    std::optional<Value> m_json;
    JSONSuccess m_jsonSuccess;
    JSONFailure m_jsonFailure;
};

} // namespace platform
