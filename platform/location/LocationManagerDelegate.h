#pragma once

#include "platform/location/Location.h"
#include "platform/location/LocationError.h"
#include "platform/location/LocationServices.h"

#include <optional>

namespace platform {

class LocationManager;

// What a location manager tells its delegate, always on the main queue. Every operation is
// optional.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;

    // `oldLocation` is the fix this manager delivered before, if any.
    virtual void locationManagerDidUpdateToLocationFromLocation(LocationManager&, const Location& newLocation,
        const std::optional<Location>& oldLocation) // locationManager:didUpdateToLocation:fromLocation:
    {
        (void)newLocation;
        (void)oldLocation;
    }
    virtual void locationManagerDidFailWithError(
        LocationManager&, const LocationError&) // locationManager:didFailWithError:
    {
    }
    virtual void locationManagerDidChangeAuthorizationStatus(
        LocationManager&, LocationAuthorizationStatus) // locationManager:didChangeAuthorizationStatus:
    {
    }
};

} // namespace platform
