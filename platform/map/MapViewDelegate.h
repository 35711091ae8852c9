#pragma once

#include <memory>

namespace platform {

class MapAnnotation;
class MapAnnotationView;
class MapOverlay;
class MapOverlayView;
class MapView;

// What a map view tells and asks its delegate, on the main thread. Every operation is optional; an
// answer of nothing gets the map view's default (no view for an overlay, the platform's pin for an
// annotation, the blue dot for the user's position).
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;

    virtual void mapViewRegionWillChangeAnimated(MapView&, bool animated) // mapView:regionWillChangeAnimated:
    {
        (void)animated;
    }
    virtual void mapViewRegionDidChangeAnimated(MapView&, bool animated) // mapView:regionDidChangeAnimated:
    {
        (void)animated;
    }
    virtual std::shared_ptr<MapOverlayView> mapViewViewForOverlay(
        MapView&, const std::shared_ptr<MapOverlay>&) // mapView:viewForOverlay:
    {
        return nullptr;
    }
    virtual std::shared_ptr<MapAnnotationView> mapViewViewForAnnotation(
        MapView&, const std::shared_ptr<MapAnnotation>&) // mapView:viewForAnnotation:
    {
        return nullptr;
    }
};

} // namespace platform
