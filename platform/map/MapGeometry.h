#pragma once

#include "platform/location/Location.h"

namespace platform {

// The flat world map of the map view: the spherical Mercator projection of the globe onto a square
// of 2^28 by 2^28 map points, origin at the top-left corner (180° west, 85.05° north), y growing
// southwards. The world does not wrap at the date line.
inline constexpr double kMapWorldSize = 268435456.0;
// Latitudes beyond this do not fit in the square world and are clamped to it.
inline constexpr double kMapMaximumLatitude = 85.05112878;

// Screen points per map point.
using MapZoomScale = double;

struct MapPoint {
    double x { 0 };
    double y { 0 };
    bool operator==(const MapPoint&) const = default;
};

struct MapSize {
    double width { 0 };
    double height { 0 };
    bool operator==(const MapSize&) const = default;
};

struct MapRect {
    MapPoint origin;
    MapSize size;

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    MapPoint midPoint() const { return { midX(), midY() }; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    // The origin counts as inside, the far edges do not.
    bool contains(MapPoint p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool containsRect(const MapRect&) const;
    // True when the two share an area (touching edges do not count).
    bool intersects(const MapRect& other) const { return !intersection(other).isEmpty(); }
    // The common part; an empty rectangle at the origin when there is none.
    MapRect intersection(const MapRect&) const;
    // The smallest rectangle holding both; an empty one leaves the other unchanged.
    MapRect unionWith(const MapRect&) const;
    MapRect offsetBy(double dx, double dy) const { return { { origin.x + dx, origin.y + dy }, size }; }

    bool operator==(const MapRect&) const = default;
};

inline constexpr MapRect mapRectMake(double x, double y, double width, double height)
{
    return { { x, y }, { width, height } };
}

inline constexpr MapRect mapRectWorld() { return { { 0, 0 }, { kMapWorldSize, kMapWorldSize } }; }

struct CoordinateSpan {
    double latitudeDelta { 0 };
    double longitudeDelta { 0 };
    bool operator==(const CoordinateSpan&) const = default;
};

// A centre and the span of latitudes and longitudes around it.
struct CoordinateRegion {
    LocationCoordinate2D center;
    CoordinateSpan span;
    bool operator==(const CoordinateRegion&) const = default;
};

// Latitudes beyond ±85.05112878° land on the world's top or bottom edge.
MapPoint mapPointForCoordinate(LocationCoordinate2D);
LocationCoordinate2D coordinateForMapPoint(MapPoint);
// The map size a span covers around a latitude (the height grows towards the poles).
MapSize mapSizeForCoordinateSpan(CoordinateSpan, double latitude);
// The rectangle centred on the region's centre, as large as its span there.
MapRect mapRectForCoordinateRegion(const CoordinateRegion&);
// The region whose centre is the rectangle's midpoint and whose span reaches from its top edge to
// its bottom edge and from its left edge to its right edge.
CoordinateRegion coordinateRegionForMapRect(const MapRect&);

} // namespace platform
