/*
 * Derives one language and country pair and answers the region questions from it.
 * normalizedLocaleIdentifier reads the current locale, compares it with the cached one and, when
 * they differ, has normalize join the first preferred language with the locale's country. The
 * candidate must pass a check against the ISO lists or the fallback is used. The other public
 * functions only take the resulting identifier apart, so they all follow the same cache and the
 * same fallback.
 */
#include "kzcore/foundation/NSLocaleKZ.h"

#include "platform/base/SingletonRegistry.h"
#include "platform/intl/Locale.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unicode/uloc.h>
#include <unordered_map>

namespace NSLocaleKZ {

namespace {

    // The identifier and its normalized form change together, under one lock, so no caller sees a
    // new identifier with an old result.
    struct LocaleCache {
        std::mutex lock;
        std::optional<std::string> currentIdentifier;
        std::optional<std::string> normalizedIdentifier;

        LocaleCache()
        {
            platform::SingletonRegistry::shared().addResetHook([this] {
                std::lock_guard guard(lock);
                currentIdentifier.reset();
                normalizedIdentifier.reset();
            });
        }
    };

    LocaleCache& localeCache()
    {
        // Lives until the process ends, as the reset hook keeps a raw pointer to it.
        static auto* cache = new LocaleCache;
        return *cache;
    }

    bool contains(const std::vector<std::string>& list, std::string_view code)
    {
        return std::find(list.begin(), list.end(), code) != list.end();
    }

    // ISO 639-2 codes of the languages that have an ISO 639-1 code ("deu" -> "de").
    const std::unordered_map<std::string, std::string>& twoLetterCodesByThreeLetterCode()
    {
        // Built on the first three-letter lookup and kept for the process; it depends on code
        // lists and not on the user's settings, so it needs no reset hook.
        static const auto* map = [] {
            auto* codes = new std::unordered_map<std::string, std::string>;
            for (auto& code : platform::Locale::isoLanguageCodes()) {
                if (code.size() != 2)
                    continue;
                // ICU answers an empty string for a language it does not know. emplace keeps the
                // first two-letter code should two share a three-letter one.
                if (const char* threeLetter = uloc_getISO3Language(code.c_str()); threeLetter && *threeLetter)
                    codes->emplace(threeLetter, code);
            }
            return codes;
        }();
        return *map;
    }

    // The language part of a preferred-language entry ("zh-Hans" -> "zh", "deu" -> "de"); empty when
    // the entry names no language we can put into an identifier.
    std::string preferredLanguageCode()
    {
        auto languages = platform::Locale::preferredLanguages();
        if (languages.empty())
            return {};
        auto& first = languages.front();
        // Without a separator the search gives npos, and substr then takes the whole entry.
        auto language = first.substr(0, first.find_first_of("-_"));
        // Two letters are passed on unchecked here: "qq" gets through and is turned down later by
        // isValid.
        if (language.size() == 2)
            return language;
        if (language.size() == 3) {
            auto& map = twoLetterCodesByThreeLetterCode();
            if (auto found = map.find(language); found != map.end())
                return found->second;
        }
        return {};
    }

    bool isValid(const std::string& candidate)
    {
        // The length test comes first so that the index and both substr calls stay in range. It
        // also drops numeric regions: "es_419" has six characters and fails.
        return candidate.size() == 5 && candidate[2] == '_'
            && contains(platform::Locale::isoLanguageCodes(), std::string_view(candidate).substr(0, 2))
            && contains(platform::Locale::isoCountryCodes(), std::string_view(candidate).substr(3, 2));
    }

    std::string normalize(const std::string& currentIdentifier)
    {
        std::string candidate = kFallbackLocaleIdentifier;
        auto language = preferredLanguageCode();
        auto country = platform::Locale::componentsFromLocaleIdentifier(currentIdentifier).countryCode;
        // Only language and country are filled in, so a script is lost: "zh_Hant_TW" with
        // "zh-Hans" preferred becomes "zh_TW".
        if (!language.empty() && !country.empty())
            candidate = platform::Locale::localeIdentifierFromComponents({ language, {}, country, {} });
        return isValid(candidate) ? candidate : std::string(kFallbackLocaleIdentifier);
    }

    bool endsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

} // namespace

std::string normalizedLocaleIdentifier()
{
    auto current = platform::Locale::current().identifier();
    auto& cache = localeCache();
    std::lock_guard lock(cache.lock);
    // The current identifier alone is the key. Changing the preferred languages while the locale
    // stays the same still answers the kept result.
    if (cache.currentIdentifier == current && cache.normalizedIdentifier)
        return *cache.normalizedIdentifier;
    // Cleared before the new identifier is stored: if normalize throws, the empty result makes the
    // next call work it out again instead of pairing the new locale with the old answer.
    cache.normalizedIdentifier.reset();
    cache.currentIdentifier = current;
    cache.normalizedIdentifier = normalize(current);
    return *cache.normalizedIdentifier;
}

// Looks at the country only, whatever the language, and is also true when the fallback "en_US" was
// used.
bool isUnitedStates() { return endsWith(normalizedLocaleIdentifier(), "US"); }

int unitOfMeasure()
{
    auto identifier = normalizedLocaleIdentifier();
    // Comparing endings is enough, as the identifier always closes with the two country letters. A
    // locale that fell back to "en_US" therefore counts in English units too.
    if (endsWith(identifier, "US") || endsWith(identifier, "LR") || endsWith(identifier, "MM"))
        return UnitOfMeasureEnglish;
    // The ISO code of the United Kingdom is GB; UK is kept for identifiers written by hand.
    if (endsWith(identifier, "UK") || endsWith(identifier, "GB"))
        return UnitOfMeasureHybrid;
    return UnitOfMeasureMetric;
}

std::string languageForCurrentLocale()
{
    auto identifier = normalizedLocaleIdentifier();
    auto separator = identifier.find('_');
    // "fr_CA" splits at index 2 into "fr" here and "CA" in regionForCurrentLocale.
    return separator == std::string::npos ? std::string("en") : identifier.substr(0, separator);
}

std::string regionForCurrentLocale()
{
    auto identifier = normalizedLocaleIdentifier();
    auto separator = identifier.find('_');
    return separator == std::string::npos ? std::string("US") : identifier.substr(separator + 1);
}

} // namespace NSLocaleKZ
