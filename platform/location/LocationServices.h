#pragma once

#include <memory>

namespace platform {

class Location;
class LocationManager;
struct LocationError;

// What the application may ask of the authorization to use the device's position.
enum class LocationAuthorizationStatus : int {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3,
};

// The device's location services as the application sees them: whether they are switched on for
// the whole device and whether this application may use them. There is no positioning hardware
// here, so both answers are settings; tests set them, and every test starts from the defaults
// (services on, authorization not yet determined).
//
// The services also stand in for the hardware's reports: a fix or an error handed in here reaches
// every location manager that is receiving fixes at that moment, and a change of the
// authorization reaches every manager; each at the next turn of the main queue, as the device
// would deliver them.
class LocationServices {
public:
    static bool locationServicesEnabled();
    static void setLocationServicesEnabled(bool);

    static LocationAuthorizationStatus authorizationStatus();
    // Tells every manager when the status really changes.
    static void setAuthorizationStatus(LocationAuthorizationStatus);

    static void reportLocation(const Location&);
    static void reportError(const LocationError&);

    // Each manager adds itself when it is made; the list does not keep it alive.
    static void addManager(const std::shared_ptr<LocationManager>&);
};

} // namespace platform
