/*
 * Turns raw temperatures, pressures, distances, wind speeds and dates into display texts. The
 * input is in imperial units; the current unit selection decides whether a value is converted and
 * which localized label follows it. The selection, its labels and the cached date formatters live
 * in one state object behind one mutex, made on first use from the user's settings. Measurement
 * methods lock it directly, while most date methods go through a helper that keeps one formatter
 * per slot.
 */
#include "app/services/NRVFormattingService.h"

#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "platform/base/Format.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/Locale.h"
#include "platform/intl/NumberFormatter.h"
#include "platform/values/NumberText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

namespace {

constexpr double kCelsiusPerFahrenheit = 0.5555555555555556;
constexpr double kMilesPerKilometre = 0.621371192237;
constexpr double kMillimetresPerInch = 25.4;
constexpr double kMetresPerFoot = 0.3048;

// One cached formatter per entry. A slot whose pattern is set once must not be shared with a
// method that sets it on each call, since that would overwrite the pattern, locale and zone. The
// count sizes the array and must stay last.
enum DateFormatterSlot {
    Time,
    TimeWithZone,
    TimeStamp,
    TimeStampWithZone,
    TimeIncludingZone,
    TimeIncludingZoneWithZone,
    DayMonth,
    DayMonthWithZone,
    DateMonth,
    DateMonthWithZone,
    AlertDate,
    DateFormatterSlotCount,
};

// The mutex also covers the formatters, because they are reconfigured and used by several callers.
struct State {
    std::mutex lock;
    int units { 0 };
    std::string temperatureLabel;
    std::string distanceLabel;
    std::string shortDistanceLabel;
    std::string metricShortDistanceLabel;
    std::string speedLabel;
    std::string pressureLabel;
    std::array<std::unique_ptr<platform::DateFormatter>, DateFormatterSlotCount> dateFormatters;
    platform::NumberFormatter decimalFormatter { platform::NumberFormatter::fixedFormat("#0.##") };
};

// The caller must hold the lock, or be the only one to know the state. The tests for 0 and 1
// differ on purpose of the result: a selection of 2 gets metric temperature and pressure labels
// but imperial distance and speed labels, and the conversions below split the same way. Changing
// one side without the other would put a wrong label on a number.
void lookUpLabelsLocked(State& state, int units)
{
    state.units = units;
    state.temperatureLabel = NRVMainBundle::localizedStringForKey(
        units == 0 ? "measure.temperature.imperial" : "measure.temperature.metric");
    state.distanceLabel
        = NRVMainBundle::localizedStringForKey(units == 1 ? "measure.distance.metric" : "measure.distance.imperial");
    state.shortDistanceLabel = NRVMainBundle::localizedStringForKey("measure.distance.imperial.short");
    state.metricShortDistanceLabel = NRVMainBundle::localizedStringForKey("measure.distance.metric.short");
    state.speedLabel
        = NRVMainBundle::localizedStringForKey(units == 1 ? "measure.speed.metric" : "measure.speed.imperial");
    state.pressureLabel
        = NRVMainBundle::localizedStringForKey(units == 0 ? "measure.pressure.imperial" : "measure.pressure.metric");
}

State& state()
{
    return *platform::singletonMadeOnce<State>([] {
        auto state = std::make_shared<State>();
        // No lock is needed here, as the new state has not been handed to anyone yet.
        lookUpLabelsLocked(*state, static_cast<int>(NRVSettingsService::sharedInstance()->unitOfMeasureSelection()));
        return state;
    });
}

// Converted values are rounded to the nearest whole number, halves away from zero, and held to
// what an int can show: a document can carry any 32-bit value, and a conversion can leave the range.
int rounded(double value) { return platform::int32OfReal(std::round(value)); }

std::string text(const char* key) { return NRVMainBundle::localizedStringForKey(key); }

// Runs `body` with the slot's formatter, made on first use by `make`.
template <typename Make, typename Body> std::string withDateFormatter(DateFormatterSlot slot, Make&& make, Body&& body)
{
    auto& shared = state();
    // The lock is held until the body has returned its text. The mutex is not recursive, so
    // neither callable may use a method that takes this lock again, such as the one that reads the
    // units.
    std::lock_guard lock(shared.lock);
    auto& formatter = shared.dateFormatters[slot];
    if (!formatter) {
        formatter = std::make_unique<platform::DateFormatter>();
        make(*formatter);
    }
    return body(*formatter);
}

// Sets pattern, locale and zone before every use, so a slot can serve a different place each time
// and follows changes of locale. Without a zone, the device's current one is used.
std::string formatWithPatternEachCall(
    DateFormatterSlot slot, const char* patternKey, platform::Date date, const std::optional<platform::TimeZone>& zone)
{
    return withDateFormatter(
        slot, [](platform::DateFormatter&) {},
        [&](platform::DateFormatter& formatter) {
            formatter.setDateFormat(text(patternKey));
            formatter.setLocale(platform::Locale::current());
            formatter.setTimeZone(zone ? *zone : platform::TimeZone::device());
            return formatter.stringFromDate(date);
        });
}

// Configures the formatter only when its slot is first used. Later calls ignore the pattern key
// and the locale choice, so a slot must always be given the same ones, and a later change of the
// current locale does not reach it.
std::string formatWithPatternSetOnce(
    DateFormatterSlot slot, const char* patternKey, platform::Date date, bool neutralLocale)
{
    return withDateFormatter(
        slot,
        [&](platform::DateFormatter& formatter) {
            formatter.setLocale(neutralLocale ? platform::Locale::posix() : platform::Locale::current());
            formatter.setDateFormat(text(patternKey));
        },
        [&](platform::DateFormatter& formatter) { return formatter.stringFromDate(date); });
}

} // namespace

