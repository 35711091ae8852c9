#pragma once

#include <mutex>

namespace platform {

// Seconds, as the platform counts durations and dates.
using TimeInterval = double;

// Seconds from 1970-01-01 to 2001-01-01, the platform's reference date.
inline constexpr TimeInterval kTimeIntervalSince1970ToReferenceDate = 978307200.0;

// The one clock of the system. Every "now" reads `Clock::current()`: the wall time (seconds since
// 1970) and a monotonic time for durations and due times.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TimeInterval now() const = 0;
    virtual TimeInterval monotonicNow() const = 0;

    static Clock& current();
    // Installs a clock (tests install a ManualClock); nullptr puts the system clock back.
    static void setCurrent(Clock*);
};

class SystemClock final : public Clock {
public:
    static SystemClock& shared();
    TimeInterval now() const override;
    TimeInterval monotonicNow() const override;
};

// A clock that moves only when told. Wall and monotonic time move together, unless a test sets
// the wall time alone (as a user changing the device's date would).
class ManualClock final : public Clock {
public:
    explicit ManualClock(TimeInterval wallStart);

    TimeInterval now() const override;
    TimeInterval monotonicNow() const override;

    void advance(TimeInterval seconds);
    void setNow(TimeInterval wall);
    void setMonotonicNow(TimeInterval monotonic);

private:
    mutable std::mutex m_lock;
    TimeInterval m_wall;
    TimeInterval m_monotonic { 1000.0 };
};

} // namespace platform
