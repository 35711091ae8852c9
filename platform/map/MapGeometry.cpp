#include "platform/map/MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

bool MapRect::containsRect(const MapRect& other) const
{
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

MapRect MapRect::intersection(const MapRect& other) const
{
    double left = std::max(minX(), other.minX());
    double top = std::max(minY(), other.minY());
    double right = std::min(maxX(), other.maxX());
    double bottom = std::min(maxY(), other.maxY());
    if (right <= left || bottom <= top)
        return {};
    return mapRectMake(left, top, right - left, bottom - top);
}

MapRect MapRect::unionWith(const MapRect& other) const
{
    if (isEmpty())
        return other;
    if (other.isEmpty())
        return *this;
    double left = std::min(minX(), other.minX());
    double top = std::min(minY(), other.minY());
    return mapRectMake(left, top, std::max(maxX(), other.maxX()) - left, std::max(maxY(), other.maxY()) - top);
}

static double mapYForLatitude(double latitude)
{
    double clamped = std::clamp(latitude, -kMapMaximumLatitude, kMapMaximumLatitude);
    double radians = clamped * std::numbers::pi / 180;
    double mercator = std::log(std::tan(std::numbers::pi / 4 + radians / 2));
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
    region.span.latitudeDelta = latitudeForMapY(rect.minY()) - latitudeForMapY(rect.maxY());
    region.span.longitudeDelta = rect.size.width / kMapWorldSize * 360;
    return region;
}

} // namespace platform
