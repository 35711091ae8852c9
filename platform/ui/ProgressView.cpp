/*
 * Draws a grey track with a blue fill on top. A fraction set in code or by a layout file passes
 * through setProgressAnimated, which clamps it and asks for a redraw.
 */
#include "platform/ui/ProgressView.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/ui/LayoutCoder.h"

#include <algorithm>

namespace platform {

void ProgressView::setProgressAnimated(float progress, bool)
{
    m_progress = std::clamp(progress, 0.0f, 1.0f);
    setNeedsDisplay();
}

void ProgressView::drawRect(BitmapContext& context, const Rect&)
{
    auto area = bounds();
    context.setFillColor(Color::lightGrayColor());
    context.fillRect(area);
    context.setFillColor(Color::fromBytes(0, 122, 255));
    // At 0.25 a bar 150 wide gets a fill 37.5 wide.
    context.fillRect({ area.minX(), area.minY(), area.width() * m_progress, area.height() });
}

bool ProgressView::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key != "progress")
        return View::setLayoutProperty(key, value, coder);
    setProgress(static_cast<float>(coder.doubleValue(value)));
    return true;
}

} // namespace platform
