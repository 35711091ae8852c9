#pragma once

#include "platform/net/JSONRequestOperation.h"

// The callers' blocks of one JSON request of the shared queue. They get the operation's request,
// its response and its parsed JSON; either may be missing. Each runs at most once and is let go
// afterwards, so a block that holds its operation does not keep it alive.
class KZJSONRequestCallbacks {
public:
    KZJSONRequestCallbacks() = default;
    KZJSONRequestCallbacks(
        platform::JSONRequestOperation::JSONSuccess success, platform::JSONRequestOperation::JSONFailure failure)
        : m_success(std::move(success))
        , m_failure(std::move(failure))
    {
    }

    void deliverSuccess(const platform::JSONRequestOperation&);
    void deliverFailure(const platform::JSONRequestOperation&, const platform::TransportError&);

private:
    platform::JSONRequestOperation::JSONSuccess m_success;
    platform::JSONRequestOperation::JSONFailure m_failure;
};
