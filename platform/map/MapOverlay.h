#pragma once

#include "platform/map/MapGeometry.h"

namespace platform {

// Something drawn over an area of the map by its overlay view. The map view may ask these from
// its drawing threads.
class MapOverlay {
public:
    virtual ~MapOverlay() = default;

    virtual MapRect boundingMapRect() const = 0;
    // The overlay's centre as a coordinate.
    virtual LocationCoordinate2D coordinate() const = 0;
    // Whether the overlay draws anything in the rectangle; by default, whether its bounding
    // rectangle meets it.
    virtual bool intersectsMapRect(const MapRect& rect) const
    {
        return boundingMapRect().intersects(rect);
    } // intersectsMapRect:
};

} // namespace platform
