#pragma once

#include "platform/runloop/Scheduler.h"

#include <memory>
#include <mutex>

namespace platform {

// A timer source on a dispatch queue. It is made suspended; the first resume() starts it. Fires
// that fall while it is suspended are merged into exactly one, delivered on resume; a fire that
// comes late is followed by the next one at the old cadence, or one interval from now when that
// has already passed. While resumed and not cancelled it keeps itself alive.
class DispatchTimerSource : public std::enable_shared_from_this<DispatchTimerSource> {
public:
    // The place that made the source is the origin of its handlers' tasks.
    static std::shared_ptr<DispatchTimerSource> create(
        std::shared_ptr<DispatchQueue>, TaskOrigin = TaskOrigin::current());

    // First fire `startDelay` seconds from now, then every `interval` seconds; an interval that is
    // zero, negative or infinite makes a one-shot timer. The leeway is kept but fires are exact.
    void setTimer(TimeInterval startDelay, TimeInterval interval, TimeInterval leeway = 0);
    void setEventHandler(Task);
    void setCancelHandler(Task);

    void resume();
    void suspend();
    void cancel();
    bool isCancelled() const;

    TimeInterval interval() const;
    TimeInterval leeway() const;

    DispatchTimerSource(std::shared_ptr<DispatchQueue>, TaskOrigin);

private:
    bool isRepeating() const;
    void armLocked(TimeInterval monotonicDue);
    void fired(uint64_t generation);
    void deliver();

    mutable std::mutex m_lock;
    std::shared_ptr<DispatchQueue> m_queue;
    Task m_handler;
    Task m_cancelHandler;
    int m_suspendCount { 1 };
    bool m_isCancelled { false };
    bool m_hasTimer { false };
    bool m_isArmed { false };
    bool m_hasPendingFire { false };
    TimeInterval m_startDelay { 0 };
    TimeInterval m_interval { 0 };
    TimeInterval m_leeway { 0 };
    TimeInterval m_due { 0 };
    uint64_t m_generation { 0 };
    TaskToken m_token;
    TaskOrigin m_origin;
};

} // namespace platform
