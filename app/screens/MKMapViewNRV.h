#pragma once

namespace platform {
class MapView;
}

// The map view's scale, as the map feature measures it.
namespace MKMapViewNRV {

// Screen points per map point: the bounds width over the visible map rectangle's width; 0 when
// either width is 0.
float zoomScale(const platform::MapView&);
// log2(360 / (visible longitude span / bounds width) / 256); 0 when either is 0.
float actualZoomLevel(const platform::MapView&);

} // namespace MKMapViewNRV
