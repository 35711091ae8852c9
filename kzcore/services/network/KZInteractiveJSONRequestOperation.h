#pragma once

#include "kzcore/services/network/KZJSONRequestCallbacks.h"
#include "kzcore/services/network/KZNetworkOperation.h"
#include "platform/net/JSONRequestOperation.h"

#include <atomic>
#include <memory>

// An interactive JSON request: the user waits for it, so it runs before background work. It is
// abandoned when the services stop.
class KZInteractiveJSONRequestOperation : public platform::JSONRequestOperation, public KZNetworkOperation {
    PLATFORM_OBJECT(KZInteractiveJSONRequestOperation, platform::JSONRequestOperation)
public:
    // Either callback may be missing.
    static std::shared_ptr<KZInteractiveJSONRequestOperation> jsonRequestOperationWithURLRequestSuccessFailure(
        platform::HTTPRequest, JSONSuccess, JSONFailure); // jsonRequestOperationWithURLRequest:success:failure:

    KZInteractiveJSONRequestOperation() = default;

    bool autoCancelOnServiceStop() const override { return true; }
    void setAutoCancelOnServiceStop(bool value) override { m_autoCancelOnServiceStop.store(value); }

protected:
    void deliverSuccess() override;
    void deliverFailure(const platform::TransportError&) override;

private:
    KZJSONRequestCallbacks m_callbacks;
    std::atomic<bool> m_autoCancelOnServiceStop { true };
};
