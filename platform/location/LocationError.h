#pragma once

#include <string>

namespace platform {

// Why a location manager could not deliver a fix.
struct LocationError {
    enum Code : int {
        // No fix for now; the manager keeps trying.
        LocationUnknown = 0,
        // The user refused this application the use of the position.
        Denied = 1,
        Network = 2,
    };

    int code { LocationUnknown };
    std::string description;
};

// "Location error 1: The user denied the use of location services".
std::string formatDescription(const LocationError&);

} // namespace platform
