/*
 * Wraps ICU's locale functions around an identifier string that is parsed anew on each question,
 * and keeps two settable facts: the current identifier and the device's preferred languages.
 * Language preferences are looked up in order: the user default, then the fact, which reads the
 * LANGUAGE variable and falls back to the current locale's language. ICU failures do not reach the
 * caller as errors; they turn into empty parts or the metric system.
 */
#include "platform/intl/Locale.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/intl/SettableFact.h"

#include <cstdlib>
#include <unicode/uloc.h>
#include <unicode/ulocdata.h>

namespace platform {

namespace {

    std::string systemLocaleIdentifier() { return uloc_getDefault(); }

    SettableFact<std::string>& currentIdentifier()
    {
        // The second function supplies the value used in tests, so results there do not depend on
        // the host's locale.
        static auto* fact = new SettableFact<std::string>(
            systemLocaleIdentifier, [] { return std::string(Locale::kTestIdentifier); });
        return *fact;
    }

    // The system's list: the LANGUAGE setting ("fr:en_GB") when there is one, else the current locale's
    // language. Entries are written as the platform writes them, with "-" between language and region.
    std::vector<std::string> systemPreferredLanguages()
    {
        std::vector<std::string> languages;
        if (const char* setting = std::getenv("LANGUAGE")) {
            std::string_view rest(setting);
            while (!rest.empty()) {
                auto end = rest.find(':');
                std::string entry(rest.substr(0, end));
                // The last entry needs its own case: npos + 1 wraps to 0, so substr would return
                // the same text again and the loop would not end.
                rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
                // Drops an encoding or modifier: "en_GB.UTF-8" becomes "en_GB", which the loop
                // below turns into "en-GB".
                if (auto dot = entry.find_first_of(".@"); dot != std::string::npos)
                    entry.resize(dot);
                for (auto& c : entry) {
                    if (c == '_')
                        c = '-';
                }
                // Doubled colons give empty entries, and "C" and "POSIX" name no language.
                if (!entry.empty() && entry != "C" && entry != "POSIX")
                    languages.push_back(entry);
            }
        }
        // Tested after the filtering, so a setting such as "C" falls back just as a missing one
        // does. The result therefore holds at least one language.
        if (languages.empty()) {
            auto language = Locale::current().languageCode();
            languages.push_back(language.empty() ? "en" : language);
        }
        return languages;
    }

    SettableFact<std::vector<std::string>>& preferredLanguagesFact()
    {
        static auto* fact = new SettableFact<std::vector<std::string>>(
            systemPreferredLanguages, [] { return std::vector<std::string> { "en" }; });
        return *fact;
    }

    // Made at start-up so their reset hooks exist before the first test resets them.
    [[maybe_unused]] const bool s_areLocaleFactsRegistered = (currentIdentifier(), preferredLanguagesFact(), true);

    // Works with the ICU getters that share one signature: identifier, buffer, capacity, status.
    // An absent part has length 0 and gives an empty string, the same answer as a failure.
    template <typename Getter> std::string localePart(const std::string& identifier, Getter getter)
    {
        char buffer[ULOC_FULLNAME_CAPACITY];
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = getter(identifier.c_str(), buffer, sizeof(buffer), &status);
        // A result that exactly fills the buffer is reported as a warning, which U_FAILURE does
        // not catch, so it is tested separately.
        if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
            return {};
        return std::string(buffer, static_cast<size_t>(length));
    }

    // Expects an array that ends with a null pointer, as ICU's ISO lists do; a null array gives an
    // empty list.
    std::vector<std::string> codeList(const char* const* codes)
    {
        std::vector<std::string> list;
        for (; codes && *codes; ++codes)
            list.emplace_back(*codes);
        return list;
    }

} // namespace

Locale::Locale(std::string identifier)
    : m_identifier(std::move(identifier))
{
}

// The identifier is copied into the new object, so a Locale obtained earlier keeps its value when
// the current one is changed.
Locale Locale::current() { return Locale(currentIdentifier().get()); }

void Locale::setCurrentForTesting(std::string identifier) { currentIdentifier().set(std::move(identifier)); }

Locale Locale::posix() { return Locale("en_US_POSIX"); }

std::string Locale::languageCode() const { return localePart(m_identifier, uloc_getLanguage); }

std::string Locale::countryCode() const { return localePart(m_identifier, uloc_getCountry); }

std::string Locale::scriptCode() const { return localePart(m_identifier, uloc_getScript); }

MeasurementSystem Locale::measurementSystem() const
{
    UErrorCode status = U_ZERO_ERROR;
    auto system = ulocdata_getMeasurementSystem(m_identifier.c_str(), &status);
    if (U_FAILURE(status))
        return MeasurementSystem::Metric;
    switch (system) {
    case UMS_US:
        return MeasurementSystem::US;
    case UMS_UK:
        return MeasurementSystem::UK;
    // Takes in UMS_SI and any value not named above.
    default:
        return MeasurementSystem::Metric;
    }
}

std::string Locale::measurementSystemName() const
{
    switch (measurementSystem()) {
    case MeasurementSystem::US:
        return "U.S.";
    case MeasurementSystem::UK:
        return "U.K.";
    case MeasurementSystem::Metric:
        break;
    }
    return "Metric";
}

LocaleComponents Locale::componentsFromLocaleIdentifier(std::string_view identifier)
{
    // ICU needs terminated text, which a string_view does not promise, hence the copy.
    std::string text(identifier);
    // The order must follow the fields of LocaleComponents: all four are strings, so a swap would
    // still compile.
    return {
        localePart(text, uloc_getLanguage),
        localePart(text, uloc_getScript),
        localePart(text, uloc_getCountry),
        localePart(text, uloc_getVariant),
    };
}

std::string Locale::localeIdentifierFromComponents(const LocaleComponents& components)
{
    std::string identifier = components.languageCode;
    if (!components.scriptCode.empty())
        identifier += "_" + components.scriptCode;
    // The separator is written even for an empty country when a variant follows. { "en", "", "",
    // "POSIX" } grows from "en" to "en_" to "en__POSIX"; with a single "_" the variant would stand
    // in the country's place.
    if (!components.countryCode.empty() || !components.variantCode.empty())
        identifier += "_" + components.countryCode;
    if (!components.variantCode.empty())
        identifier += "_" + components.variantCode;
    return identifier;
}

const std::vector<std::string>& Locale::isoLanguageCodes()
{
    // Built on the first call and never freed, so callers may hold on to the reference.
    static const auto* codes = new std::vector<std::string>(codeList(uloc_getISOLanguages()));
    return *codes;
}

const std::vector<std::string>& Locale::isoCountryCodes()
{
    static const auto* codes = new std::vector<std::string>(codeList(uloc_getISOCountries()));
    return *codes;
}

std::vector<std::string> Locale::preferredLanguages()
{
    // The platform keeps the list among the user's settings; an empty list there stays empty.
    if (auto languages = UserDefaults::standardUserDefaults()->stringArrayForKey(UserDefaults::AppleLanguages))
        return *languages;
    // Reached when the user default is missing or is not a list made up of texts.
    return preferredLanguagesFact().get();
}

void Locale::setPreferredLanguagesForTesting(std::vector<std::string> languages)
{
    preferredLanguagesFact().set(std::move(languages));
}

std::string formatDescription(const Locale& locale) { return locale.identifier(); }

} // namespace platform
