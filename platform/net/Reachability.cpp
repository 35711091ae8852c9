/*
 * Answers from the override when one is set, else from the system's interface list, and posts a
 * notification when the answer differs from the last one. A changed override and the repeating
 * timer both end in `postIfChanged`, which compares against `m_lastAnswer`. That function releases
 * the lock before it posts, so an observer can call back into this object without a deadlock.
 */
#include "platform/net/Reachability.h"

#include "platform/base/SingletonRegistry.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/Timer.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace platform {

std::shared_ptr<Reachability> Reachability::shared()
{
    return singletonMadeOnce<Reachability>([] { return std::make_shared<Reachability>(); });
}

Reachability::~Reachability()
{
    if (m_timer)
        m_timer->invalidate();
}

bool Reachability::hasActiveNonLoopbackInterface()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool isReachable = false;
    // `list` keeps pointing at the head, which `freeifaddrs` needs after the loop.
    for (auto* entry = list; entry && !isReachable; entry = entry->ifa_next) {
        // The system lists interfaces without an address too, with a null pointer here.
        if (!entry->ifa_addr)
            continue;
        auto family = entry->ifa_addr->sa_family;
        bool isUp = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
        isReachable = isUp && !(entry->ifa_flags & IFF_LOOPBACK) && (family == AF_INET || family == AF_INET6);
    }
    freeifaddrs(list);
    return isReachable;
}

bool Reachability::isInternetReachable() const
{
    {
        std::lock_guard lock(m_lock);
        if (m_override)
            return *m_override;
    }
    return hasActiveNonLoopbackInterface();
}

void Reachability::setReachableOverride(std::optional<bool> reachable)
{
    {
        std::lock_guard lock(m_lock);
        if (!m_lastAnswer && !m_override) {
            // The answer before this change, so the first override posts only when it changes it.
            m_lastAnswer = hasActiveNonLoopbackInterface();
        }
        m_override = reachable;
    }
    postIfChanged();
}

void Reachability::startNotifier(TimeInterval interval)
{
    {
        std::lock_guard lock(m_lock);
        if (m_timer)
            return;
    }
    // The object owns the timer, so a strong pointer in the timer's callback could keep both alive
    // for good.
    std::weak_ptr<Reachability> weakThis = weakAs<Reachability>();
    auto timer = Timer::scheduledTimer(interval, true, [weakThis](Timer&) {
        if (auto reachability = weakThis.lock())
            reachability->postIfChanged();
    });
    std::lock_guard lock(m_lock);
    m_timer = std::move(timer);
    // Records a starting answer, so a later check has something to compare with and does not
    // report the initial state as a change.
    if (!m_lastAnswer && !m_override)
        m_lastAnswer = hasActiveNonLoopbackInterface();
}

void Reachability::stopNotifier()
{
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(m_lock);
        // Taken out under the lock but invalidated after it is released; a second call finds null
        // and does nothing.
        timer.swap(m_timer);
    }
    if (timer)
        timer->invalidate();
}

void Reachability::postIfChanged()
{
    bool answer = isInternetReachable();
    {
        std::lock_guard lock(m_lock);
        // Comparing and storing under one lock lets two threads that see the same change post it
        // only once.
        if (m_lastAnswer == answer)
            return;
        m_lastAnswer = answer;
    }
    NotificationCenter::defaultCenter()->postNotificationName(kReachabilityChangedNotification,
        sharedAs<Reachability>(), Value::makeDictionary({ { kReachableKey, answer } }));
}

} // namespace platform
