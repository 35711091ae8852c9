#pragma once

namespace platform {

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
class LocationServices {
public:
    static bool locationServicesEnabled();
    static void setLocationServicesEnabled(bool);

    static LocationAuthorizationStatus authorizationStatus();
    static void setAuthorizationStatus(LocationAuthorizationStatus);
};

} // namespace platform
