/*
 * Turns the parsed ad document into slot, prefix and timer records and answers look-ups on them.
 * Every member of the document passes through `setValueForKey`, which picks the field by name. An
 * ad-unit identifier is then put together from two independent searches, one for the device's
 * language and region and one for the slot name.
 */
#include "app/ads/NRVAdConfig.h"

#include "app/ads/NRVAdConfigTimers.h"
#include "app/ads/NRVAdConfigValues.h"
#include "app/ads/NRVAdSlot.h"
#include "app/ads/NRVAdUnitPrefix.h"
#include "kzcore/foundation/NSLocaleKZ.h"
#include "platform/base/Log.h"
#include "platform/intl/UnicodeText.h"

std::shared_ptr<NRVAdConfig> NRVAdConfig::instanceFromDictionary(const platform::Value& dictionary)
{
    auto config = std::make_shared<NRVAdConfig>();
    config->setAttributesFromDictionary(dictionary);
    return config;
}

void NRVAdConfig::setAttributesFromDictionary(const platform::Value& dictionary)
{
    NRVAdConfigValues::forEachMember(
        dictionary, [this](const platform::Value& value, const std::string& key) { setValueForKey(value, key); });
}

void NRVAdConfig::setValueForKey(const platform::Value& value, const std::string& key)
{
    if (key == "adSlots") {
        // Emptied first, so a repeated key replaces the list instead of adding to it, and a value
        // that is no array leaves it empty.
        m_adSlots.clear();
        if (auto* elements = value.array()) {
            for (auto& element : *elements)
                m_adSlots.push_back(NRVAdSlot::instanceFromDictionary(element));
        }
    } else if (key == "adUnitPrefixes") {
        m_adUnitPrefixes.clear();
        if (auto* elements = value.array()) {
            for (auto& element : *elements)
                m_adUnitPrefixes.push_back(NRVAdUnitPrefix::instanceFromDictionary(element));
        }
    } else if (key == "timers")
        m_timers = value.isDictionary() ? NRVAdConfigTimers::instanceFromDictionary(value) : nullptr;
    else if (key == "gpt_url") {
        // An object without "umuri" clears a template set earlier.
        auto* umuri = value.find("umuri");
        m_gptUrl = umuri ? NRVAdConfigValues::text(*umuri) : std::nullopt;
    }
}

std::shared_ptr<NRVAdSlot> NRVAdConfig::adSlotForSlotName(const std::string& slotName) const
{
    for (auto& slot : m_adSlots) {
        // A slot without a name equals no text, not even the empty one.
        if (slot->slotName() == slotName)
            return slot;
    }
    platform::logFormat("no slot available in config: %@", slotName);
    return nullptr;
}

std::shared_ptr<NRVAdUnitPrefix> NRVAdConfig::adUnitPrefixForLocale(const platform::Locale*) const
{
    auto identifier = NSLocaleKZ::normalizedLocaleIdentifier();
    auto language = platform::lowercaseString(identifier.substr(0, 2));
    // For "en_US" the language is "en" and the region, from the fourth character on, is "US"; a
    // bare "en" gives an empty region. The size check matters because `substr` throws when it
    // starts past the end.
    auto region = identifier.size() > 3 ? identifier.substr(3) : std::string();
    // The comparison is exact, so region case counts, and an entry lacking the field matches
    // neither a code nor "*".
    auto matches = [](const std::optional<std::string>& field, const std::string& wanted) { return field == wanted; };

    auto firstAmong = [&](const std::string& wantedLanguage, const std::string& wantedRegion) {
        for (auto& entry : m_adUnitPrefixes) {
            if (matches(entry->language(), wantedLanguage) && matches(entry->region(), wantedRegion))
                return entry;
        }
        return std::shared_ptr<NRVAdUnitPrefix>();
    };
    auto hasLanguage = [&](const std::string& wantedLanguage) {
        for (auto& entry : m_adUnitPrefixes) {
            if (matches(entry->language(), wantedLanguage))
                return true;
        }
        return false;
    };

    // Kind of match outranks list order: for "en_US" with the entries (*, US) and (en, *), the
    // second wins. A language listed only for other regions does not end the search: with (en, GB)
    // and (*, *), both tries here fail and the wildcard block below returns (*, *).
    if (hasLanguage(language)) {
        if (auto entry = firstAmong(language, region))
            return entry;
        if (auto entry = firstAmong(language, "*"))
            return entry;
    }
    if (hasLanguage("*")) {
        if (auto entry = firstAmong("*", region))
            return entry;
        if (auto entry = firstAmong("*", "*"))
            return entry;
    }
    platform::logFormat("No match found for Locale: %@_%@", language, region);
    return nullptr;
}

std::string NRVAdConfig::adUnitIDForLocaleAndSlotName(const platform::Locale* locale, const std::string& slotName) const
{
    // Both searches run before either result is tested, so a missing prefix and a missing slot are
    // each logged.
    auto prefix = adUnitPrefixForLocale(locale);
    auto slot = adSlotForSlotName(slotName);
    if (!prefix || !slot)
        return {};
    // A record without its text adds nothing: prefix "/a" and suffix "/f" give "/a/f", and a slot
    // with no suffix gives "/a".
    return prefix->adUnitPrefix().value_or("") + slot->adUnitSuffix().value_or("");
}
