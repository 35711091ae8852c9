/*
 * Works out a map view's scale from widths alone, guarding each division against zero.
 */
#include "app/screens/MKMapViewNRV.h"

#include "platform/map/MapView.h"

#include <cmath>

namespace MKMapViewNRV {

float zoomScale(const platform::MapView& mapView)
{
    double boundsWidth = mapView.bounds().width();
    double visibleWidth = mapView.visibleMapRect().size.width;
    if (boundsWidth == 0 || visibleWidth == 0)
        return 0;
    return static_cast<float>(boundsWidth / visibleWidth);
}

float actualZoomLevel(const platform::MapView& mapView)
{
    float longitudeDelta = static_cast<float>(mapView.region().span.longitudeDelta);
    float boundsWidth = static_cast<float>(mapView.bounds().width());
    if (longitudeDelta == 0 || boundsWidth == 0)
        return 0;
    float degreesPerPoint = longitudeDelta / boundsWidth;
    // The world's width in 256-point tiles. A 360 degree span over 512 points is 0.703125 degrees
    // per point, so 2 tiles and level 1.
    float tiles = 360 / degreesPerPoint / 256;
    return static_cast<float>(std::log2(static_cast<double>(tiles)));
}

} // namespace MKMapViewNRV
