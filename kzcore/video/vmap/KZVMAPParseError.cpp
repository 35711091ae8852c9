/*
 * Joins an error's domain, code and user information with single spaces.
 */
#include "kzcore/video/vmap/KZVMAPParseError.h"

#include "platform/base/Format.h"

std::string formatDescription(const KZVMAPParseError& error)
{
    return platform::format("%@ %d %@", error.domain, error.code, error.userInfo);
}
