/*
 * Turns a duration text into seconds and makes a rule with that heartbeat interval, so "1h" ticks
 * every 3600 seconds.
 */
#include "kzcore/services/refresh/KZTimeIntervalRefreshRule.h"

#include "kzcore/foundation/NSDateKZ.h"

std::shared_ptr<KZTimeIntervalRefreshRule> KZTimeIntervalRefreshRule::timeIntervalRefreshRuleWithTimeBetweenRefreshes(
    std::string_view duration)
{
    return makeRule<KZTimeIntervalRefreshRule>(
        NSDateKZ::secondsForString(std::string(duration)), kDefaultHeartbeatLeeway);
}
