/*
 * Maps touches along a track to a value in a range and draws the track and knob from that value.
 * The tracking methods feed trackTo, which converts the point, stores the value and either sends
 * value-changed or notes it for endTrackingAt. The setters for value and limits all pass through
 * setValueAnimated, which does the clamping and asks for a redraw.
 */
#include "platform/ui/Slider.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/ui/LayoutCoder.h"

#include <algorithm>

namespace platform {

void Slider::setValueAnimated(float value, bool)
{
    // std::clamp needs its lower bound not above its upper one; the inner max guarantees that.
    m_value = std::clamp(value, m_minimumValue, std::max(m_minimumValue, m_maximumValue));
    setNeedsDisplay();
}

void Slider::setMinimumValue(float minimum)
{
    // A minimum above the maximum pushes the maximum up with it: from 0 to 1, a minimum of 5 makes
    // both limits 5, and setting the value again moves it to 5.
    m_minimumValue = minimum;
    m_maximumValue = std::max(m_maximumValue, minimum);
    setValue(m_value);
}

void Slider::setMaximumValue(float maximum)
{
    m_maximumValue = maximum;
    m_minimumValue = std::min(m_minimumValue, maximum);
    setValue(m_value);
}

float Slider::valueForLocation(Point point) const
{
    // At 223 wide and 30 high the knob is 23, so its centre travels 200 from x = 11.5, and a touch
    // at 111.5 gives half the range. A control no wider than its knob has no travel and yields the
    // minimum.
    double travel = knobTravelLength();
    double fraction = travel > 0 ? std::clamp((point.x - knobTravelStart()) / travel, 0.0, 1.0) : 0;
    return static_cast<float>(m_minimumValue + fraction * (m_maximumValue - m_minimumValue));
}

void Slider::trackTo(Point point)
{
    float value = valueForLocation(point);
    // Moves that leave the value unchanged, such as dragging on past an end, send nothing.
    if (value == m_value)
        return;
    setValue(value);
    if (m_isContinuous)
        sendActionsForControlEvents(ControlEventValueChanged);
    else
        m_hasPendingChange = true;
}

bool Slider::beginTrackingAt(Point point)
{
    // Cleared so that a change left over from an earlier touch isn't reported at the end of this
    // one.
    m_hasPendingChange = false;
    trackTo(point);
    return true;
}

bool Slider::continueTrackingAt(Point point)
{
    trackTo(point);
    return true;
}

void Slider::endTrackingAt(Point)
{
    if (m_hasPendingChange)
        sendActionsForControlEvents(ControlEventValueChanged);
    m_hasPendingChange = false;
}

void Slider::drawRect(BitmapContext& context, const Rect&)
{
    auto area = bounds();
    double range = m_maximumValue - m_minimumValue;
    // Equal limits would divide by zero, so the knob then rests at the start.
    double fraction = range > 0 ? (m_value - m_minimumValue) / range : 0;
    double thumbX = knobTravelStart() + fraction * knobTravelLength();
    context.setFillColor(Color::fromBytes(0, 122, 255));
    context.fillRect({ area.minX(), area.midY() - 1, thumbX - area.minX(), 2 });
    context.setFillColor(Color::lightGrayColor());
    context.fillRect({ thumbX, area.midY() - 1, area.maxX() - thumbX, 2 });
    context.setFillColor(Color::whiteColor());
    double knob = knobDiameter();
    context.fillEllipseInRect({ thumbX - knob / 2, area.midY() - knob / 2, knob, knob });
}

double Slider::knobDiameter() const { return std::min({ bounds().height(), bounds().width(), 23.0 }); }

bool Slider::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    // The value is clamped to the limits in force when its key is handled: with the default
    // maximum of 1, a value of 5 applied before maximumValue is stored as 1.
    if (key == "value")
        setValue(static_cast<float>(coder.doubleValue(value)));
    else if (key == "minimumValue")
        setMinimumValue(static_cast<float>(coder.doubleValue(value)));
    else if (key == "maximumValue")
        setMaximumValue(static_cast<float>(coder.doubleValue(value)));
    else if (key == "continuous")
        setContinuous(coder.boolValue(value));
    else
        return Control::setLayoutProperty(key, value, coder);
    return true;
}

} // namespace platform
