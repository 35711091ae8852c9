#pragma once

#include "kzcore/services/network/KZNetworkOperation.h"
#include "platform/net/HTTPRequestOperation.h"

#include <functional>
#include <memory>
#include <string>

// An interactive request for an XML document. The bytes go to the caller unparsed; the caller
// reads them with its own handlers. It is abandoned when the services stop.
class KZInteractiveXMLRequestOperation : public platform::HTTPRequestOperation, public KZFixedNetworkOperation<true> {
    PLATFORM_OBJECT(KZInteractiveXMLRequestOperation, platform::HTTPRequestOperation)
public:
    using XMLSuccess = std::function<void(const platform::HTTPRequest&, const std::string& bytes)>;
    using XMLFailure = std::function<void(const platform::HTTPRequest&, const platform::Error&)>;

    // Both callbacks are required.
    static std::shared_ptr<KZInteractiveXMLRequestOperation> xmlRequestOperationWithURLRequestSuccessFailure(
        platform::HTTPRequest, XMLSuccess, XMLFailure); // xmlRequestOperationWithURLRequest:success:failure:

    KZInteractiveXMLRequestOperation() = default;

protected:
    void deliverSuccess() override;
    void deliverFailure(const platform::Error&) override;

private:
    XMLSuccess m_xmlSuccess;
    XMLFailure m_xmlFailure;
};
