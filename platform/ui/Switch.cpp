/*
 * Keeps an on/off state, draws it as a rounded track with a knob at one end, and flips it when a
 * touch ends inside. Setting the state only stores it and asks for a redraw; the event is sent
 * from endTrackingAt, after the state has changed, so handlers read the new one.
 */
#include "platform/ui/Switch.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/ui/LayoutCoder.h"

namespace platform {

Switch::Switch()
    : Control(Rect { { 0, 0 }, kSize })
{
}

// The platform gives every switch its own fixed size, whatever frame it is made with.
Switch::Switch(const Rect& frame)
    : Control(Rect { frame.origin, kSize })
{
}

void Switch::setOnAnimated(bool on, bool)
{
    if (m_isOn == on)
        return;
    m_isOn = on;
    setNeedsDisplay();
}

void Switch::endTrackingAt(Point point)
{
    // Lifting the finger outside the switch cancels the tap.
    if (!pointInside(point))
        return;
    setOn(!m_isOn);
    sendActionsForControlEvents(ControlEventValueChanged);
}

void Switch::drawRect(BitmapContext& context, const Rect&)
{
    auto area = bounds().insetBy(1, 1);
    double radius = area.height() / 2;
    context.setFillColor(m_isOn ? Color::fromBytes(76, 217, 100) : Color::lightGrayColor());
    context.beginPath();
    context.addRoundedRect(area, radius);
    context.fillPath();
    // At 79 by 27 the inset track runs from x = 1 to 78 and is 25 high. The knob, 23 across, spans
    // 54 to 77 when on and 2 to 25 when off, one unit clear of the track's edge.
    double knobX = m_isOn ? area.maxX() - area.height() : area.minX();
    context.setFillColor(Color::whiteColor());
    context.fillEllipseInRect({ knobX + 1, area.minY() + 1, area.height() - 2, area.height() - 2 });
}

bool Switch::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key != "on")
        return Control::setLayoutProperty(key, value, coder);
    setOn(coder.boolValue(value));
    return true;
}

} // namespace platform
