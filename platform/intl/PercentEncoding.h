#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Percent-escaping of texts put into addresses. Texts are UTF-8; each escaped byte becomes "%" and
// two upper-case hexadecimal digits.

// A value put into an address as one component (a query value, a path segment): only the RFC 3986
// unreserved characters stay as they are (ASCII letters, digits, "-", ".", "_", "~").
std::string percentEscapeURIComponent(std::string_view);

// The same, keeping also the ASCII characters listed in `alsoKept` (for example "/:?&=" to escape
// a whole address while leaving its structure alone). "%" is escaped even when listed, so the
// result always reads back as the input.
std::string percentEscape(std::string_view, std::string_view alsoKept);

// Decodes every "%XX". Nothing when a "%" is not followed by two hexadecimal digits or when the
// decoded bytes are not valid UTF-8, so a damaged text never turns into a wrong one.
std::optional<std::string> removePercentEncoding(std::string_view);

} // namespace platform
