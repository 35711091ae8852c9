#pragma once

#include "platform/values/Date.h"
#include "platform/values/Value.h"

#include <optional>
#include <string>

namespace platform {

// Distances in metres.
using LocationDistance = double;
using LocationAccuracy = double;

// The named accuracies a location manager can be asked for and that fixes are compared with.
inline constexpr LocationAccuracy kLocationAccuracyBest = -1;
inline constexpr LocationAccuracy kLocationAccuracyNearestTenMeters = 10;
inline constexpr LocationAccuracy kLocationAccuracyThreeKilometers = 3000;
// A manager without a distance filter reports every fix.
inline constexpr LocationDistance kLocationDistanceFilterNone = -1;

struct LocationCoordinate2D {
    double latitude { 0 };
    double longitude { 0 };

    bool operator==(const LocationCoordinate2D&) const = default;
};

// One position fix: where, how exactly (the radius of uncertainty in metres; negative when the
// fix is not valid) and when it was taken.
class Location {
public:
    Location() = default;
    Location(LocationCoordinate2D coordinate, LocationAccuracy horizontalAccuracy, Date timestamp)
        : m_coordinate(coordinate)
        , m_horizontalAccuracy(horizontalAccuracy)
        , m_timestamp(timestamp)
    {
    }

    LocationCoordinate2D coordinate() const { return m_coordinate; }
    LocationAccuracy horizontalAccuracy() const { return m_horizontalAccuracy; }
    Date timestamp() const { return m_timestamp; }

    // The dictionary form ("latitude", "longitude", "horizontalAccuracy", "timestamp"), which is how
    // a fix travels in notification user info.
    Value toValue() const;
    // Nothing unless the dictionary holds all four entries with values of their kind.
    static std::optional<Location> fromValue(const Value&);

    bool operator==(const Location&) const = default;

private:
    LocationCoordinate2D m_coordinate;
    LocationAccuracy m_horizontalAccuracy { -1 };
    Date m_timestamp;
};

// "<+40.712800,-74.006000> +/- 65.00m @ 2025-06-15 12:00:00 +0000".
std::string formatDescription(const Location&);

} // namespace platform
