/*
 * Converts between coordinates and points of the square Mercator world, and does the rectangle
 * arithmetic on top of that. Longitude maps linearly to x, while latitude goes through
 * mapYForLatitude and its inverse latitudeForMapY. The region and span functions are built from
 * these, so a change to one direction must be matched in the other.
 */
#include "platform/map/MapGeometry.h"

#include "platform/graphics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

bool MapRect::containsRect(const MapRect& other) const
{
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

// The arithmetic is the screen rectangles' own, in map points.
static Rect asRect(const MapRect& rect)
{
    return Rect(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

static MapRect asMapRect(const Rect& rect) { return mapRectMake(rect.x(), rect.y(), rect.width(), rect.height()); }

MapRect MapRect::intersection(const MapRect& other) const
{
    return asMapRect(asRect(*this).intersection(asRect(other)));
}

MapRect MapRect::unionWith(const MapRect& other) const { return asMapRect(asRect(*this).unionWith(asRect(other))); }

static double mapYForLatitude(double latitude)
{
    // Without this limit the logarithm below would run off towards infinity at the poles.
    double clamped = std::clamp(latitude, -kMapMaximumLatitude, kMapMaximumLatitude);
    double radians = clamped * std::numbers::pi / 180;
    double mercator = std::log(std::tan(std::numbers::pi / 4 + radians / 2));
    // At latitude 0 the tangent is 1 and its logarithm 0, which gives half the world. The second
    // clamp removes rounding errors at the edges.
    return std::clamp((1 - mercator / std::numbers::pi) / 2, 0.0, 1.0) * kMapWorldSize;
}

static double latitudeForMapY(double y)
{
    double mercator = std::numbers::pi * (1 - 2 * y / kMapWorldSize);
    return std::atan(std::sinh(mercator)) * 180 / std::numbers::pi;
}

MapPoint mapPointForCoordinate(LocationCoordinate2D coordinate)
{
    return { (coordinate.longitude + 180) / 360 * kMapWorldSize, mapYForLatitude(coordinate.latitude) };
}

LocationCoordinate2D coordinateForMapPoint(MapPoint point)
{
    return { latitudeForMapY(point.y), point.x / kMapWorldSize * 360 - 180 };
}

MapSize mapSizeForCoordinateSpan(CoordinateSpan span, double latitude)
{
    // Each edge is projected by itself and clamped at the world's edge, so a span reaching past
    // the limit comes out shorter.
    double top = mapYForLatitude(latitude + span.latitudeDelta / 2);
    double bottom = mapYForLatitude(latitude - span.latitudeDelta / 2);
    return { span.longitudeDelta / 360 * kMapWorldSize, bottom - top };
}

MapRect mapRectForCoordinateRegion(const CoordinateRegion& region)
{
    MapPoint center = mapPointForCoordinate(region.center);
    MapSize size = mapSizeForCoordinateSpan(region.span, region.center.latitude);
    return { { center.x - size.width / 2, center.y - size.height / 2 }, size };
}

CoordinateRegion coordinateRegionForMapRect(const MapRect& rect)
{
    CoordinateRegion region;
    region.center = coordinateForMapPoint(rect.midPoint());
    // y grows southwards, so the top edge has the greater latitude and the difference is positive.
    region.span.latitudeDelta = latitudeForMapY(rect.minY()) - latitudeForMapY(rect.maxY());
    region.span.longitudeDelta = rect.size.width / kMapWorldSize * 360;
    return region;
}

} // namespace platform
