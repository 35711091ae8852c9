/*
 * Runs a callback on the main queue once or repeatedly, each firing being a delayed task posted to
 * the current scheduler. Arming posts the task; when it runs, it arms the next firing if the timer
 * repeats, then calls the callback. The lock guards the state but is let go before the callback
 * runs, so the callback may call the timer's own methods. Due times are kept on the monotonic
 * clock and turned into wall dates only at the interface.
 */
#include "platform/runloop/Timer.h"

#include "platform/base/Clock.h"
#include "platform/base/Progress.h"
#include "platform/runloop/DispatchQueue.h"

#include <algorithm>

namespace platform {

namespace {
    // The platform's floor for a timer interval; a zero interval would never let time move.
    constexpr TimeInterval kMinimumInterval = 0.0001;
}

std::shared_ptr<Timer> Timer::create(TimeInterval interval, bool repeats, Callback callback, TaskOrigin origin)
{
    auto timer = std::make_shared<Timer>();
    timer->m_origin = origin;
    timer->m_interval = std::max(interval, kMinimumInterval);
    timer->m_repeats = repeats;
    timer->m_callback = std::move(callback);
    // The interval counts from here, so time spent before schedule() shortens the first delay.
    timer->m_due = Clock::current().monotonicNow() + timer->m_interval;
    return timer;
}

std::shared_ptr<Timer> Timer::scheduledTimer(TimeInterval interval, bool repeats, Callback callback, TaskOrigin origin)
{
    auto timer = create(interval, repeats, std::move(callback), origin);
    timer->schedule();
    return timer;
}

void Timer::schedule()
{
    std::lock_guard lock(m_lock);
    if (!m_isValid || m_isScheduled)
        return;
    m_isScheduled = true;
    armLocked(m_due);
}

void Timer::armLocked(TimeInterval monotonicDue)
{
    if (m_token)
        m_token->store(true);
    m_token = makeTaskToken();
    m_due = monotonicDue;
    // A task of an earlier arming that still gets to run finds its number outdated in fired() and
    // does nothing.
    uint64_t generation = ++m_generation;
    auto self = sharedAs<Timer>();
    TimeInterval delay = std::max(0.0, monotonicDue - Clock::current().monotonicNow());
    // A timer's fire, and what it starts, is nobody's step: a wait does not hear it move.
    Progress::Scope nobodys(Progress::kNone);
    Scheduler::current().post(
        *DispatchQueue::main(), [self, generation] { self->fired(generation); }, delay, m_token, m_origin);
}

void Timer::fired(uint64_t generation)
{
    Callback callback;
    {
        std::lock_guard lock(m_lock);
        if (!m_isValid || generation != m_generation)
            return;
        callback = m_callback;
        if (m_repeats) {
            TimeInterval now = Clock::current().monotonicNow();
            // Keeps to the original beat unless a whole interval was missed: due at 10 with
            // interval 1, a run at 10.2 gives 11, a run at 13.5 gives 14.5, with no burst to catch
            // up.
            TimeInterval next = m_due + m_interval;
            armLocked(next > now ? next : now + m_interval);
        }
    }
    // A copy runs, so the callback may invalidate the timer (and so drop the original) safely.
    if (callback)
        callback(*this);
    if (!m_repeats)
        invalidate();
}

void Timer::fire()
{
    Callback callback;
    {
        std::lock_guard lock(m_lock);
        if (!m_isValid)
            return;
        callback = m_callback;
    }
    if (callback)
        callback(*this);
    // A repeating timer keeps its armed firing and due time.
    if (!m_repeats)
        invalidate();
}

void Timer::invalidate()
{
    // Declared before the lock so that it is destroyed after the unlock: what the callback
    // captured may call this timer as it goes.
    Callback released;
    std::lock_guard lock(m_lock);
    m_isValid = false;
    if (m_token)
        m_token->store(true);
    m_token = nullptr;
    released = std::move(m_callback);
    m_callback = nullptr;
}

bool Timer::isValid() const
{
    std::lock_guard lock(m_lock);
    return m_isValid;
}

TimeInterval Timer::fireDate() const
{
    std::lock_guard lock(m_lock);
    return Clock::current().now() + (m_due - Clock::current().monotonicNow());
}

void Timer::setFireDate(TimeInterval wallDate)
{
    std::lock_guard lock(m_lock);
    TimeInterval due = Clock::current().monotonicNow() + (wallDate - Clock::current().now());
    if (m_isScheduled && m_isValid)
        armLocked(due);
    else
        m_due = due;
}

} // namespace platform
