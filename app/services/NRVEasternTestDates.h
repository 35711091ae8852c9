#pragma once

// For tests of the refresh rules: a wall-clock moment in US-Eastern time.

#include "platform/intl/Calendar.h"
#include "platform/intl/TimeZone.h"
#include "platform/values/Date.h"

inline platform::Date easternDate(int year, int month, int day, int hour, int minute)
{
    platform::Calendar calendar(*platform::TimeZone::named("America/New_York"));
    platform::DateComponents parts;
    parts.year = year;
    parts.month = month;
    parts.day = day;
    parts.hour = hour;
    parts.minute = minute;
    parts.second = 0;
    return *calendar.dateFromComponents(parts);
}