std::shared_ptr<NRVFormattingService> NRVFormattingService::sharedInstance()
{
    return sharedInstanceOf<NRVFormattingService>();
}

NRVFormattingService::NRVFormattingService() { setReady(true); }

void NRVFormattingService::setUOM(int units)
{
    auto& shared = state();
    std::lock_guard lock(shared.lock);
    // Units and labels change under one lock, so a formatter never pairs a number in the new units
    // with an old label.
    lookUpLabelsLocked(shared, units);
}

int NRVFormattingService::uom()
{
    auto& shared = state();
    std::lock_guard lock(shared.lock);
    return shared.units;
}

std::string NRVFormattingService::formatTemperature(int fahrenheit)
{
    return formatTemperatureSuppressUOM(fahrenheit, false);
}

std::string NRVFormattingService::formatTemperatureSuppressUOM(int fahrenheit, bool suppressUOM)
{
    auto& shared = state();
    std::lock_guard lock(shared.lock);
    // The cast comes before the subtraction so that a value near the lowest int cannot overflow.
    // For example, 75 gives 43 * 0.5556 = 23.9, shown as 24, and 31 gives -0.56, shown as -1.
    // Suppressing the unit drops the label but keeps the degree sign.
    int value = shared.units == 0 ? fahrenheit : rounded((static_cast<double>(fahrenheit) - 32) * kCelsiusPerFahrenheit);
    return platform::format("%i°%@", value, suppressUOM ? std::string() : shared.temperatureLabel);
}

std::string NRVFormattingService::formatPressure(const platform::Value& inches)
{
    // Keeps the value both as written and as a number. Imperial output repeats the written form,
    // so "30.10" keeps its last zero; the metric output needs the number, and 29.92 inches become
    // 759.968, shown as "760.0".
    std::string written;
    double value = 0;
    if (auto* string = inches.string()) {
        written = *string;
        value = platform::doubleValueOfText(*string);
    } else {
        written = inches.numberStringValue().value_or("");
        value = inches.doubleValue().value_or(0);
    }
    auto& shared = state();
    std::lock_guard lock(shared.lock);
    if (shared.units == 0)
        return platform::format("%@ %@", written, shared.pressureLabel);
    return platform::format("%.1f %@", value * kMillimetresPerInch, shared.pressureLabel);
}

std::string NRVFormattingService::formatDistance(int miles)
{
    auto& shared = state();
    std::lock_guard lock(shared.lock);
    // Ten miles give 10 / 0.6214 = 16.09, shown as 16. Selections other than 1 leave the miles as
    // they are.
    int value = shared.units == 1 && miles != 0 ? rounded(miles / kMilesPerKilometre) : miles;
    return platform::format("%i %@", value, shared.distanceLabel);
}

std::string NRVFormattingService::formatDecimalDistance(double feet)
{
    auto& shared = state();
    std::lock_guard lock(shared.lock);
    // Feet become metres, which take the metres label: the distance label names kilometres.
    if (shared.units == 1)
        return platform::format(
            "%@ %@", shared.decimalFormatter.stringFromNumber(feet * kMetresPerFoot), shared.metricShortDistanceLabel);
    // The pattern allows at most two decimals and drops trailing zeros, so 2.50 reads "2.5".
    return platform::format("%@ %@", shared.decimalFormatter.stringFromNumber(feet), shared.shortDistanceLabel);
}

std::string NRVFormattingService::formatShortDecimalDistance(double value)
{
    auto& shared = state();
    std::lock_guard lock(shared.lock);
    // The number is not converted and takes the short imperial label under every unit selection.
    return platform::format("%@ %@", shared.decimalFormatter.stringFromNumber(value), shared.shortDistanceLabel);
}

std::string NRVFormattingService::formatWindSpeedDirection(int mph, const std::string& direction)
{
    auto& shared = state();
    std::lock_guard lock(shared.lock);
    if (shared.units == 1) {
        // With metric speeds only the word "CALM" hides the speed, so a zero with another
        // direction is written out as 0. Otherwise a zero speed returns the direction alone,
        // whatever it says.
        if (direction == "CALM")
            return direction;
        int speed = mph == 0 ? 0 : rounded(mph / kMilesPerKilometre);
        return platform::format("%@ @ %i %@", direction, speed, shared.speedLabel);
    }
    if (mph == 0)
        return direction;
    return platform::format("%@ @ %i %@", direction, mph, shared.speedLabel);
}

