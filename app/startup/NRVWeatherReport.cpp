/*
 * Builds the terminal text for one place by joining four parts in a fixed order: heading, current
 * conditions, hours, days. reportForLocation reads the record it is given and keeps nothing
 * between calls, but the result also depends on the clock: hasNotPassed compares each forecast
 * with the present moment. The same record can therefore give a different text later. Missing
 * values and missing sections are written out as dashes or short sentences.
 */
#include "app/startup/NRVWeatherReport.h"

#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVDailyForecast.h"
#include "app/data/NRVDayPartForecast.h"
#include "app/data/NRVHourlyForecast.h"
#include "app/data/NRVLocation.h"
#include "app/services/NRVFormattingService.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Format.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/Locale.h"

namespace {

// An absent text and an empty one both become a dash, so the column never ends up blank.
std::string textOrDash(const std::optional<std::string>& text) { return text && !text->empty() ? *text : "-"; }

std::string timeAtPlace(platform::Date date, const NRVLocation& place)
{
    if (auto& zone = place.timeZone())
        return NRVFormattingService::formatTimeWithTimeZone(date, *zone);
    return NRVFormattingService::formatTime(date);
}

std::string currentConditionsLine(const NRVCurrentConditions& now)
{
    auto line = platform::format("  Now: %@  %@  feels like %@  wind %@  humidity %@",
        NRVFormattingService::formatTemperature(now.temperature()), textOrDash(now.text()),
        NRVFormattingService::formatTemperature(now.feelsLike()),
        NRVFormattingService::formatWindSpeedDirection(now.windSpeed(), now.windDirectionDescription().value_or("")),
        NRVFormattingService::formatPercent(now.humidity()));
    // Pressure is the one value left out together with its label when the record has none.
    if (now.pressure())
        line += "  pressure " + NRVFormattingService::formatPressure(platform::Value(*now.pressure()));
    return line + "\n";
}

// A day is named in its place's zone from the record's own date, as the 10-day list names it: the
// device's zone can be on another day at that moment.
std::string dayLabel(platform::Date start, const NRVLocation& place)
{
    platform::DateFormatter formatter;
    formatter.setLocale(platform::Locale::current());
    formatter.setDateFormat(NRVMainBundle::localizedStringForKey("format.day.daymonth"));
    formatter.setTimeZone(place.localTimeZone());
    return formatter.stringFromDate(start);
}

// An hour still counts while it runs: the forecast for 13:00 is shown until 14:00.
bool hasNotPassed(const std::optional<platform::Date>& date, platform::TimeInterval length)
{
    // A record without a date counts as not passed and is listed with a dash for its time. The
    // comparison is strict: at exactly 14:00 the 13:00 hour is gone.
    return !date || date->dateByAddingTimeInterval(length) > platform::Date::now();
}

std::string hoursSection(const NRVLocation& place)
{
    // The heading spells the number out, so it has to change together with kHours.
    std::string section = "  Next 6 hours:\n";
    // Counts the lines written, not the entries visited, so passed hours do not use up the six. At
    // 12:30, a list starting at 10:00 skips 10:00 and 11:00 and prints 12:00 to 17:00.
    size_t shown = 0;
    for (auto& hour : place.hourlyForecasts()) {
        if (shown == NRVWeatherReport::kHours)
            break;
        if (!hour || !hasNotPassed(hour->date(), 3600))
            continue;
        section += platform::format("    %@  %@  %@  precipitation %@\n",
            hour->date() ? timeAtPlace(*hour->date(), place) : std::string("-"),
            NRVFormattingService::formatTemperature(hour->temperature()), textOrDash(hour->text()),
            NRVFormattingService::formatPercent(hour->chanceOfPrecipitation()));
        ++shown;
    }
    // Reached for an empty list and also for one whose hours have all passed.
    if (!shown)
        section += "    no hourly forecast\n";
    return section;
}

std::string daysSection(const NRVLocation& place)
{
    std::string section = "  Next 3 days:\n";
    size_t shown = 0;
    for (auto& day : place.dailyForecasts()) {
        if (shown == NRVWeatherReport::kDays)
            break;
        // The 24 hours run from the record's own start, not from midnight: a day starting at 07:00
        // stays listed until 07:00 the next morning.
        if (!day || !hasNotPassed(day->date(), 24 * 3600))
            continue;
        // After its afternoon a day has only its night half left.
        auto& half = day->dayForecast() ? day->dayForecast() : day->nightForecast();
        // With neither a day nor a night part, half is null and the text becomes a dash.
        section += platform::format("    %@  high %@  low %@  %@\n",
            day->date() ? dayLabel(*day->date(), place) : std::string("-"),
            NRVFormattingService::formatTemperature(day->highTemperature()),
            NRVFormattingService::formatTemperature(day->lowTemperature()), half ? textOrDash(half->text()) : "-");
        ++shown;
    }
    if (!shown)
        section += "    no daily forecast\n";
    return section;
}

} // namespace

namespace NRVWeatherReport {

std::string reportForLocation(const NRVLocation& place)
{
    auto age = place.creationDate() ? NRVFormattingService::formatAge(*place.creationDate()) : std::string("-");
    std::string report = platform::format("%@ (%@)\n", place.displayName(), age);
    if (auto& now = place.currentConditions())
        report += currentConditionsLine(*now);
    else
        report += "  Now: no current conditions\n";
    return report + hoursSection(place) + daysSection(place);
}

} // namespace NRVWeatherReport
