#pragma once

#include "platform/intl/TimeZone.h"
#include "platform/values/Date.h"

#include <optional>

namespace platform {

// The parts of a date in a calendar. In the answers of `Calendar::components` every field is set;
// to build or move a date, set only the fields that count. Months run 1-12 and weekdays 1
// (Sunday) to 7 (Saturday); era 1 is the common era.
struct DateComponents {
    std::optional<int> era;
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    std::optional<int> weekday;
    bool operator==(const DateComponents&) const = default;
};

// The Gregorian calendar in one time zone (the device's unless given).
class Calendar {
public:
    explicit Calendar(TimeZone = TimeZone::device());
    static Calendar gregorian(TimeZone zone = TimeZone::device()) { return Calendar(std::move(zone)); }

    const TimeZone& timeZone() const { return m_timeZone; }
    void setTimeZone(TimeZone zone) { m_timeZone = std::move(zone); }

    DateComponents components(Date) const;
    // Fields left out count from the start: era 1, year 1, January, day 1, 00:00:00. Values beyond
    // their range carry over (month 13 is January of the next year); the weekday is not used.
    // A wall time that daylight saving skips moves forward by the skipped hour (02:30 on the
    // spring change is 03:30). Nothing only for a date the calendar cannot hold.
    std::optional<Date> dateFromComponents(const DateComponents&) const;
    // 00:00 of the date's day, or the first moment of the day where daylight saving skips midnight.
    Date startOfDay(Date) const;
    // Adds the set fields, largest first, keeping the time of day across daylight-saving changes;
    // a day that a month lacks moves back to the month's last day (31 January + 1 month is 28 or
    // 29 February).
    std::optional<Date> dateByAddingComponents(const DateComponents&, Date) const;

private:
    TimeZone m_timeZone;
};

} // namespace platform
