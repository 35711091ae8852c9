#include "app/shell/NRVBaseMasterViewController.h"

#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"

// The cache's list holds the root while it listens, so the root cannot go away before it stops:
// stopping belongs to viewDidUnload.

std::shared_ptr<ApplicationCacheLocationChangedDelegate> NRVBaseMasterViewController::asListener()
{
    return std::static_pointer_cast<ApplicationCacheLocationChangedDelegate>(sharedAs<NRVBaseMasterViewController>());
}

void NRVBaseMasterViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    if (auto cache = ApplicationCacheFactory::sharedInstance()->cache())
        cache->startListeningForCurrentLocationWithDelegate(asListener());
}

void NRVBaseMasterViewController::viewDidUnload()
{
    NRVViewController::viewDidUnload();
    if (auto cache = ApplicationCacheFactory::sharedInstance()->cache())
        cache->stopListeningForCurrentLocationWithDelegate(asListener());
    m_viewControllers.clear();
}
