#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Layer.h"

#include <memory>
#include <vector>

namespace platform {

// A layer filled with a linear gradient. Points are in the unit square of the layer's bounds:
// (0, 0) top left, (1, 1) bottom right; the default runs from top centre to bottom centre.
class GradientLayer : public Layer {
    PLATFORM_OBJECT(GradientLayer, Layer)
public:
    GradientLayer() = default;
    static std::shared_ptr<GradientLayer> layer() { return std::make_shared<GradientLayer>(); }

    const std::vector<Color>& colors() const { return m_colors; }
    void setColors(std::vector<Color> colors) { m_colors = std::move(colors); }
    // Stops from 0 to 1, one per colour; empty spreads the colours evenly.
    const std::vector<double>& locations() const { return m_locations; }
    void setLocations(std::vector<double> locations) { m_locations = std::move(locations); }
    Point startPoint() const { return m_startPoint; }
    void setStartPoint(Point point) { m_startPoint = point; }
    Point endPoint() const { return m_endPoint; }
    void setEndPoint(Point point) { m_endPoint = point; }

    void drawInContext(BitmapContext&) override;

private:
    std::vector<Color> m_colors;
    std::vector<double> m_locations;
    Point m_startPoint { 0.5, 0 };
    Point m_endPoint { 0.5, 1 };
};

} // namespace platform
