#pragma once

#include <functional>
#include <optional>

// Where the targeting reads the last GPS fix: the application delegate, which keeps the coordinate
// its location-manager callback last stored, installs its reader at launch. Until then (and at
// the start of every test) there is no fix.
namespace AdGPSLocationSource {

struct Coordinate {
    double latitude { 0 };
    double longitude { 0 };
};

using Reader = std::function<std::optional<Coordinate>()>;

void setReader(Reader);
// Nothing without a reader.
std::optional<Coordinate> gpsLocation();

} // namespace AdGPSLocationSource
