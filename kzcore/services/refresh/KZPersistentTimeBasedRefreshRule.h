#pragma once

#include "kzcore/services/refresh/KZAbstractTimeBasedRefreshRule.h"
#include "platform/values/Date.h"

#include <mutex>
#include <string>

// A rule that remembers, across launches, when its service last completed a refresh. The service
// reports completion through `refreshComplete`; the subclasses decide by that date.
class KZPersistentTimeBasedRefreshRule : public KZAbstractTimeBasedRefreshRule {
    PLATFORM_OBJECT(KZPersistentTimeBasedRefreshRule, KZAbstractTimeBasedRefreshRule)
public:
    static constexpr uint64_t kDefaultHeartbeatTimeInterval = 300;

    static std::shared_ptr<KZPersistentTimeBasedRefreshRule> createWithName(const std::string& name); // initWithName:
    static std::shared_ptr<KZPersistentTimeBasedRefreshRule> createWithNameHeartbeatTimeInterval(
        const std::string& name, uint64_t seconds); // initWithName:heartbeatTimeInterval:

    // "kKZPersistentTimeBasedRefreshRule-<name>-LastUpdated".
    static std::string persistenceKeyForName(const std::string& name);

    KZPersistentTimeBasedRefreshRule() = default;
    KZPersistentTimeBasedRefreshRule(const std::string& name, uint64_t seconds);

    // Sets the last refresh date to now and stores it.
    void refreshComplete();
    // The reference date 2001-01-01 when no refresh was ever completed.
    platform::Date lastRefreshDate() const;
    const std::string& persistenceKey() const { return m_persistenceKey; }

private:
    std::string m_persistenceKey;
    mutable std::mutex m_dateLock;
    platform::Date m_lastRefreshDate { platform::Date::fromTimeIntervalSinceReferenceDate(0) };
};
