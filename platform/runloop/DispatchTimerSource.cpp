#include "platform/runloop/DispatchTimerSource.h"

#include "platform/base/Clock.h"
#include "platform/base/Progress.h"
#include "platform/runloop/DispatchQueue.h"

#include <cmath>

namespace platform {

std::shared_ptr<DispatchTimerSource> DispatchTimerSource::create(std::shared_ptr<DispatchQueue> queue, TaskOrigin origin)
{
    return std::make_shared<DispatchTimerSource>(std::move(queue), origin);
}

DispatchTimerSource::DispatchTimerSource(std::shared_ptr<DispatchQueue> queue, TaskOrigin origin)
    : m_queue(std::move(queue))
    , m_origin(origin)
{
}

bool DispatchTimerSource::isRepeating() const { return m_interval > 0 && std::isfinite(m_interval); }

void DispatchTimerSource::setTimer(TimeInterval startDelay, TimeInterval interval, TimeInterval leeway)
{
    std::lock_guard lock(m_lock);
    m_startDelay = std::max(0.0, startDelay);
    m_interval = interval;
    m_leeway = leeway;
    m_hasTimer = true;
    m_hasPendingFire = false;
    if (m_isCancelled)
        return;
    TimeInterval due = Clock::current().monotonicNow() + m_startDelay;
    if (m_suspendCount == 0)
        armLocked(due);
    else {
        m_due = due;
        m_isArmed = false;
    }
}

void DispatchTimerSource::setEventHandler(Task handler)
{
    std::lock_guard lock(m_lock);
    m_handler = std::move(handler);
}

void DispatchTimerSource::setCancelHandler(Task handler)
{
    std::lock_guard lock(m_lock);
    m_cancelHandler = std::move(handler);
}

void DispatchTimerSource::armLocked(TimeInterval monotonicDue)
{
    if (m_token)
        m_token->store(true);
    m_token = makeTaskToken();
    m_due = monotonicDue;
    m_isArmed = true;
    uint64_t generation = ++m_generation;
    auto self = shared_from_this();
    TimeInterval delay = std::max(0.0, monotonicDue - Clock::current().monotonicNow());
    // A timer's fire, and what it starts, is nobody's step: a wait does not hear it move.
    Progress::Scope nobodys(Progress::kNone);
    Scheduler::current().post(
        *m_queue, [self, generation] { self->fired(generation); }, delay, m_token, m_origin);
}

void DispatchTimerSource::fired(uint64_t generation)
{
    {
        std::lock_guard lock(m_lock);
        if (m_isCancelled || generation != m_generation)
            return;
        m_isArmed = false;
        if (m_suspendCount > 0) {
            m_hasPendingFire = true;
            return;
        }
        if (isRepeating()) {
            TimeInterval now = Clock::current().monotonicNow();
            TimeInterval next = m_due + m_interval;
            armLocked(next > now ? next : now + m_interval);
        }
    }
    deliver();
}

void DispatchTimerSource::deliver()
{
    Task handler;
    {
        std::lock_guard lock(m_lock);
        if (m_isCancelled)
            return;
        handler = m_handler;
    }
    if (handler)
        handler();
}

void DispatchTimerSource::resume()
{
    std::lock_guard lock(m_lock);
    if (m_suspendCount == 0 || m_isCancelled)
        return;
    if (--m_suspendCount > 0 || !m_hasTimer)
        return;
    TimeInterval now = Clock::current().monotonicNow();
    if (m_hasPendingFire) {
        // The fires missed while suspended come as one, now; the cadence goes on from there.
        m_hasPendingFire = false;
        auto self = shared_from_this();
        Progress::Scope nobodys(Progress::kNone);
        Scheduler::current().post(
            *m_queue, [self] { self->deliver(); }, 0, nullptr, m_origin);
        if (isRepeating()) {
            TimeInterval next = m_due + m_interval;
            armLocked(next > now ? next : now + m_interval);
        }
        return;
    }
    if (!m_isArmed)
        armLocked(m_due > now ? m_due : now);
}

void DispatchTimerSource::suspend()
{
    std::lock_guard lock(m_lock);
    if (!m_isCancelled)
        ++m_suspendCount;
}

void DispatchTimerSource::cancel()
{
    Task cancelHandler;
    Task released;
    {
        std::lock_guard lock(m_lock);
        if (m_isCancelled)
            return;
        m_isCancelled = true;
        if (m_token)
            m_token->store(true);
        m_token = nullptr;
        cancelHandler = std::move(m_cancelHandler);
        released = std::move(m_handler);
        m_handler = nullptr;
        m_cancelHandler = nullptr;
    }
    if (cancelHandler)
        m_queue->async(std::move(cancelHandler), m_origin);
}

bool DispatchTimerSource::isCancelled() const
{
    std::lock_guard lock(m_lock);
    return m_isCancelled;
}

TimeInterval DispatchTimerSource::interval() const
{
    std::lock_guard lock(m_lock);
    return m_interval;
}

TimeInterval DispatchTimerSource::leeway() const
{
    std::lock_guard lock(m_lock);
    return m_leeway;
}

} // namespace platform
