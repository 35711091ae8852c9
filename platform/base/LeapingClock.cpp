#include "platform/base/LeapingClock.h"

#include <algorithm>

namespace platform {

LeapingClock::LeapingClock(TimeInterval grace, const Clock& real)
    : m_real(real)
    , m_grace(std::max(0.0, grace))
{
    restart();
}

// Its pace is kept over the whole run, not from the last leap: the clock never shows less than the
// real time plus the most it was ever ahead, less the grace, so short work between short leaps does
// not hold it a grace at each.
TimeInterval LeapingClock::monotonicNowLocked(TimeInterval real) const
{
    return std::max(m_leapt, real + m_furthestAhead - m_grace);
}

TimeInterval LeapingClock::now() const
{
    TimeInterval real = m_real.monotonicNow();
    std::lock_guard lock(m_lock);
    return m_wallAtStart + (monotonicNowLocked(real) - m_monotonicAtStart);
}

TimeInterval LeapingClock::monotonicNow() const
{
    TimeInterval real = m_real.monotonicNow();
    std::lock_guard lock(m_lock);
    return monotonicNowLocked(real);
}

void LeapingClock::leap(TimeInterval seconds)
{
    TimeInterval real = m_real.monotonicNow();
    std::lock_guard lock(m_lock);
    m_leapt = monotonicNowLocked(real) + std::max(0.0, seconds);
    m_leaptInAll += std::max(0.0, seconds);
    m_furthestAhead = std::max(m_furthestAhead, m_leapt - real);
}

void LeapingClock::restart()
{
    TimeInterval wall = m_real.now();
    TimeInterval real = m_real.monotonicNow();
    std::lock_guard lock(m_lock);
    m_wallAtStart = wall;
    m_monotonicAtStart = real;
    m_leapt = real;
    m_furthestAhead = 0;
    m_leaptInAll = 0;
}

TimeInterval LeapingClock::leaptInAll() const
{
    std::lock_guard lock(m_lock);
    return m_leaptInAll;
}

} // namespace platform
