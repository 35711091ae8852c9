/*
 * Converts between instants and Gregorian calendar fields, and moves instants by calendar units,
 * with ICU doing the arithmetic. Each operation builds its own ICU calendar from the zone held by
 * the object, so no ICU state lives on between calls. Date counts seconds and ICU counts
 * milliseconds, so times are scaled by 1000 on the way in and back on the way out.
 */
#include "platform/intl/Calendar.h"

#include <cmath>
#include <memory>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace platform {

namespace {

    // Null when ICU cannot build the calendar. The fixed POSIX locale keeps the user's own locale
    // out of the result.
    std::unique_ptr<icu::GregorianCalendar> makeCalendar(const TimeZone& zone)
    {
        UErrorCode status = U_ZERO_ERROR;
        auto calendar
            = std::make_unique<icu::GregorianCalendar>(zone.icuTimeZone(), icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status))
            return nullptr;
        // Weeks as the platform's Gregorian calendar counts them, whatever the locale.
        calendar->setFirstDayOfWeek(UCAL_SUNDAY);
        calendar->setMinimalDaysInFirstWeek(1);
        return calendar;
    }

    std::optional<Date> dateOf(const icu::Calendar& calendar)
    {
        UErrorCode status = U_ZERO_ERROR;
        UDate time = calendar.getTime(status);
        if (U_FAILURE(status) || !std::isfinite(time))
            return std::nullopt;
        return Date(time / 1000.0);
    }

} // namespace

Calendar::Calendar(TimeZone zone)
    : m_timeZone(std::move(zone))
{
}

DateComponents Calendar::components(Date date) const
{
    auto calendar = makeCalendar(m_timeZone);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(date.timeIntervalSince1970() * 1000.0, status);
    auto field = [&](UCalendarDateFields which) { return calendar->get(which, status); };
    DateComponents components;
    components.era = field(UCAL_ERA);
    components.year = field(UCAL_YEAR);
    // ICU counts months from 0, so January comes back as 0 and leaves as 1. Its weekdays already
    // start at Sunday = 1 and need no shift.
    components.month = field(UCAL_MONTH) + 1;
    components.day = field(UCAL_DATE);
    components.hour = field(UCAL_HOUR_OF_DAY);
    components.minute = field(UCAL_MINUTE);
    components.second = field(UCAL_SECOND);
    components.weekday = field(UCAL_DAY_OF_WEEK);
    return components;
}

std::optional<Date> Calendar::dateFromComponents(const DateComponents& components) const
{
    auto calendar = makeCalendar(m_timeZone);
    if (!calendar)
        return std::nullopt;
    // A new ICU calendar holds the current time; clearing it keeps today's fields from mixing with
    // the ones set below.
    calendar->clear();
    // Lenient mode is what lets values carry over: month 13 of 2025 becomes index 12, which ICU
    // reads as January 2026. The skipped-time option below also takes effect only in this mode.
    calendar->setLenient(true);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    calendar->set(UCAL_ERA, components.era.value_or(1));
    calendar->set(UCAL_YEAR, components.year.value_or(1));
    calendar->set(UCAL_MONTH, components.month.value_or(1) - 1);
    calendar->set(UCAL_DATE, components.day.value_or(1));
    calendar->set(UCAL_HOUR_OF_DAY, components.hour.value_or(0));
    calendar->set(UCAL_MINUTE, components.minute.value_or(0));
    calendar->set(UCAL_SECOND, components.second.value_or(0));
    calendar->set(UCAL_MILLISECOND, 0);
    return dateOf(*calendar);
}

Date Calendar::startOfDay(Date date) const
{
    auto parts = components(date);
    // The era goes along so that a day before the common era is not rebuilt in it. The empty time
    // fields become 00:00:00, and the given date comes back if no day start can be computed.
    return dateFromComponents({ parts.era, parts.year, parts.month, parts.day, {}, {}, {}, {} }).value_or(date);
}

std::optional<Date> Calendar::dateByAddingComponents(const DateComponents& components, Date date) const
{
    auto calendar = makeCalendar(m_timeZone);
    if (!calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(date.timeIntervalSince1970() * 1000.0, status);
    const std::pair<UCalendarDateFields, std::optional<int>> fields[] = {
        { UCAL_ERA, components.era },
        { UCAL_YEAR, components.year },
        { UCAL_MONTH, components.month },
        { UCAL_DATE, components.day },
        { UCAL_HOUR_OF_DAY, components.hour },
        { UCAL_MINUTE, components.minute },
        { UCAL_SECOND, components.second },
    };
    // The order matters because each step may pull the day back: 30 January 2026 plus a month and
    // a day goes to 28 February, then 1 March, while the day first would end on 28 February.
    for (const auto& [field, amount] : fields) {
        if (amount && *amount)
            calendar->add(field, *amount, status);
    }
    // ICU calls do nothing once the status holds a failure, so this one check covers setTime and
    // every add.
    if (U_FAILURE(status))
        return std::nullopt;
    // The calendar keeps whole milliseconds; the rest of the given date comes back unchanged.
    double milliseconds = date.timeIntervalSince1970() * 1000.0;
    double belowMillisecond = milliseconds - std::floor(milliseconds);
    auto result = dateOf(*calendar);
    if (!result)
        return std::nullopt;
    return Date((result->timeIntervalSince1970() * 1000.0 + belowMillisecond) / 1000.0);
}

} // namespace platform
