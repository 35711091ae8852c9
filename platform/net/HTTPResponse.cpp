/*
 * Reduces a Content-Type header such as "Text/HTML; charset=utf-8" to "text/html", so that content
 * types can be compared as plain strings.
 */
#include "platform/net/HTTPResponse.h"

#include "platform/intl/UnicodeText.h"

namespace platform {

std::string HTTPResponse::mimeType() const
{
    auto type = headers.value("Content-Type").value_or("");
    if (auto semicolon = type.find(';'); semicolon != std::string::npos)
        type.resize(semicolon);
    return lowercaseString(trimWhitespace(type));
}

} // namespace platform
