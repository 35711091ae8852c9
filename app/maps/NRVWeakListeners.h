#pragma once

#include "app/data/ApplicationCacheLocationChangedDelegate.h"
#include "app/maps/NRVMapConfigurationChangedDelegate.h"

#include <memory>

// The caches keep their listeners until they stop listening. These hand a cache's calls to an
// owner they do not keep alive, so a screen or controller that is let go is never called again and
// never kept for good; the owner registers the forwarder and ends the registration itself.
template <typename Owner> class NRVWeakLocationListener : public ApplicationCacheLocationChangedDelegate {
public:
    explicit NRVWeakLocationListener(std::weak_ptr<Owner> owner)
        : m_owner(std::move(owner))
    {
    }
    void locationDataChanged(const std::shared_ptr<NRVLocation>& location) override
    {
        if (auto owner = m_owner.lock())
            owner->locationDataChanged(location);
    }

private:
    std::weak_ptr<Owner> m_owner;
};

template <typename Owner> class NRVWeakMapConfigurationListener : public NRVMapConfigurationChangedDelegate {
public:
    explicit NRVWeakMapConfigurationListener(std::weak_ptr<Owner> owner)
        : m_owner(std::move(owner))
    {
    }
    void mapConfigurationChanged(const std::shared_ptr<NRVMapTileConfig>& config) override
    {
        if (auto owner = m_owner.lock())
            owner->mapConfigurationChanged(config);
    }

private:
    std::weak_ptr<Owner> m_owner;
};
