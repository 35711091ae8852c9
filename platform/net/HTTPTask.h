#pragma once

#include "platform/net/HTTPRequest.h"
#include "platform/net/HTTPResponse.h"

#include <atomic>
#include <cstdint>

namespace platform {

class HTTPClient;

// One request of an HTTPClient, from sending until its completion has run.
class HTTPTask {
public:
    HTTPTask(uint64_t identifier, HTTPRequest request)
        : m_identifier(identifier)
        , m_request(std::move(request))
    {
    }

    uint64_t identifier() const { return m_identifier; }
    const HTTPRequest& request() const { return m_request; }
    const Value& userInfo() const { return m_request.userInfo(); }

    // Finished once the transport answered, failed or the task was cancelled; its completion may
    // still be waiting for its turn on the completion queue.
    bool isFinished() const { return m_isFinished.load(); }
    bool isCancelled() const { return m_isCancelled.load(); }

private:
    friend class HTTPClient;

    uint64_t m_identifier;
    HTTPRequest m_request;
    std::atomic<bool> m_isFinished { false };
    std::atomic<bool> m_isCancelled { false };
};

} // namespace platform
