/*
 * Builds an ad-unit prefix from a configuration dictionary, taking its three known members as
 * text.
 */
#include "app/ads/NRVAdUnitPrefix.h"

#include "app/ads/NRVAdConfigValues.h"

std::shared_ptr<NRVAdUnitPrefix> NRVAdUnitPrefix::instanceFromDictionary(const platform::Value& dictionary)
{
    auto prefix = std::make_shared<NRVAdUnitPrefix>();
    prefix->setAttributesFromDictionary(dictionary);
    return prefix;
}

void NRVAdUnitPrefix::setAttributesFromDictionary(const platform::Value& dictionary)
{
    if (!dictionary.isDictionary())
        return;
    // A member that is absent leaves its field as it was, so calling this on a filled object
    // updates only the fields the dictionary names.
    if (auto* prefix = dictionary.find("adUnitPrefix"))
        m_adUnitPrefix = NRVAdConfigValues::text(*prefix);
    if (auto* language = dictionary.find("language"))
        m_language = NRVAdConfigValues::text(*language);
    if (auto* region = dictionary.find("region"))
        m_region = NRVAdConfigValues::text(*region);
}
