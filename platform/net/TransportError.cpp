#include "platform/net/TransportError.h"

#include "platform/base/Format.h"
#include "platform/net/SecretMasking.h"

namespace platform {

TransportError TransportError::make(int code, std::string description, std::string failingURL)
{
    TransportError error;
    error.code = code;
    error.description = std::move(description);
    error.failingURL = std::move(failingURL);
    return error;
}

std::string formatDescription(const TransportError& error)
{
    return format(
        "%s (%s %d, %s)", error.description, error.domain, error.code, maskSecretsInAddress(error.failingURL));
}

} // namespace platform
