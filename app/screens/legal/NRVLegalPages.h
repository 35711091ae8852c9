#pragma once

#include <string>

// The addresses of the legal pages: a path of the legal-pages host, in the user's language when
// the pages exist in it, else in English.
namespace NRVLegalPages {

// The Info.plist key of the legal pages' base address.
inline constexpr const char* kLegalPagesBaseURLKey = "NRVLegalPagesBaseURL";
inline constexpr const char* kEULAPathFormat = "/legal/%@/EULA-iOS.html";
inline constexpr const char* kTermsPathFormat = "/legal/%@/Terms.html";
inline constexpr const char* kPrivacyPathFormat = "/legal/%@/Privacy.html";

// The first two letters of the normalized locale, lower-cased, when the pages exist in that
// language ("en", "fr", "de", "pt", "zh", "es"); otherwise "en".
std::string languageCode();
// The base address followed by the path format filled with the language code.
std::string addressForPathFormat(const char* pathFormat);

} // namespace NRVLegalPages
