#pragma once

#include "app/data/NRVLocation.h"

#include <functional>
#include <memory>

class ApplicationCacheLocationChangedDelegate;
class NRVLocationIdentity;

// What the saved-place manager asks of the location-data cache: resolving a GPS position to a
// place, listening for a place's records, and the record stored for a place. The cache adopts it;
// the manager reaches it through NRVLocationManager::setLocationDataCacheProvider.
class NRVLocationDataCacheInterface {
public:
    using ResolvedPlaceCallback = std::function<void(const std::shared_ptr<NRVLocationIdentity>&)>;

    virtual ~NRVLocationDataCacheInterface() = default;

    // Asks the weather-data client for the place at the coordinate; the callback gets the place.
    virtual void getLocationForCoordinatesCallback(NRVLocation::Coordinate, ResolvedPlaceCallback)
        = 0; // getLocationForCoordinates:callbackObject:callbackSelector:
    // Files the listener under the place; it hears the stored record at once, or the requested one later.
    virtual void startListeningForLocationIdDelegate(const std::shared_ptr<NRVLocationIdentity>&,
        const std::shared_ptr<ApplicationCacheLocationChangedDelegate>&)
        = 0; // startListeningForLocationId:delegate:
    // The stored record of the place, or null.
    virtual std::shared_ptr<NRVLocation> cachedLocation(const std::shared_ptr<NRVLocationIdentity>&)
        = 0; // cachedLocation:
};
