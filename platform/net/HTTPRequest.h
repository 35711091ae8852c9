#pragma once

#include "platform/base/Clock.h"
#include "platform/net/HTTPHeaders.h"
#include "platform/net/URL.h"
#include "platform/values/Value.h"

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// One request as the HTTP client sends it. Every request has a time-out; nothing waits forever.
class HTTPRequest {
public:
    // The platform's default time-out.
    static constexpr TimeInterval defaultTimeoutInterval = 60;

    enum class Priority { VeryLow = -8, Low = -4, Normal = 0, High = 4 };
    enum class CachePolicy { UseProtocolCachePolicy, ReloadIgnoringCacheData };

    explicit HTTPRequest(URL url)
        : m_url(std::move(url))
    {
    }

    const URL& url() const { return m_url; }
    void setURL(URL url) { m_url = std::move(url); }

    // "GET", "POST" or "HEAD".
    const std::string& method() const { return m_method; }
    void setMethod(std::string method) { m_method = std::move(method); }

    const HTTPHeaders& headers() const { return m_headers; }
    HTTPHeaders& headers() { return m_headers; }
    void setValueForHTTPHeaderField(std::string_view value, std::string_view field) { m_headers.set(field, value); }

    // Bytes sent as the body.
    const std::string& body() const { return m_body; }
    void setBody(std::string body) { m_body = std::move(body); }

    // Sets the body to the fields, URL-form-encoded, with its content type, and the method to POST.
    void setFormFields(const std::vector<std::pair<std::string, std::string>>&);

    TimeInterval timeoutInterval() const { return m_timeoutInterval; }
    // A time-out of zero, a negative one or none at all becomes the default.
    void setTimeoutInterval(TimeInterval);

    Priority priority() const { return m_priority; }
    void setPriority(Priority priority) { m_priority = priority; }

    CachePolicy cachePolicy() const { return m_cachePolicy; }
    // Ignoring cached data also sends "Cache-Control: no-cache", so proxies do not answer either.
    void setCachePolicy(CachePolicy);

    const Value& userInfo() const { return m_userInfo; }
    void setUserInfo(Value userInfo) { m_userInfo = std::move(userInfo); }

    // When set, the answer's body is written into this file (a new file) instead of being kept. A
    // failed exchange may leave part of a body there; callers that replace files download into a
    // temporary file and move it into place.
    const std::optional<std::filesystem::path>& bodyDestination() const { return m_bodyDestination; }
    void setBodyDestination(std::optional<std::filesystem::path> path) { m_bodyDestination = std::move(path); }

    // The largest body the answer may have; a larger one ends the exchange with
    // `DataLengthExceedsMaximum` before anything reads it. Unless set: documents kept in memory
    // (weather data, configurations, feeds: about 100 KB in practice) may have 4 MiB, downloads
    // into a file (archives, pictures) 16 MiB.
    static constexpr uint64_t kDefaultMaximumBodySize = 4 * 1024 * 1024;
    static constexpr uint64_t kDefaultMaximumDownloadSize = 16 * 1024 * 1024;
    uint64_t maximumBodySize() const;
    void setMaximumBodySize(std::optional<uint64_t> size) { m_maximumBodySize = size; }
    // "The answer is larger than <limit> bytes." for the transports' error.
    std::string tooLargeDescription() const;

private:
    URL m_url;
    std::string m_method { "GET" };
    HTTPHeaders m_headers;
    std::string m_body;
    TimeInterval m_timeoutInterval { defaultTimeoutInterval };
    Priority m_priority { Priority::Normal };
    CachePolicy m_cachePolicy { CachePolicy::UseProtocolCachePolicy };
    Value m_userInfo;
    std::optional<std::filesystem::path> m_bodyDestination;
    std::optional<uint64_t> m_maximumBodySize;
};

// "GET <address with secrets masked>".
std::string formatDescription(const HTTPRequest&);

} // namespace platform
