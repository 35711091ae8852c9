/*
 * Builds errors in the URL-loading domain, passing code and texts through unchanged.
 */
#include "platform/net/TransportError.h"

namespace platform {

Error URLError::make(int code, std::string description, std::string failingURL)
{
    return Error::make(domain, code, std::move(description), std::move(failingURL));
}

} // namespace platform
