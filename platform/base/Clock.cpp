/*
 * Keeps one process-wide clock pointer that current() reads and setCurrent() swaps; while it is
 * null, readers get the system clock. The pointer is not owned, so an installed clock must outlive
 * its use. The manual clock guards both of its times with one mutex.
 */
#include "platform/base/Clock.h"

#include <atomic>
#include <chrono>

namespace platform {

namespace {
    std::atomic<Clock*> s_currentClock { nullptr };
}

Clock& Clock::current()
{
    Clock* clock = s_currentClock.load(std::memory_order_acquire);
    return clock ? *clock : SystemClock::shared();
}

void Clock::setCurrent(Clock* clock) { s_currentClock.store(clock, std::memory_order_release); }

SystemClock& SystemClock::shared()
{
    // Never deleted, so the clock stays usable while static objects are destroyed at exit.
    static SystemClock* clock = new SystemClock;
    return *clock;
}

TimeInterval SystemClock::now() const
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

TimeInterval SystemClock::monotonicNow() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

ManualClock::ManualClock(TimeInterval wallStart)
    : m_wall(wallStart)
{
}

TimeInterval ManualClock::now() const
{
    std::lock_guard lock(m_lock);
    return m_wall;
}

TimeInterval ManualClock::monotonicNow() const
{
    std::lock_guard lock(m_lock);
    return m_monotonic;
}

void ManualClock::advance(TimeInterval seconds)
{
    // Zero and negative steps change nothing; from wall 50 and monotonic 1000, advance(5) gives 55
    // and 1005.
    if (seconds <= 0)
        return;
    std::lock_guard lock(m_lock);
    m_wall += seconds;
    m_monotonic += seconds;
}

void ManualClock::setNow(TimeInterval wall)
{
    std::lock_guard lock(m_lock);
    m_wall = wall;
}

void ManualClock::setMonotonicNow(TimeInterval monotonic)
{
    std::lock_guard lock(m_lock);
    m_monotonic = monotonic;
}

} // namespace platform
