/*
 * Reads the two refresh intervals from the configuration's timers object, accepting a number or a
 * text that reads as one.
 */
#include "app/ads/NRVAdConfigTimers.h"

#include "app/ads/NRVAdConfigValues.h"

std::shared_ptr<NRVAdConfigTimers> NRVAdConfigTimers::instanceFromDictionary(const platform::Value& dictionary)
{
    auto timers = std::make_shared<NRVAdConfigTimers>();
    timers->setAttributesFromDictionary(dictionary);
    return timers;
}

void NRVAdConfigTimers::setAttributesFromDictionary(const platform::Value& dictionary)
{
    if (!dictionary.isDictionary())
        return;
    // An absent member leaves its field as it was, while one that does not read as a number clears
    // it.
    if (auto* seconds = dictionary.find("autoRefreshSeconds"))
        m_autoRefreshSeconds = NRVAdConfigValues::number(*seconds);
    if (auto* seconds = dictionary.find("mininumRefreshIntervalSeconds"))
        m_mininumRefreshIntervalSeconds = NRVAdConfigValues::number(*seconds);
}
