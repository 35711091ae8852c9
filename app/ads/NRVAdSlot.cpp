/*
 * Builds an ad slot from a configuration dictionary by passing each member through one key-based
 * setter, which converts the value and ignores unknown keys.
 */
#include "app/ads/NRVAdSlot.h"

#include "app/ads/NRVAdConfigValues.h"
#include "app/ads/NRVParameter.h"

std::shared_ptr<NRVAdSlot> NRVAdSlot::instanceFromDictionary(const platform::Value& dictionary)
{
    auto slot = std::make_shared<NRVAdSlot>();
    slot->setAttributesFromDictionary(dictionary);
    return slot;
}

void NRVAdSlot::setAttributesFromDictionary(const platform::Value& dictionary)
{
    NRVAdConfigValues::forEachMember(
        dictionary, [this](const platform::Value& value, const std::string& key) { setValueForKey(value, key); });
}

void NRVAdSlot::setValueForKey(const platform::Value& value, const std::string& key)
{
    if (key == "slotName")
        m_slotName = NRVAdConfigValues::text(value);
    else if (key == "adUnitSuffix")
        m_adUnitSuffix = NRVAdConfigValues::text(value);
    else if (key == "requiresAdRefresh")
        m_requiresAdRefresh = NRVAdConfigValues::boolean(value).value_or(false);
    else if (key == "parameters") {
        // The old list is dropped first, so a second call replaces it instead of adding to it. An
        // element that is not a dictionary still adds a parameter, one with neither name nor
        // value.
        m_parameters.clear();
        if (auto* elements = value.array()) {
            for (auto& element : *elements)
                m_parameters.push_back(NRVParameter::instanceFromDictionary(element));
        }
    }
}