std::string NRVFormattingService::formatPercent(int value) { return platform::format("%i%%", value); }

std::string NRVFormattingService::ageKey(platform::Date date)
{
    static constexpr std::pair<double, const char*> keys[] = {
        { 3600, "data.age.hour" },
        { 2700, "data.age.45.minute" },
        { 1800, "data.age.30.minute" },
        { 1200, "data.age.20.minute" },
        { 900, "data.age.15.minute" },
        { 600, "data.age.10.minute" },
        { 300, "data.age.5.minute" },
        { 240, "data.age.4.minute" },
        { 180, "data.age.3.minute" },
        { 120, "data.age.2.minute" },
        { 60, "data.age.1.minute" },
        { 30, "data.age.30.seconds" },
    };
    // Bounds are inclusive and the first match from the top wins: exactly 60 seconds gives the
    // one-minute key, 59 the 30-second key and 29 the "new" key. Dates in the future count by
    // their distance from now.
    double age = std::fabs(date.timeIntervalSinceNow());
    for (auto& [bound, key] : keys) {
        if (age >= bound)
            return key;
    }
    return "data.age.new";
}

std::string NRVFormattingService::formatAge(platform::Date date) { return text(ageKey(date).c_str()); }

std::string NRVFormattingService::formatTweetAge(platform::Date date)
{
    // Each row holds the largest age it covers, the seconds in its unit and its pattern. Limits
    // are inclusive and the division drops the fraction: 60 seconds reads "60 seconds ago", 90
    // reads "1 minute ago" and 7200 reads "2 hours ago".
    static constexpr std::tuple<double, double, const char*> units[] = {
        { 60, 1, "%i second%@ ago" },
        { 3600, 60, "%i minute%@ ago" },
        { 86400, 3600, "%i hour%@ ago" },
        { 604800, 86400, "%i day%@ ago" },
        { 2419200, 604800, "%i week%@ ago" },
    };
    double age = std::fabs(date.timeIntervalSinceNow());
    for (auto& [limit, divisor, pattern] : units) {
        if (age <= limit) {
            int count = static_cast<int>(age / divisor);
            return platform::format(pattern, count, count >= 2 ? "s" : "");
        }
    }
    // Beyond 2419200 seconds, which is 28 days, the full date is shown. This formatter is local to
    // the call, so the shared lock is not needed.
    platform::DateFormatter formatter;
    formatter.setDateStyle(platform::DateFormatterStyle::Medium);
    formatter.setTimeStyle(platform::DateFormatterStyle::Medium);
    return formatter.stringFromDate(date);
}

std::string NRVFormattingService::formatTime(platform::Date date)
{
    // Uses the neutral locale, unlike the time stamp and the day texts below, which take the
    // current one.
    return formatWithPatternSetOnce(Time, "format.time", date, true);
}

std::string NRVFormattingService::formatTimeWithTimeZone(platform::Date date, const platform::TimeZone& zone)
{
    return formatWithPatternEachCall(TimeWithZone, "format.time", date, zone);
}

std::string NRVFormattingService::formatTimeStamp(platform::Date date)
{
    return formatWithPatternSetOnce(TimeStamp, "format.timestamp", date, false);
}

std::string NRVFormattingService::formatTimeStampForLocalTimeWithTimeZone(
    platform::Date date, const platform::TimeZone& zone)
{
    return formatWithPatternEachCall(TimeStampWithZone, "format.timestamp", date, zone);
}

std::string NRVFormattingService::formatTimeIncludingZone(platform::Date date)
{
    // Passing no zone still sets the device's zone on each call, so the zone in the text follows a
    // change made while the application runs.
    return formatWithPatternEachCall(TimeIncludingZone, "format.time.withzone", date, std::nullopt);
}

std::string NRVFormattingService::formatTimeIncludingZoneWithTimeZone(
    platform::Date date, const platform::TimeZone& zone)
{
    return formatWithPatternEachCall(TimeIncludingZoneWithZone, "format.time.withzone", date, zone);
}

std::string NRVFormattingService::formatTimeDayMonth(platform::Date date)
{
    return formatWithPatternSetOnce(DayMonth, "format.day.daymonth", date, false);
}

std::string NRVFormattingService::formatTimeDayMonthWithTimeZone(platform::Date date, const platform::TimeZone& zone)
{
    return formatWithPatternEachCall(DayMonthWithZone, "format.day.daymonth", date, zone);
}

std::string NRVFormattingService::formatTimeDateMonth(platform::Date date)
{
    return formatWithPatternSetOnce(DateMonth, "format.day.datemonth", date, false);
}

std::string NRVFormattingService::formatTimeDateMonthWithTimeZone(platform::Date date, const platform::TimeZone& zone)
{
    return formatWithPatternEachCall(DateMonthWithZone, "format.day.datemonth", date, zone);
}

std::string NRVFormattingService::formatAlertDateWithTimeZone(platform::Date date, const platform::TimeZone& zone)
{
    return formatWithPatternEachCall(AlertDate, "format.alert.date", date, zone);
}
