/*
 * Folds transport and parse errors into the one video error type, keeping each code and taking the
 * platform's formatted text as description. A parse error's domain comes from its type, not from
 * the instance.
 */
#include "kzcore/video/KZVideoError.h"

#include "platform/base/Format.h"
#include "platform/net/TransportError.h"
#include "platform/net/XMLParser.h"

KZVideoError KZVideoError::fromTransportError(const platform::Error& error)
{
    return { error.domain, error.code, platform::formatDescription(error) };
}

KZVideoError KZVideoError::fromParseError(const platform::XMLParseError& error)
{
    return { platform::XMLParseError::domain, error.code, platform::formatDescription(error) };
}

std::string formatDescription(const KZVideoError& error)
{
    return platform::format("%@ (%@ %i)", error.description, error.domain, error.code);
}
