#pragma once

#include "kzcore/foundation/KZJSONObject.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KZAdSlot;
class KZTokenDatasource;
class KZTokenizedString;

// The core library's model of the ad configuration document: the ad-unit prefix of the device's
// locale resolved once while reading, the slots by name with their full ad units, the refresh
// timers held within their bounds, and the video-ad address as a template filled on request.
class KZAdConfiguration : public KZJSONObject {
    PLATFORM_OBJECT(KZAdConfiguration, KZJSONObject)
public:
    static constexpr double kDefaultAutoRefreshInterval = 30;
    static constexpr double kDefaultMinimumRefreshInterval = 60;
    // The ad-unit prefix goes into every slot's ad unit, so only this much of it is kept.
    static constexpr size_t kMaximumAdUnitPrefixLength = 2048;

    KZAdConfiguration() = default;

    // No document is an assertion failure; a document that is not an object answers nothing.
    static std::shared_ptr<KZAdConfiguration> adConfigurationWithJSON(
        const std::optional<platform::Value>&); // adConfigurationWithJSON:

    // A missing name is an assertion failure.
    std::shared_ptr<KZAdSlot> adSlotForName(const std::optional<std::string>&) const; // adSlotForName:
    // The video-ad address with each token's value escaped as a URI component; the empty text
    // without a template. The data source is required.
    std::string gptURIUsingDatasource(KZTokenDatasource*) const; // gptURIUsingDatasource:

    const std::map<std::string, std::shared_ptr<KZAdSlot>>& adSlots() const { return m_adSlots; }
    const std::shared_ptr<KZTokenizedString>& gptURI() const { return m_gptURI; }
    double autoRefreshInterval() const { return m_autoRefreshInterval; }
    double mininumRefreshInterval() const { return m_mininumRefreshInterval; }

    // Typed members, each logging what it refuses and answering nothing then.
    std::optional<platform::Value> dictionaryNamedFromJSON(
        std::string_view name, const platform::Value& json) const; // dictionaryNamed:fromJSON:
    std::optional<platform::Value> arrayNamedFromJSON(
        std::string_view name, const platform::Value& json) const; // arrayNamed:fromJSON:
    std::optional<std::string> stringNamedFromJSON(
        std::string_view name, const platform::Value& json) const; // stringNamed:fromJSON:
    // A missing member gives the default silently; a number, or a text read as the platform reads
    // truth values, gives its reading; anything else is logged and gives the default.
    bool boolNamedFromJSONDefaultValue(std::string_view name, const platform::Value& json,
        bool defaultValue) const; // boolNamed:fromJSON:defaultValue:
    // A number (or a text that is one) raised to the minimum and then lowered to the maximum; the
    // default, unclamped, for a missing member or one that is not a number. A missing dictionary or
    // name is an assertion failure.
    double timeIntervalFromDictionaryWithNameDefaultValueMinimumValueMaximumValue(const platform::Value& dictionary,
        const std::optional<std::string>& name, double defaultValue, double minimumValue,
        double maximumValue) const; // timeIntervalFromDictionary:withName:defaultValue:minimumValue:maximumValue:

private:
    void updateBasicPropertiesFromDictionary(const platform::Value&); // updateBasicPropertiesFromDictionary:
    std::string findCurrentAdUnitPrefixUsingDictionary(
        const platform::Value&) const; // findCurrentAdUnitPrefixUsingDictionary:
    void updateAdSlotsFromDictionaryWithPrefix(
        const platform::Value&, const std::string& prefix); // updateAdSlotsFromDictionary:withPrefix:

    std::map<std::string, std::shared_ptr<KZAdSlot>> m_adSlots;
    std::shared_ptr<KZTokenizedString> m_gptURI;
    double m_autoRefreshInterval { kDefaultAutoRefreshInterval };
    double m_mininumRefreshInterval { kDefaultMinimumRefreshInterval };
};
