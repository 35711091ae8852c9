#include "platform/ui/PinchGestureRecognizer.h"

namespace platform {

bool PinchGestureRecognizer::beginPinchAtPoint(Point inView)
{
    if (!canRecognize())
        return false;
    m_scale = 1;
    m_lastReported = 1;
    m_velocity = 0;
    setLocation(inView);
    setState(State::Began);
    return true;
}

void PinchGestureRecognizer::changePinchScale(double scale, double velocity)
{
    if (state() != State::Began && state() != State::Changed)
        return;
    // The handler may have reset the scale; the change since the last report still applies to it.
    m_scale *= scale / m_lastReported;
    m_lastReported = scale;
    m_velocity = velocity;
    setState(State::Changed);
}

void PinchGestureRecognizer::endPinch()
{
    if (state() != State::Began && state() != State::Changed)
        return;
    m_velocity = 0;
    setState(State::Ended);
}

void PinchGestureRecognizer::reset() { m_lastReported = 1; }

} // namespace platform
