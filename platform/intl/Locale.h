#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The parts of a locale identifier; an absent part is empty.
struct LocaleComponents {
    std::string languageCode;
    std::string scriptCode;
    std::string countryCode;
    std::string variantCode;
    bool operator==(const LocaleComponents&) const = default;
};

enum class MeasurementSystem { Metric, US, UK };

// A locale, named by its identifier ("en_US", "fr_CA", "zh_Hans_TW"). The identifier is kept as given.
class Locale {
public:
    explicit Locale(std::string identifier);

    // The device's locale: the process's locale settings, en_US in tests; settable for tests.
    static Locale current();
    static void setCurrentForTesting(std::string identifier);
    // "en_US_POSIX": the locale of texts machines read and write.
    static Locale posix();
    static constexpr const char* kTestIdentifier = "en_US";

    const std::string& identifier() const { return m_identifier; }
    std::string languageCode() const;
    std::string countryCode() const;
    std::string scriptCode() const;
    MeasurementSystem measurementSystem() const;
    bool usesMetricSystem() const { return measurementSystem() != MeasurementSystem::US; }
    // The measurement system's name as the platform gives it: "Metric", "U.S." or "U.K.".
    std::string measurementSystemName() const;

    static LocaleComponents componentsFromLocaleIdentifier(std::string_view);
    // The parts joined by "_": { "fr", "", "CA" } gives "fr_CA"; a variant without a country "en__POSIX".
    static std::string localeIdentifierFromComponents(const LocaleComponents&);

    // Every ISO 639 language code and ISO 3166 country code the platform knows.
    static const std::vector<std::string>& isoLanguageCodes();
    static const std::vector<std::string>& isoCountryCodes();

    // The user's languages, most preferred first ("en", "fr", "zh-Hans"): the "AppleLanguages" user
    // default when it holds a list of texts, else the device's language settings ("en" in tests).
    static std::vector<std::string> preferredLanguages();
    // Sets the device's language settings; the user default still comes first when it is there.
    static void setPreferredLanguagesForTesting(std::vector<std::string>);

    bool operator==(const Locale& other) const { return m_identifier == other.m_identifier; }

private:
    std::string m_identifier;
};

std::string formatDescription(const Locale&);

} // namespace platform
