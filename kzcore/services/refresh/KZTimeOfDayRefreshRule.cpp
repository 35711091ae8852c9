/*
 * Turns times of day into minutes after midnight and uses them to decide when a refresh is due.
 * Parsing happens in the constructor, so a malformed time raises before a rule exists.
 * needsRefresh then compares the last completed refresh and the present moment on the same minute
 * scale.
 */
#include "kzcore/services/refresh/KZTimeOfDayRefreshRule.h"

#include "kzcore/services/refresh/KZCalendarDayRefreshRule.h"
#include "platform/base/Exception.h"
#include "platform/values/NumberText.h"

namespace {

int parseTriggerTime(const std::string& time)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    while (true) {
        size_t colon = time.find(':', begin);
        parts.push_back(time.substr(begin, colon == std::string::npos ? std::string::npos : colon - begin));
        if (colon == std::string::npos)
            break;
        begin = colon + 1;
    }
    // "915" gives one part and "9:15:00" gives three; raising here also keeps parts[1] below
    // within bounds.
    if (parts.size() != 2)
        platform::Exception::raise(
            KZTimeOfDayRefreshRule::kErrorInInitializer, "Time '%@' does not look like a 24 hour time.", time);
    int hour = platform::intValueOfText(parts[0]);
    if (hour < 0 || hour > 23)
        platform::Exception::raise(KZTimeOfDayRefreshRule::kErrorInInitializer,
            "The hour component ('%i') of time '%@' is not in the range 0 - 23 inclusive.", hour, time);
    int minute = platform::intValueOfText(parts[1]);
    if (minute < 0 || minute > 59)
        platform::Exception::raise(KZTimeOfDayRefreshRule::kErrorInInitializer,
            "The minute component ('%i') of time '%@' is not in the range 0 - 59 inclusive.", minute, time);
    // "9:15" becomes 9 * 60 + 15 = 555.
    return hour * 60 + minute;
}

} // namespace

std::shared_ptr<KZTimeOfDayRefreshRule> KZTimeOfDayRefreshRule::createWithNameWithTimes(
    const std::string& name, const std::vector<std::string>& times)
{
    return makeRule<KZTimeOfDayRefreshRule>(name, times);
}

KZTimeOfDayRefreshRule::KZTimeOfDayRefreshRule(const std::string& name, const std::vector<std::string>& times)
    : KZPersistentTimeBasedRefreshRule(name, kDefaultHeartbeatTimeInterval)
{
    for (auto& time : times)
        m_triggerTimes.push_back(parseTriggerTime(time));
}

int KZTimeOfDayRefreshRule::minuteOfDay(platform::Date date) const
{
    auto components = m_calendar.components(date);
    return components.hour.value_or(0) * 60 + components.minute.value_or(0);
}

bool KZTimeOfDayRefreshRule::needsRefresh() const
{
    auto now = platform::Date::now();
    auto last = lastRefreshDate();
    // Minutes of the day compare only within one day, so a change of day is settled first.
    if (KZCalendarDayRefreshRule::isOnDifferentDay(m_calendar, now, last))
        return true;
    int lastMinute = minuteOfDay(last);
    for (int trigger : m_triggerTimes) {
        // The first later entry in the given order decides, so the times should be listed
        // ascending. After a refresh at 8:00, minute 480, trigger 555 is not due at 9:14 but is at
        // 9:15.
        if (trigger > lastMinute)
            return minuteOfDay(now) >= trigger;
    }
    // No trigger follows the last refresh, so nothing more is due until the day changes.
    return false;
}
