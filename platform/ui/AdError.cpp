/*
 * Writes an error as one line of text, with {} where user info is null or JSON gives no text.
 */
#include "platform/ui/AdError.h"

#include "platform/base/Format.h"
#include "platform/values/JSON.h"

namespace platform {

std::string adErrorDescription(const Error& error)
{
    auto userInfo = error.userInfo.isNull() ? std::optional<std::string>("{}") : JSON::write(error.userInfo);
    return format("%@ %d %@", error.domain, error.code, userInfo.value_or("{}"));
}

} // namespace platform
