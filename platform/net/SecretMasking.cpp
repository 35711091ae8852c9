/*
 * Masks secret values in one pass from left to right, copying all other text. It does not parse
 * the address; a "?" or "&" is enough to look for a name and "=" after it, so malformed addresses
 * are handled as well.
 */
#include "platform/net/SecretMasking.h"

#include "platform/intl/UnicodeText.h"

#include <array>
#include <cctype>

namespace platform {

namespace {

    // Names are compared whole: "monkey" does not match "key".
    constexpr std::array secretNames {
        "key",
        "t",
        "token",
        "developerkey",
        "password",
        "apikey",
        "api_key",
        "access_token",
        "secret",
        "passwd",
        "umsessionkey",
    };

    bool isNameCharacter(char c)
    {
        // The cast matters because `isalnum` is undefined for negative values, which a plain
        // `char` outside ASCII can have.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    }

    // Blanks, quotes and angle brackets also end a value, so the log text around an address
    // survives.
    bool endsValue(char c)
    {
        return c == '&' || c == '#' || c == ';' || std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\''
            || c == '<' || c == '>';
    }

} // namespace

bool isSecretQueryParameterName(std::string_view name)
{
    for (std::string_view secret : secretNames) {
        if (equalsIgnoringCase(secret, name))
            return true;
    }
    return false;
}

std::string maskSecretsInAddress(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        result += c;
        ++i;
        // A parameter starts after "?" or "&".
        if (c != '?' && c != '&')
            continue;
        size_t nameEnd = i;
        while (nameEnd < text.size() && isNameCharacter(text[nameEnd]))
            ++nameEnd;
        // `i` still stands at the name, so the main loop copies it unchanged.
        if (nameEnd >= text.size() || text[nameEnd] != '=' || !isSecretQueryParameterName(text.substr(i, nameEnd - i)))
            continue;
        result.append(text.substr(i, nameEnd - i + 1));
        i = nameEnd + 1;
        size_t valueEnd = i;
        while (valueEnd < text.size() && !endsValue(text[valueEnd]))
            ++valueEnd;
        // An empty value stays empty instead of looking like a hidden one.
        if (valueEnd > i)
            result += "***";
        // The ending character is left for the main loop, since "&" also opens the next parameter:
        // "?key=abc&t=1" becomes "?key=***&t=***".
        i = valueEnd;
    }
    return result;
}

} // namespace platform
