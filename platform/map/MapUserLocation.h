#pragma once

#include "platform/base/Object.h"
#include "platform/location/Location.h"
#include "platform/map/MapAnnotation.h"

#include <optional>

namespace platform {

// The annotation of the device's own position on a map view that shows it; it follows the fixes
// of the location services.
class MapUserLocation : public Object, public MapAnnotation {
    PLATFORM_OBJECT(MapUserLocation, Object)
public:
    static constexpr const char* kTitle = "Current Location";

    LocationCoordinate2D coordinate() const override
    {
        return m_location ? m_location->coordinate() : LocationCoordinate2D {};
    }
    std::string title() const override { return kTitle; }

    // The last fix; nothing before the first.
    const std::optional<Location>& location() const { return m_location; }
    void setLocation(std::optional<Location> location) { m_location = std::move(location); }
    bool isUpdating() const { return m_isUpdating; }
    void setUpdating(bool updating) { m_isUpdating = updating; }

private:
    std::optional<Location> m_location;
    bool m_isUpdating { false };
};

} // namespace platform
