#pragma once

#include <string>
#include <string_view>
#include <unicode/unistr.h>

namespace platform {

// Conversions between this system's UTF-8 texts and ICU's strings; ill-formed input becomes U+FFFD.
inline icu::UnicodeString icuString(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string utf8FromICU(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace platform
