#pragma once

#include "platform/base/Object.h"
#include "platform/runloop/Scheduler.h"

#include <functional>
#include <mutex>

namespace platform {

// A run-loop timer on the main run loop. While scheduled it is kept alive by the run loop, and its
// callback (with whatever target the callback holds) is kept until the timer is invalidated.
// A repeating timer's next fire is its previous due time plus the interval, or now plus the
// interval when that has already passed: after a pause it fires once and keeps its cadence.
class Timer : public Object {
    PLATFORM_OBJECT(Timer, Object)
public:
    using Callback = std::function<void(Timer&)>;

    // Made and scheduled: the first fire comes `interval` seconds from now. The place that made the
    // timer is the origin of its fires, which a failing one names in the log.
    static std::shared_ptr<Timer> scheduledTimer(
        TimeInterval interval, bool repeats, Callback, TaskOrigin = TaskOrigin::current());
    // Made but not scheduled; schedule() adds it to the main run loop.
    static std::shared_ptr<Timer> create(
        TimeInterval interval, bool repeats, Callback, TaskOrigin = TaskOrigin::current());

    void schedule();
    // Fires now, outside its schedule; a one-shot timer is invalidated by it.
    void fire();
    void invalidate();
    bool isValid() const;

    TimeInterval timeInterval() const { return m_interval; }
    bool repeats() const { return m_repeats; }
    // The wall-clock date of the next fire.
    TimeInterval fireDate() const;
    void setFireDate(TimeInterval wallDate);

    Timer() = default;

private:
    void armLocked(TimeInterval monotonicDue);
    void fired(uint64_t generation);

    mutable std::recursive_mutex m_lock;
    TimeInterval m_interval { 0 };
    bool m_repeats { false };
    bool m_isValid { true };
    bool m_isScheduled { false };
    Callback m_callback;
    TimeInterval m_due { 0 };
    uint64_t m_generation { 0 };
    TaskToken m_token;
    TaskOrigin m_origin;
};

} // namespace platform
