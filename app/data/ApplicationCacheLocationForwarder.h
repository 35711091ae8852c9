#pragma once

#include "app/data/ApplicationCacheLocationChangedDelegate.h"

#include <memory>

// Hands the cache's deliveries to a listener it does not keep alive, so a screen that goes away
// is never called again and never held by the cache.
class ApplicationCacheLocationForwarder : public ApplicationCacheLocationChangedDelegate {
public:
    explicit ApplicationCacheLocationForwarder(std::weak_ptr<ApplicationCacheLocationChangedDelegate> listener)
        : m_listener(std::move(listener))
    {
    }
    void locationDataChanged(const std::shared_ptr<NRVLocation>& location) override
    {
        if (auto listener = m_listener.lock())
            listener->locationDataChanged(location);
    }

private:
    std::weak_ptr<ApplicationCacheLocationChangedDelegate> m_listener;
};
