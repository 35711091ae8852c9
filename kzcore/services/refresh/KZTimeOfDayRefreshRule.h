#pragma once

#include "kzcore/services/refresh/KZPersistentTimeBasedRefreshRule.h"
#include "platform/intl/Calendar.h"

#include <string>
#include <vector>

// Due at given times of day: on a new day at once, otherwise when the clock has passed the first
// trigger time that comes after the last completed refresh.
class KZTimeOfDayRefreshRule : public KZPersistentTimeBasedRefreshRule {
    PLATFORM_OBJECT(KZTimeOfDayRefreshRule, KZPersistentTimeBasedRefreshRule)
public:
    static constexpr const char* kErrorInInitializer = "Error In Initializer";

    // Each time is "H:MM" in 24-hour form; a malformed one raises "Error In Initializer".
    static std::shared_ptr<KZTimeOfDayRefreshRule> createWithNameWithTimes(
        const std::string& name, const std::vector<std::string>& times); // initWithName:withTimes:

    KZTimeOfDayRefreshRule() = default;
    KZTimeOfDayRefreshRule(const std::string& name, const std::vector<std::string>& times);

    bool needsRefresh() const override;

    // Minutes after midnight of each trigger, in the order given.
    const std::vector<int>& triggerTimes() const { return m_triggerTimes; }

private:
    int minuteOfDay(platform::Date) const;

    std::vector<int> m_triggerTimes;
    platform::Calendar m_calendar { platform::Calendar::gregorian() };
};
