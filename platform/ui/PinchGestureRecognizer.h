#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace platform {

// Recognizes two-finger pinches. The scale is the distance between the fingers against the
// distance when the pinch began; a handler may set it back to 1 to read each change alone.
class PinchGestureRecognizer : public GestureRecognizer {
    PLATFORM_OBJECT(PinchGestureRecognizer, GestureRecognizer)
public:
    PinchGestureRecognizer() = default;

    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }
    // Scale per second of the last change.
    double velocity() const { return m_velocity; }

    // The driver's three steps of a pinch: fingers down at a point, a new scale, fingers up.
    bool beginPinchAtPoint(Point inView);
    void changePinchScale(double scale, double velocity = 0);
    void endPinch();

private:
    void reset() override;

    double m_scale { 1 };
    double m_velocity { 0 };
    double m_lastReported { 1 };
};

} // namespace platform
