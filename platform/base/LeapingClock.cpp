#include "platform/base/LeapingClock.h"

#include <algorithm>

namespace platform {

LeapingClock::LeapingClock(TimeInterval grace)
    : m_grace(std::max(0.0, grace))
{
    restart();
}

TimeInterval LeapingClock::monotonicNowLocked(TimeInterval real) const
{
    return m_monotonicAtLeap + std::max(0.0, real - m_realAtLeap - m_grace);
}

TimeInterval LeapingClock::now() const
{
    TimeInterval real = SystemClock::shared().monotonicNow();
    std::lock_guard lock(m_lock);
    return m_wallAtStart + (monotonicNowLocked(real) - m_monotonicAtStart);
}

TimeInterval LeapingClock::monotonicNow() const
{
    TimeInterval real = SystemClock::shared().monotonicNow();
    std::lock_guard lock(m_lock);
    return monotonicNowLocked(real);
}

void LeapingClock::leap(TimeInterval seconds)
{
    TimeInterval real = SystemClock::shared().monotonicNow();
    std::lock_guard lock(m_lock);
    m_monotonicAtLeap = monotonicNowLocked(real) + std::max(0.0, seconds);
    m_realAtLeap = real;
}

void LeapingClock::restart()
{
    TimeInterval wall = SystemClock::shared().now();
    TimeInterval real = SystemClock::shared().monotonicNow();
    std::lock_guard lock(m_lock);
    m_wallAtStart = wall;
    m_monotonicAtStart = real;
    m_monotonicAtLeap = real;
    m_realAtLeap = real;
}

} // namespace platform
