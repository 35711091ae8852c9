/*
 * Keeps the date of the last completed refresh both in memory and in the service defaults. The
 * constructor loads the stored date and refreshComplete replaces it, so a later rule with the same
 * name starts from it.
 */
#include "kzcore/services/refresh/KZPersistentTimeBasedRefreshRule.h"

#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Format.h"

std::shared_ptr<KZPersistentTimeBasedRefreshRule> KZPersistentTimeBasedRefreshRule::createWithName(
    const std::string& name)
{
    return createWithNameHeartbeatTimeInterval(name, kDefaultHeartbeatTimeInterval);
}

std::shared_ptr<KZPersistentTimeBasedRefreshRule> KZPersistentTimeBasedRefreshRule::createWithNameHeartbeatTimeInterval(
    const std::string& name, uint64_t seconds)
{
    return makeRule<KZPersistentTimeBasedRefreshRule>(name, seconds);
}

std::string KZPersistentTimeBasedRefreshRule::persistenceKeyForName(const std::string& name)
{
    return platform::format("kKZPersistentTimeBasedRefreshRule-%@-LastUpdated", name);
}

KZPersistentTimeBasedRefreshRule::KZPersistentTimeBasedRefreshRule(const std::string& name, uint64_t seconds)
    : KZAbstractTimeBasedRefreshRule(seconds, kDefaultHeartbeatLeeway)
    , m_persistenceKey(persistenceKeyForName(name))
{
    // With nothing stored, or a value that is not a date, the member keeps its 2001-01-01 default.
    if (auto stored = KZServiceDefaults::objectForKey(m_persistenceKey)) {
        if (auto date = stored->dateValue())
            m_lastRefreshDate = *date;
    }
}

void KZPersistentTimeBasedRefreshRule::refreshComplete()
{
    // Read once so that the date in memory and the stored one are identical.
    auto now = platform::Date::now();
    {
        // Heartbeat ticks may read the date on another thread; the lock is released before the
        // slower defaults calls.
        std::lock_guard lock(m_dateLock);
        m_lastRefreshDate = now;
    }
    KZServiceDefaults::setObjectForKey(platform::Value(now), m_persistenceKey);
    KZServiceDefaults::synchronize();
}

platform::Date KZPersistentTimeBasedRefreshRule::lastRefreshDate() const
{
    std::lock_guard lock(m_dateLock);
    return m_lastRefreshDate;
}
