#pragma once

#include "platform/base/Clock.h"

#include <mutex>

namespace platform {

// A clock that keeps pace with the real one and leaps ahead when told: the program's virtual clock
// skips the time in which nothing works, but is never slower than the real clock, so that a bound
// on a wait holds in real time too. Wall and monotonic time move together.
class LeapingClock final : public Clock {
public:
    LeapingClock();

    TimeInterval now() const override;
    TimeInterval monotonicNow() const override;

    void leap(TimeInterval seconds);
    // Back to the system clock's time, with nothing leapt.
    void restart();

private:
    mutable std::mutex m_lock;
    TimeInterval m_wallAtStart { 0 };
    TimeInterval m_realMonotonicAtStart { 0 };
    TimeInterval m_leapt { 0 };
};

} // namespace platform
