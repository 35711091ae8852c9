#include "platform/base/LeapingClock.h"

namespace platform {

LeapingClock::LeapingClock() { restart(); }

TimeInterval LeapingClock::now() const
{
    TimeInterval real = SystemClock::shared().monotonicNow();
    std::lock_guard lock(m_lock);
    return m_wallAtStart + (real - m_realMonotonicAtStart) + m_leapt;
}

TimeInterval LeapingClock::monotonicNow() const
{
    TimeInterval real = SystemClock::shared().monotonicNow();
    std::lock_guard lock(m_lock);
    return real + m_leapt;
}

void LeapingClock::leap(TimeInterval seconds)
{
    if (!(seconds > 0))
        return;
    std::lock_guard lock(m_lock);
    m_leapt += seconds;
}

void LeapingClock::restart()
{
    TimeInterval wall = SystemClock::shared().now();
    TimeInterval real = SystemClock::shared().monotonicNow();
    std::lock_guard lock(m_lock);
    m_wallAtStart = wall;
    m_realMonotonicAtStart = real;
    m_leapt = 0;
}

} // namespace platform
