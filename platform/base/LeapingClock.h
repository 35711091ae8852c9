#pragma once

#include "platform/base/Clock.h"

#include <mutex>

namespace platform {

// A clock that leaps ahead when told and otherwise never falls more than a grace behind the real
// one: the program's virtual clock skips the time in which nothing works, and stands still while
// work runs as long as it stays within the grace of the pace it has kept. Over any stretch of real
// time it moves at least that stretch less the grace, the leaps in it counted. Work that is brief
// beside the time leapt sees the clock as it was (so what a run draws does not depend on how fast
// the machine is), while a wait that stays held, by a slow server or by short work between short
// leaps, ends at most the grace later in real time than its bound. Wall and monotonic time move
// together.
class LeapingClock final : public Clock {
public:
    // Reads real time from `real` (the system clock; tests give a manual one).
    explicit LeapingClock(TimeInterval grace, const Clock& real = SystemClock::shared());

    TimeInterval now() const override;
    TimeInterval monotonicNow() const override;

    void leap(TimeInterval seconds);
    // All the clock has leapt since it last restarted: what of its movement was time in which
    // nothing worked, rather than time it kept pace with the real clock.
    TimeInterval leaptInAll() const;
    // Back to the real clock's time, with nothing leapt.
    void restart();

private:
    TimeInterval monotonicNowLocked(TimeInterval real) const;

    const Clock& m_real;
    mutable std::mutex m_lock;
    const TimeInterval m_grace;
    TimeInterval m_wallAtStart { 0 };
    TimeInterval m_monotonicAtStart { 0 };
    // Where the last leap left the clock.
    TimeInterval m_leapt { 0 };
    // The furthest the clock has been ahead of the real one, which it always reaches at a leap; it
    // stands still until it has fallen the grace behind that pace, then moves with the real clock.
    TimeInterval m_furthestAhead { 0 };
    TimeInterval m_leaptInAll { 0 };
};

} // namespace platform
