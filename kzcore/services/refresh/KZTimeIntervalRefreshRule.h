#pragma once

#include "kzcore/services/refresh/KZAbstractTimeBasedRefreshRule.h"

#include <string_view>

// Due on every tick: the service refreshes as soon as it starts and then once each interval.
class KZTimeIntervalRefreshRule : public KZAbstractTimeBasedRefreshRule {
    PLATFORM_OBJECT(KZTimeIntervalRefreshRule, KZAbstractTimeBasedRefreshRule)
public:
    // The interval is a duration text such as "5m", "1h" or "3d"; the leeway is 10 seconds.
    static std::shared_ptr<KZTimeIntervalRefreshRule> timeIntervalRefreshRuleWithTimeBetweenRefreshes(
        std::string_view duration); // timeIntervalRefreshRuleWithTimeBetweenRefreshes:

    using KZAbstractTimeBasedRefreshRule::KZAbstractTimeBasedRefreshRule;
};
