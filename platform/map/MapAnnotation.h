#pragma once

#include "platform/location/Location.h"

#include <string>

namespace platform {

// A point on the map with the texts its callout shows (empty when it has none).
class MapAnnotation {
public:
    virtual ~MapAnnotation() = default;

    virtual LocationCoordinate2D coordinate() const = 0;
    virtual std::string title() const { return {}; }
    virtual std::string subtitle() const { return {}; }
};

} // namespace platform
