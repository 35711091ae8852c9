#pragma once

#include "platform/net/HTTPHeaders.h"

#include <string_view>

namespace platform {

// One line of an answer's head as a transport receives it, line break included or not: a status
// line ("HTTP/...") starts the head anew (the answers of redirects come first), a "Name: value"
// line adds a field, anything else is ignored.
void readResponseHeaderLine(HTTPHeaders&, std::string_view line);

} // namespace platform
