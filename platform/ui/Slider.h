#pragma once

#include "platform/ui/Control.h"

#include <algorithm>

namespace platform {

// A value between a minimum and a maximum set by dragging the thumb. A continuous slider sends
// value-changed on every move, any other only when the touch ends.
class Slider : public Control {
    PLATFORM_OBJECT(Slider, Control)
public:
    Slider() = default;
    explicit Slider(const Rect& frame)
        : Control(frame)
    {
    }

    float value() const { return m_value; }
    // Clamped to the range.
    void setValue(float value) { setValueAnimated(value, false); }
    void setValueAnimated(float, bool animated); // setValue:animated:
    float minimumValue() const { return m_minimumValue; }
    void setMinimumValue(float);
    float maximumValue() const { return m_maximumValue; }
    void setMaximumValue(float);
    bool isContinuous() const { return m_isContinuous; }
    void setContinuous(bool continuous) { m_isContinuous = continuous; }

    // The value a touch at x in the slider's bounds stands for.
    float valueForLocation(Point) const;

    void drawRect(BitmapContext&, const Rect&) override;
    // value, minimumValue, maximumValue, continuous.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

protected:
    bool beginTrackingAt(Point) override;
    bool continueTrackingAt(Point) override;
    void endTrackingAt(Point) override;

private:
    void trackTo(Point);
    double knobDiameter() const;
    // The knob's centre runs between these two x positions, so the whole knob stays on the control
    // at both ends of the track; a touch maps to a value along the same run.
    double knobTravelStart() const { return bounds().minX() + knobDiameter() / 2; }
    double knobTravelLength() const { return std::max(bounds().width() - knobDiameter(), 0.0); }

    float m_value { 0 };
    float m_minimumValue { 0 };
    float m_maximumValue { 1 };
    bool m_isContinuous { true };
    bool m_hasPendingChange { false };
};

} // namespace platform
