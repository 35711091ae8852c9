/*
 * Builds the factory on first request, with its cache and the place manager's link to it.
 */
#include "app/cache/ApplicationCacheFactory.h"

#include "app/cache/FileSystemApplicationCache.h"
#include "app/data/NRVLocationManager.h"
#include "platform/base/SingletonRegistry.h"

std::shared_ptr<ApplicationCacheFactory> ApplicationCacheFactory::sharedInstance()
{
    return platform::singletonMadeOnce<ApplicationCacheFactory>(
        [] { return std::make_shared<ApplicationCacheFactory>(); });
}

ApplicationCacheFactory::ApplicationCacheFactory()
    : m_cache(FileSystemApplicationCache::create())
{
    // The factory is looked up at each call, so the provider holds no pointer to it.
    NRVLocationManager::setLocationDataCacheProvider([] { return ApplicationCacheFactory::sharedInstance()->cache(); });
}
