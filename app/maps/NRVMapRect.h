#pragma once

#include "platform/map/MapGeometry.h"

// The map feature's names for the map view's geometry: map points on the flat world of 2^28 by
// 2^28 map points, origin at the top-left corner.
using NRVMapPoint = platform::MapPoint;
using NRVMapSize = platform::MapSize;
using NRVMapRect = platform::MapRect;

inline constexpr NRVMapRect NRVMapRectMake(double x, double y, double width, double height)
{
    return platform::mapRectMake(x, y, width, height);
}

// The world's width and height in map points.
inline constexpr double kNRVMapWorldSize = platform::kMapWorldSize;
