/*
 * Refreshes a delegate from a timer that can be started, stopped and rebuilt. A factory makes the
 * rule and then builds its suspended heartbeat; start and stop resume and suspend that source, and
 * a tick asks needsRefresh before it calls the delegate. One recursive lock guards the delegate,
 * the started flag and the heartbeat, while a second lock keeps ticks in sequence.
 */
#include "kzcore/services/refresh/KZAbstractTimeBasedRefreshRule.h"

#include "kzcore/services/refresh/KZCreateTimerSource.h"
#include "platform/runloop/DispatchQueue.h"

std::shared_ptr<KZAbstractTimeBasedRefreshRule> KZAbstractTimeBasedRefreshRule::createWithHeartbeatTimeInterval(
    uint64_t seconds)
{
    return createWithHeartbeatTimeIntervalHeartbeatLeeway(seconds, kDefaultHeartbeatLeeway);
}

std::shared_ptr<KZAbstractTimeBasedRefreshRule>
KZAbstractTimeBasedRefreshRule::createWithHeartbeatTimeIntervalHeartbeatLeeway(uint64_t seconds, uint64_t leeway)
{
    return makeRule<KZAbstractTimeBasedRefreshRule>(seconds, leeway);
}

KZAbstractTimeBasedRefreshRule::KZAbstractTimeBasedRefreshRule(uint64_t seconds, uint64_t leeway)
    : m_hearbeatLeeway(leeway)
    , m_heartbeatTimeInterval(seconds)
{
}

KZAbstractTimeBasedRefreshRule::~KZAbstractTimeBasedRefreshRule()
{
    if (m_heartbeat)
        m_heartbeat->cancel();
}

std::shared_ptr<KZRefreshable> KZAbstractTimeBasedRefreshRule::delegate() const
{
    std::lock_guard lock(m_lock);
    return m_delegate.lock();
}

void KZAbstractTimeBasedRefreshRule::setDelegate(const std::weak_ptr<KZRefreshable>& delegate)
{
    std::lock_guard lock(m_lock);
    m_delegate = delegate;
    // An empty pointer and one whose object is already destroyed both count as no delegate.
    if (delegate.expired()) {
        stopLocked();
        return;
    }
    if (m_started) {
        stopLocked();
        startLocked();
    }
}

bool KZAbstractTimeBasedRefreshRule::needsRefresh() const { return true; }

void KZAbstractTimeBasedRefreshRule::start()
{
    std::lock_guard lock(m_lock);
    startLocked();
}

void KZAbstractTimeBasedRefreshRule::stop()
{
    std::lock_guard lock(m_lock);
    stopLocked();
}

bool KZAbstractTimeBasedRefreshRule::isStarted() const
{
    std::lock_guard lock(m_lock);
    return m_started;
}

void KZAbstractTimeBasedRefreshRule::startLocked()
{
    // The timer source counts its suspensions, so it is resumed only when the rule was stopped.
    if (m_started)
        return;
    if (m_heartbeat)
        m_heartbeat->resume();
    m_started = true;
}

void KZAbstractTimeBasedRefreshRule::stopLocked()
{
    // A second stop must not suspend again: two suspensions would need two resumes, and
    // startLocked gives only one.
    if (!m_started)
        return;
    if (m_heartbeat)
        m_heartbeat->suspend();
    m_started = false;
}

void KZAbstractTimeBasedRefreshRule::updateHeartbeatTimer()
{
    std::lock_guard lock(m_lock);
    bool wasStarted = m_started;
    // Stopping first clears m_started; otherwise startLocked below would return early and leave
    // the new, suspended source silent.
    stopLocked();
    // The rule owns the source and the source keeps the handler, so a strong capture would be a
    // cycle that keeps the rule alive.
    std::weak_ptr<KZAbstractTimeBasedRefreshRule> weakRule = weakAs<KZAbstractTimeBasedRefreshRule>();
    auto heartbeat = KZCreateTimerSource(
        m_heartbeatTimeInterval.load(), m_hearbeatLeeway.load(),
        platform::DispatchQueue::global(platform::DispatchQueue::Priority::Default),
        [weakRule] {
            if (auto rule = weakRule.lock())
                rule->tick();
        },
        false);
    if (m_heartbeat)
        m_heartbeat->cancel();
    m_heartbeat = std::move(heartbeat);
    if (wasStarted)
        startLocked();
}

void KZAbstractTimeBasedRefreshRule::setHeartbeatTimeInterval(uint64_t seconds)
{
    // Stored first because the rebuild reads the interval back from this field.
    m_heartbeatTimeInterval.store(seconds);
    updateHeartbeatTimer();
}

void KZAbstractTimeBasedRefreshRule::setHearbeatLeeway(uint64_t seconds)
{
    m_hearbeatLeeway.store(seconds);
    updateHeartbeatTimer();
}

std::shared_ptr<platform::DispatchTimerSource> KZAbstractTimeBasedRefreshRule::heartbeat() const
{
    std::lock_guard lock(m_lock);
    return m_heartbeat;
}

void KZAbstractTimeBasedRefreshRule::tick()
{
    // Held through the whole refresh, so a later tick waits here. m_lock is held only inside
    // delegate(), so start and stop need not wait for a running refresh.
    std::lock_guard tickLock(m_tickLock);
    if (!needsRefresh())
        return;
    if (auto target = delegate())
        target->refresh();
}
