/*
 * Adds JSON parsing and a content type check to a request operation. validate() parses the body
 * into m_json before it judges the answer, and the deliver methods, which run later on the
 * callback queue, hand that value to the JSON callbacks after the base class has run its own.
 * m_jsonLock guards the value between the two threads. The accepted content types are one set
 * shared by all JSON operations, behind a lock of its own.
 */
#include "platform/net/JSONRequestOperation.h"

#include "platform/base/SingletonRegistry.h"
#include "platform/values/JSON.h"

namespace platform {

namespace {

    struct ContentTypes {
        std::mutex lock;
        std::set<std::string> types;
    };

    ContentTypes& contentTypes()
    {
        // A class-wide setting, put back to the standard set when tests reset the singletons.
        static ContentTypes* shared = [] {
            // Never deleted, as the reset hook registered below keeps using the pointer.
            auto* shared = new ContentTypes;
            auto reset = [shared] {
                std::lock_guard lock(shared->lock);
                shared->types = { "application/json", "text/json", "text/javascript" };
            };
            reset();
            SingletonRegistry::shared().addResetHook(reset);
            return shared;
        }();
        return *shared;
    }

} // namespace

std::shared_ptr<JSONRequestOperation> JSONRequestOperation::jsonRequestOperationWithURLRequestSuccessFailure(
    HTTPRequest request, JSONSuccess success, JSONFailure failure, TaskOrigin origin)
{
    auto operation = std::make_shared<JSONRequestOperation>();
    operation->setOrigin(origin);
    operation->setRequest(std::move(request));
    operation->m_jsonSuccess = std::move(success);
    operation->m_jsonFailure = std::move(failure);
    return operation;
}

std::set<std::string> JSONRequestOperation::acceptableContentTypes()
{
    auto& shared = contentTypes();
    std::lock_guard lock(shared.lock);
    return shared.types;
}

void JSONRequestOperation::addAcceptableContentTypes(const std::set<std::string>& types)
{
    auto& shared = contentTypes();
    std::lock_guard lock(shared.lock);
    shared.types.insert(types.begin(), types.end());
}

std::optional<Value> JSONRequestOperation::responseJSON() const
{
    std::lock_guard lock(m_jsonLock);
    return m_json;
}

std::optional<Error> JSONRequestOperation::validate(const HTTPResult& result)
{
    std::optional<Value> json;
    // Parsed ahead of the checks, so a 404 with {"error": "none"} still gives its JSON to the
    // failure callback. An empty body leaves json unset and fails below.
    if (!result.error && !result.body.empty())
        json = JSON::parse(result.body);
    {
        std::lock_guard lock(m_jsonLock);
        m_json = json;
    }
    if (auto error = HTTPRequestOperation::validate(result))
        return error;
    auto address = request().url().absoluteString();
    if (auto error = checkContentType(result, acceptableContentTypes(), address))
        return error;
    if (!json) {
        std::string description;
        // Parsed a second time just for the parser's description of what is wrong.
        JSON::parse(result.body, &description);
        return URLError::make(URLError::CannotDecodeContentData,
            description.empty() ? "The answer is no JSON document." : description, address);
    }
    return std::nullopt;
}

void JSONRequestOperation::deliverSuccess()
{
    HTTPRequestOperation::deliverSuccess();
    auto success = std::exchange(m_jsonSuccess, nullptr);
    m_jsonFailure = nullptr;
    auto json = responseJSON();
    // response() has a value here: validate() lets nothing through without a 2xx status, which
    // needs a response.
    if (success && json)
        success(request(), *response(), *json);
}

void JSONRequestOperation::deliverFailure(const Error& error)
{
    HTTPRequestOperation::deliverFailure(error);
    auto failure = std::exchange(m_jsonFailure, nullptr);
    m_jsonSuccess = nullptr;
    if (failure)
        failure(request(), response(), error, responseJSON());
}

} // namespace platform
