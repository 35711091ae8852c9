#pragma once

#include "platform/base/Object.h"
#include "platform/location/Location.h"
#include "platform/location/LocationError.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// What a reverse geocoding found for a position.
struct Placemark {
    std::optional<std::string> postalCode;
    std::optional<std::string> locality;
    std::optional<std::string> isoCountryCode;
};

// The device's geocoder, standing in for the platform's: it turns a position into placemarks. No
// geocoding service is on this machine, so its answer is set by tests and the command line:
// placemarks, or an error (the default: no result for the position). Answers arrive on the main
// queue at a later turn, as the platform's do. `isAvailable` is the platform's "does this system
// have a geocoder class"; it can be switched off.
class Geocoder : public Object {
    PLATFORM_OBJECT(Geocoder, Object)
public:
    using Answer = std::variant<std::vector<Placemark>, LocationError>;
    using CompletionHandler = std::function<void(const std::vector<Placemark>&, const std::optional<LocationError>&)>;

    static bool isAvailable();
    static void setAvailable(bool);
    // The answer every later reverse geocoding gets; undone with the singletons.
    static void setAnswer(Answer);
    static Answer answer();

    Geocoder() = default;

    void reverseGeocodeLocationCompletionHandler(
        const Location&, CompletionHandler); // reverseGeocodeLocation:completionHandler:
    // Every position asked for, in order.
    static std::vector<Location> requestedLocations();
};

} // namespace platform
