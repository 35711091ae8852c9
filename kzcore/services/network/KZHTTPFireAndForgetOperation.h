#pragma once

#include "kzcore/services/network/KZNetworkOperation.h"
#include "platform/net/HTTPRequestOperation.h"

#include <memory>
#include <string_view>

// A request whose answer nobody reads, sent after everything else and never abandoned: the stop
// step waits for it.
class KZHTTPFireAndForgetOperation : public platform::HTTPRequestOperation, public KZFixedNetworkOperation<false> {
    PLATFORM_OBJECT(KZHTTPFireAndForgetOperation, platform::HTTPRequestOperation)
public:
    // Nothing when the text is no address.
    static std::shared_ptr<KZHTTPFireAndForgetOperation> fireAndForgetOperationWithURLString(
        std::string_view address); // fireAndForgetOperationWithURLString:

    KZHTTPFireAndForgetOperation() = default;

private:
    explicit KZHTTPFireAndForgetOperation(platform::HTTPRequest);
};
