#pragma once

#include "kzcore/services/refresh/KZPersistentTimeBasedRefreshRule.h"
#include "platform/intl/Calendar.h"

// Due once per calendar day of the device's time zone: whenever the last completed refresh fell on
// another day than today.
class KZCalendarDayRefreshRule : public KZPersistentTimeBasedRefreshRule {
    PLATFORM_OBJECT(KZCalendarDayRefreshRule, KZPersistentTimeBasedRefreshRule)
public:
    static std::shared_ptr<KZCalendarDayRefreshRule> createWithName(const std::string& name); // initWithName:
    static std::shared_ptr<KZCalendarDayRefreshRule> createWithNameHeartbeatTimeInterval(
        const std::string& name, uint64_t seconds); // initWithName:heartbeatTimeInterval:

    using KZPersistentTimeBasedRefreshRule::KZPersistentTimeBasedRefreshRule;

    bool needsRefresh() const override;

    // Whether the two moments fall on different days of the calendar.
    static bool isOnDifferentDay(const platform::Calendar&, platform::Date, platform::Date);
};
