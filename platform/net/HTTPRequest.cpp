/*
 * Implements the parts of a request that derive a value or touch several fields at once: form
 * bodies, the time-out, the size limit and the cache policy.
 */
#include "platform/net/HTTPRequest.h"

#include "platform/base/Format.h"
#include "platform/intl/PercentEncoding.h"

#include <cmath>

namespace platform {

void HTTPRequest::setFormFields(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string body;
    for (auto& [name, value] : fields) {
        // Even an empty field adds "=", so a non-empty body reliably means that a separator is
        // due.
        if (!body.empty())
            body += '&';
        body += percentEscapeURIComponent(name) + "=" + percentEscapeURIComponent(value);
    }
    m_body = std::move(body);
    m_method = "POST";
    m_headers.set("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
}

void HTTPRequest::setTimeoutInterval(TimeInterval seconds)
{
    // The finite check also turns NaN and infinity into the default.
    m_timeoutInterval = (std::isfinite(seconds) && seconds > 0) ? seconds : defaultTimeoutInterval;
}

uint64_t HTTPRequest::maximumBodySize() const
{
    // An explicit limit wins, even zero. Otherwise the destination is looked at on each call, so
    // setting it later still raises the limit from 4 to 16 MiB.
    if (m_maximumBodySize)
        return *m_maximumBodySize;
    return m_bodyDestination ? kDefaultMaximumDownloadSize : kDefaultMaximumBodySize;
}

std::string HTTPRequest::tooLargeDescription() const
{
    return "The answer is larger than " + std::to_string(maximumBodySize()) + " bytes.";
}

void HTTPRequest::setCachePolicy(CachePolicy policy)
{
    m_cachePolicy = policy;
    if (policy == CachePolicy::ReloadIgnoringCacheData)
        m_headers.set("Cache-Control", "no-cache");
}

std::string formatDescription(const HTTPRequest& request) { return format("%s %@", request.method(), request.url()); }

} // namespace platform
