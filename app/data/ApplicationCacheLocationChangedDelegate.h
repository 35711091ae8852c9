#pragma once

#include <memory>

class NRVLocation;

// A listener of the location-data cache: told each place record the cache holds or receives for a
// place it listens to.
class ApplicationCacheLocationChangedDelegate {
public:
    virtual ~ApplicationCacheLocationChangedDelegate() = default;
    virtual void locationDataChanged(const std::shared_ptr<NRVLocation>&) = 0; // locationDataChanged:
};
