#pragma once

#include "app/cache/ApplicationCache.h"
#include "platform/base/KeyedHash.h"

#include <memory>
#include <string>

namespace platform {
class Timer;
}

// A location-data cache that keeps its records in memory only. Every 45 s it forgets and asks
// again for invalid records and asks again for stale ones, for every place alike, without asking
// whether the network is reachable.
class MemoryApplicationCache : public ApplicationCache {
    PLATFORM_OBJECT(MemoryApplicationCache, ApplicationCache)
public:
    static constexpr platform::TimeInterval kValidationInterval = 45;

    // Arms the repeating validation timer.
    static std::shared_ptr<MemoryApplicationCache> create();

    MemoryApplicationCache() = default;
    // Stops the timer and cancels every request of the client.
    ~MemoryApplicationCache() override;

    void validateCacheContents();

    std::shared_ptr<NRVLocation> cachedLocation(const std::shared_ptr<NRVLocationIdentity>&) override;
    void storeLocation(const std::shared_ptr<NRVLocation>&) override;
    void removeLocationHavingId(const std::shared_ptr<NRVLocationIdentity>&) override;
    void removeAllLocations() override;

private:
    platform::KeyedStringMap<std::shared_ptr<NRVLocation>> m_locationCache;
    std::shared_ptr<platform::Timer> m_locationTimer;
};
