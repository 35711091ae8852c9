/*
 * Decides whether a refresh is due by comparing the start of today with the start of the day of
 * the last completed refresh.
 */
#include "kzcore/services/refresh/KZCalendarDayRefreshRule.h"

std::shared_ptr<KZCalendarDayRefreshRule> KZCalendarDayRefreshRule::createWithName(const std::string& name)
{
    return createWithNameHeartbeatTimeInterval(name, kDefaultHeartbeatTimeInterval);
}

std::shared_ptr<KZCalendarDayRefreshRule> KZCalendarDayRefreshRule::createWithNameHeartbeatTimeInterval(
    const std::string& name, uint64_t seconds)
{
    return makeRule<KZCalendarDayRefreshRule>(name, seconds);
}

bool KZCalendarDayRefreshRule::isOnDifferentDay(
    const platform::Calendar& calendar, platform::Date first, platform::Date second)
{
    // Elapsed time plays no part: 23:50 and 0:01 are eleven minutes apart but have different day
    // starts.
    return calendar.startOfDay(first) != calendar.startOfDay(second);
}

bool KZCalendarDayRefreshRule::needsRefresh() const
{
    return isOnDifferentDay(platform::Calendar::gregorian(), platform::Date::now(), lastRefreshDate());
}
