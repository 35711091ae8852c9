#pragma once

#include "platform/location/Location.h"
#include "platform/location/LocationManagerDelegate.h"

#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// One client's view of the positioning hardware: what accuracy it wants, how far the device must
// move between reports, and whether position updates or significant-change monitoring run. Fixes,
// errors and authorization changes reach the delegate on the main queue. There is no hardware
// here: `LocationServices` hands in the fixes and errors (tests feed them) and announces
// authorization changes to every manager. Safe to use from any thread.
class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    static std::shared_ptr<LocationManager> create();
    ~LocationManager();

    LocationAccuracy desiredAccuracy() const;
    void setDesiredAccuracy(LocationAccuracy);
    LocationDistance distanceFilter() const;
    void setDistanceFilter(LocationDistance);

    // Not kept alive; a delegate that has gone away is simply not told.
    std::shared_ptr<LocationManagerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<LocationManagerDelegate>);

    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const;
    void startMonitoringSignificantLocationChanges();
    void stopMonitoringSignificantLocationChanges();
    bool isMonitoringSignificantLocationChanges() const;

    // The last fix delivered to the delegate.
    std::optional<Location> location() const;

    // From `LocationServices`: whether the manager wants fixes now, and the hand-over of one event.
    bool isReceivingFixes() const;
    void deliverLocation(const Location&);
    void deliverError(const LocationError&);
    void deliverAuthorizationStatus(LocationAuthorizationStatus);

    LocationManager() = default;

private:
    mutable std::mutex m_lock;
    LocationAccuracy m_desiredAccuracy { kLocationAccuracyBest };
    LocationDistance m_distanceFilter { kLocationDistanceFilterNone };
    std::weak_ptr<LocationManagerDelegate> m_delegate;
    bool m_isUpdatingLocation { false };
    bool m_isMonitoringSignificantChanges { false };
    std::optional<Location> m_location;
};

} // namespace platform
