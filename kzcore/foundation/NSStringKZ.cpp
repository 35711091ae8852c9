/*
 * Escapes text through the platform's URI component function; a missing string stays missing,
 * while an empty one is still passed on.
 */
#include "kzcore/foundation/NSStringKZ.h"

#include "platform/intl/PercentEncoding.h"

namespace NSStringKZ {

std::optional<std::string> stringByURLEncodingString(const std::optional<std::string>& string)
{
    if (!string)
        return std::nullopt;
    return platform::percentEscapeURIComponent(*string);
}

std::string urlEncoded(std::string_view string) { return platform::percentEscapeURIComponent(string); }

} // namespace NSStringKZ
