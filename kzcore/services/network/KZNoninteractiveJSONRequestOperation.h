#pragma once

#include "kzcore/services/network/KZJSONRequestCallbacks.h"
#include "kzcore/services/network/KZNetworkOperation.h"
#include "platform/net/JSONRequestOperation.h"

#include <atomic>
#include <memory>

// A JSON request made in the background: it runs after the interactive ones. It is
// abandoned when the services stop.
class KZNoninteractiveJSONRequestOperation : public platform::JSONRequestOperation, public KZNetworkOperation {
    PLATFORM_OBJECT(KZNoninteractiveJSONRequestOperation, platform::JSONRequestOperation)
public:
    // Either callback may be missing.
    static std::shared_ptr<KZNoninteractiveJSONRequestOperation> jsonRequestOperationWithURLRequestSuccessFailure(
        platform::HTTPRequest, JSONSuccess, JSONFailure); // jsonRequestOperationWithURLRequest:success:failure:

    KZNoninteractiveJSONRequestOperation() = default;

    bool autoCancelOnServiceStop() const override { return true; }
    void setAutoCancelOnServiceStop(bool value) override { m_autoCancelOnServiceStop.store(value); }

protected:
    void deliverSuccess() override;
    void deliverFailure(const platform::TransportError&) override;

private:
    KZJSONRequestCallbacks m_callbacks;
    std::atomic<bool> m_autoCancelOnServiceStop { true };
};
