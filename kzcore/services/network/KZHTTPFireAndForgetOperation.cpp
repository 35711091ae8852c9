/*
 * Turns an address string into a very low priority HTTP operation that reports to no callback.
 */
#include "kzcore/services/network/KZHTTPFireAndForgetOperation.h"

std::shared_ptr<KZHTTPFireAndForgetOperation> KZHTTPFireAndForgetOperation::fireAndForgetOperationWithURLString(
    std::string_view address)
{
    auto url = platform::URL::create(address);
    if (!url)
        return nullptr;
    // The constructor that takes a request is private, out of reach of make_shared, hence the
    // plain new.
    std::shared_ptr<KZHTTPFireAndForgetOperation> operation(
        new KZHTTPFireAndForgetOperation(platform::HTTPRequest(*url)));
    operation->setQueuePriority(platform::Operation::QueuePriority::VeryLow);
    return operation;
}

KZHTTPFireAndForgetOperation::KZHTTPFireAndForgetOperation(platform::HTTPRequest request)
    : platform::HTTPRequestOperation(std::move(request))
{
}
