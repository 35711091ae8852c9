#pragma once

#include "kzcore/services/network/KZNetworkOperation.h"
#include "platform/net/JSONRequestOperation.h"

#include <memory>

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
    void deliverFailure(const platform::JSONRequestOperation&, const platform::Error&);

private:
    platform::JSONRequestOperation::JSONSuccess m_success;
    platform::JSONRequestOperation::JSONFailure m_failure;
};

// The JSON request kinds of the shared queue differ only in their priority; all are abandoned when
// the services stop.
template <typename Kind, platform::Operation::QueuePriority kPriority>
class KZJSONRequestOperationKind : public platform::JSONRequestOperation, public KZFixedNetworkOperation<true> {
public:
    // Either callback may be missing.
    static std::shared_ptr<Kind> jsonRequestOperationWithURLRequestSuccessFailure(platform::HTTPRequest request,
        JSONSuccess success, JSONFailure failure) // jsonRequestOperationWithURLRequest:success:failure:
    {
        auto operation = std::make_shared<Kind>();
        operation->setRequest(std::move(request));
        operation->m_callbacks = KZJSONRequestCallbacks(std::move(success), std::move(failure));
        operation->setQueuePriority(kPriority);
        return operation;
    }

protected:
    void deliverSuccess() override
    {
        platform::JSONRequestOperation::deliverSuccess();
        m_callbacks.deliverSuccess(*this);
    }
    void deliverFailure(const platform::Error& error) override
    {
        platform::JSONRequestOperation::deliverFailure(error);
        m_callbacks.deliverFailure(*this, error);
    }

private:
    KZJSONRequestCallbacks m_callbacks;
};
