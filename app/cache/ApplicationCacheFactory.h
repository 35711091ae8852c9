#pragma once

#include "platform/base/Object.h"

#include <memory>

class ApplicationCache;

// Owns the one location-data cache, the file-system cache, for the life of the process. Making
// it also makes the cache the saved-place manager's way of resolving places.
class ApplicationCacheFactory : public platform::Object {
    PLATFORM_OBJECT(ApplicationCacheFactory, platform::Object)
public:
    static std::shared_ptr<ApplicationCacheFactory> sharedInstance();

    ApplicationCacheFactory();

    const std::shared_ptr<ApplicationCache>& cache() const { return m_cache; }

private:
    std::shared_ptr<ApplicationCache> m_cache;
};
