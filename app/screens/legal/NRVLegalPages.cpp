/*
 * Builds the address of a legal page from the bundle's base address, a path format and the
 * language code of the current locale.
 */
#include "app/screens/legal/NRVLegalPages.h"

#include "app/services/NRVMainBundle.h"
#include "kzcore/foundation/NSLocaleKZ.h"
#include "platform/base/Format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace NRVLegalPages {

std::string languageCode()
{
    static constexpr std::array<std::string_view, 6> kLanguages { "en", "fr", "de", "pt", "zh", "es" };
    // "zh_CN" is cut to "zh"; the region never affects the choice.
    std::string language = NSLocaleKZ::normalizedLocaleIdentifier().substr(0, 2);
    std::transform(language.begin(), language.end(), language.begin(),
        [](unsigned char c) { return char(std::tolower(c)); });
    if (std::find(kLanguages.begin(), kLanguages.end(), language) == kLanguages.end())
        return "en";
    return language;
}

std::string addressForPathFormat(const char* pathFormat)
{
    std::string base = NRVMainBundle::stringForInfoDictionaryKey(kLegalPagesBaseURLKey).value_or("");
    // The path formats start with a slash, so a base ending in "/" would otherwise give "//legal".
    // With no base in the bundle, the result is the path alone.
    while (base.ends_with('/'))
        base.pop_back();
    return base + platform::format(pathFormat, languageCode());
}

} // namespace NRVLegalPages
