/*
 * Escapes UTF-8 text byte by byte for use in addresses and decodes it again. Escaping can't fail,
 * while decoding gives nullopt for a malformed escape or for bytes that don't form UTF-8.
 */
#include "platform/intl/PercentEncoding.h"

#include "platform/base/HexDigit.h"
#include "platform/intl/UnicodeText.h"

namespace platform {

namespace {

    bool isUnreserved(unsigned char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~';
    }

} // namespace

std::string percentEscape(std::string_view text, std::string_view alsoKept)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        // The ASCII test stops `alsoKept` from keeping single bytes of a longer character: "é"
        // becomes "%C3%A9" even when listed.
        bool isKept = isUnreserved(c) || (c < 0x80 && c != '%' && alsoKept.find(ch) != std::string_view::npos);
        if (isKept) {
            result += ch;
            continue;
        }
        result += '%';
        result += hexDigits[c >> 4];
        result += hexDigits[c & 0xF];
    }
    return result;
}

std::string percentEscapeURIComponent(std::string_view text) { return percentEscape(text, {}); }

std::optional<std::string> removePercentEncoding(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        // Two characters must follow the "%": in "a%4" it sits at 1, and 1 + 2 reaches the size 3.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexDigitValue(text[i + 1]);
        int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        result += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked on the whole result, since one character may span several escapes.
    if (!isValidUTF8(result))
        return std::nullopt;
    return result;
}

} // namespace platform
