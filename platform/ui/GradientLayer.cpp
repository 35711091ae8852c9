/*
 * Paints the gradient clipped to the layer's bounds, then lets the base layer draw over it.
 */
#include "platform/ui/GradientLayer.h"

#include "platform/graphics/BitmapContext.h"

namespace platform {

void GradientLayer::drawInContext(BitmapContext& context)
{
    Rect area = bounds();
    // Maps unit points to bounds: with origin (10, 20) and size 100 by 50, (0.5, 1) becomes (60,
    // 70).
    auto place = [&](Point unit) {
        return Point { area.x() + unit.x * area.width(), area.y() + unit.y * area.height() };
    };
    if (!m_colors.empty() && !area.isEmpty()) {
        context.saveGState();
        context.clipToRect(area);
        context.drawLinearGradient(m_colors, m_locations, place(m_startPoint), place(m_endPoint));
        // Drops the clip before the base class draws.
        context.restoreGState();
    }
    Layer::drawInContext(context);
}

} // namespace platform
