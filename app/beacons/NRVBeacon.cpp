/*
 * Starts both variable tables as dictionaries, so the keyed setters have one to write into from
 * the first call, and drops null addresses so readers of urls() can dereference each entry.
 */
#include "app/beacons/NRVBeacon.h"

#include "app/beacons/NRVBeaconURL.h"

NRVBeacon::NRVBeacon()
    : m_setBefore(platform::Value::makeDictionary())
    , m_setAfter(platform::Value::makeDictionary())
{
}

void NRVBeacon::addUrlsObject(std::shared_ptr<NRVBeaconURL> url)
{
    if (url)
        m_urls.push_back(std::move(url));
}

void NRVBeacon::setBeforeStringForKey(const std::string& value, const std::string& key) { m_setBefore.set(key, value); }

void NRVBeacon::setAfterStringForKey(const std::string& value, const std::string& key) { m_setAfter.set(key, value); }
