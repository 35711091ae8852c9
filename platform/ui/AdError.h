#pragma once

#include "platform/net/Error.h"

#include <string>

namespace platform {

// The ad-network kit, and the custom events it runs, tell why no ad came with a platform error.
// "<domain> <code> <user info>", as the kit writes such an error to the log.
std::string adErrorDescription(const Error&);

} // namespace platform
