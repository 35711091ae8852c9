#pragma once

#include "platform/base/Clock.h"

#include <mutex>

namespace platform {

// A clock that leaps ahead when told and otherwise keeps pace with the real one: the program's
// virtual clock skips the time in which nothing works, and after each leap it stands still for a
// grace of real time, then moves with the real clock. Work that ends within the grace sees the
// clock as it was (so what a run draws does not depend on how fast the machine is), while a wait
// that stays held, by a slow server say, ends at most the grace later in real time than its bound.
// Wall and monotonic time move together.
class LeapingClock final : public Clock {
public:
    explicit LeapingClock(TimeInterval grace);

    TimeInterval now() const override;
    TimeInterval monotonicNow() const override;

    void leap(TimeInterval seconds);
    // Back to the system clock's time, with nothing leapt.
    void restart();

private:
    TimeInterval monotonicNowLocked(TimeInterval real) const;

    mutable std::mutex m_lock;
    const TimeInterval m_grace;
    TimeInterval m_wallAtStart { 0 };
    TimeInterval m_monotonicAtStart { 0 };
    // The clock's time at its last leap, and the real time then.
    TimeInterval m_monotonicAtLeap { 0 };
    TimeInterval m_realAtLeap { 0 };
};

} // namespace platform
