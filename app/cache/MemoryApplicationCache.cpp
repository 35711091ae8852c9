/*
 * Keeps location records in a map keyed by place identifier and lets a repeating timer age them.
 * Stores, lookups, removals and validation each hold the lock while they touch the map. Calls to
 * the data source made there are handed to the lock's defer.
 */
#include "app/cache/MemoryApplicationCache.h"

#include "app/data/NRVLocation.h"
#include "platform/runloop/Timer.h"

#include <vector>

std::shared_ptr<MemoryApplicationCache> MemoryApplicationCache::create()
{
    auto cache = std::make_shared<MemoryApplicationCache>();
    cache->startObserving();
    // The timer's callback holds only a weak pointer; a strong one would let cache and timer own
    // each other, and the destructor that stops the timer would never run.
    std::weak_ptr<MemoryApplicationCache> weakCache = cache;
    cache->m_locationTimer = platform::Timer::scheduledTimer(kValidationInterval, true, [weakCache](platform::Timer&) {
        if (auto self = weakCache.lock())
            self->validateCacheContents();
    });
    return cache;
}

MemoryApplicationCache::~MemoryApplicationCache()
{
    if (m_locationTimer)
        m_locationTimer->invalidate();
    if (auto client = datasource())
        client->cancelAllRequests();
}

void MemoryApplicationCache::validateCacheContents()
{
    platform::DeferringMutex::Section section(this->lock());
    std::vector<std::shared_ptr<NRVLocation>> requests;
    // An invalid record is queued and erased, a stale one is queued and kept; the queue's shared
    // pointer keeps the erased record alive for its request. Without a data source invalid records
    // still go, and nothing is requested.
    std::erase_if(m_locationCache, [&](const auto& entry) {
        auto& record = entry.second;
        if (record->isInvalid() || record->isStale())
            requests.push_back(record);
        return record->isInvalid();
    });
    if (auto client = datasource()) {
        this->lock().defer([client, requests] {
            for (auto& record : requests)
                client->requestLocation(record);
        });
    }
}

std::shared_ptr<NRVLocation> MemoryApplicationCache::cachedLocation(const std::shared_ptr<NRVLocationIdentity>& place)
{
    if (!place)
        return nullptr;
    platform::DeferringMutex::Section section(this->lock());
    // Age is not checked here, so an expired record is still answered until the next validation
    // erases it.
    auto entry = m_locationCache.find(place->identifierAsString());
    return entry != m_locationCache.end() ? entry->second : nullptr;
}

void MemoryApplicationCache::storeLocation(const std::shared_ptr<NRVLocation>& record)
{
    if (!record)
        return;
    platform::DeferringMutex::Section section(this->lock());
    // A record already held for the same identifier is replaced, and this happens before the
    // delegates are notified.
    m_locationCache[record->identifierAsString()] = record;
    notifyDelegatesForLocation(record);
}

void MemoryApplicationCache::removeLocationHavingId(const std::shared_ptr<NRVLocationIdentity>& place)
{
    if (!place)
        return;
    platform::DeferringMutex::Section section(this->lock());
    if (auto client = datasource())
        this->lock().defer([client, place] { client->cancelRequestForLocation(place); });
    m_locationCache.erase(place->identifierAsString());
}

void MemoryApplicationCache::removeAllLocations()
{
    platform::DeferringMutex::Section section(this->lock());
    if (auto client = datasource())
        this->lock().defer([client] { client->cancelRequestsForAllLocations(); });
    m_locationCache.clear();
}
