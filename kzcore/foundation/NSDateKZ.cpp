/*
 * Converts loose input into dates and durations and works out the hour and midnight of a moment.
 * secondsForString builds on timeIntervalForString, and todaysDateAtMidnight on trimToMidnight, so
 * a change to either base method reaches both. Unix times and unit counts pass through unsigned
 * 32-bit values, which decides how negative and large input reads.
 */
#include "kzcore/foundation/NSDateKZ.h"

#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/intl/Calendar.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/NumberText.h"

#include <cmath>
#include <algorithm>
#include <limits>
#include <map>

namespace NSDateKZ {

std::optional<platform::Date> dateFromObjectUsingUnixTime(const platform::Value& object)
{
    if (object.isNull())
        return std::nullopt;
    // Both branches below keep the low 32 bits, so -1 becomes 4294967295, a date in 2106 rather
    // than one before 1970.
    uint32_t seconds;
    if (auto* text = object.string()) {
        seconds = static_cast<uint32_t>(platform::longLongValueOfText(*text));
    } else if (object.isNumber()) {
        seconds = static_cast<uint32_t>(*object.int64Value());
    } else {
        platform::logFormat("Cannot convert %@ to unixtime.", object);
        return std::nullopt;
    }
    return platform::Date(static_cast<platform::TimeInterval>(seconds));
}

int currentHourOffsetBy(double offset)
{
    constexpr double secondsPerDay = 86400;
    // Worked out from the moment itself rather than read back from a formatted hour, so the answer
    // does not depend on the locale's digits or hour cycle.
    double wholeOffset = std::isfinite(offset) ? std::trunc(std::fmod(offset, secondsPerDay)) : 0;
    double local = std::fmod(platform::Date::now().timeIntervalSince1970() + wholeOffset, secondsPerDay);
    // fmod keeps the sign of its first argument, so a moment before 1970 gives a negative
    // remainder here.
    if (local < 0)
        local += secondsPerDay;
    // Adding a day to a tiny negative remainder can round to exactly 86400; the % 24 turns that
    // hour 24 into 0.
    return static_cast<int>(local / 3600) % 24;
}

double timeIntervalForString(const std::optional<std::string>& string)
{
    PLATFORM_ASSERT(string.has_value(), "String to convert to time interval cannot be nil.");
    // Lower-casing comes before the split, so "1H" matches 'h' below and error texts quote the
    // lower-cased part.
    auto text = platform::lowercaseString(platform::trimWhitespaceAndNewlines(*string));
    PLATFORM_ASSERT(!text.empty(), "String to convert to time interval cannot be empty or contain only whitespace.");

    std::vector<std::u16string> parts;
    std::u16string part;
    for (char16_t unit : platform::utf16String(text)) {
        if (platform::isWhitespace(unit)) {
            if (!part.empty())
                parts.push_back(std::exchange(part, {}));
        } else {
            part.push_back(unit);
        }
    }
    if (!part.empty())
        parts.push_back(std::move(part));

    // Each unit keeps one count; a later part with the same unit replaces the earlier one.
    std::map<char16_t, uint32_t> counts;
    for (auto& units : parts) {
        auto partText = platform::utf8String(units);
        // Checked before the unit, so "5" fails here as too short, and the number text below has
        // at least one character.
        PLATFORM_ASSERT(units.size() >= 2, "String '%@' to convert to time interval is invalid.", partText);
        char16_t unit = units.back();
        if (unit != u's' && unit != u'm' && unit != u'h' && unit != u'd') {
            platform::Exception::raise(
                kInvalidInputException, "String '%@' to convert to time interval has unknown time specifer.", partText);
        }
        auto number = platform::utf8String(std::u16string_view(units).substr(0, units.size() - 1));
        // Only a leading whole number counts: "1.5h" is 1 hour and "xm" is 0 minutes. A negative
        // count wraps, so "-1s" is 4294967295 seconds.
        counts[unit] = static_cast<uint32_t>(platform::intValueOfText(number));
    }
    // Units not named are created as 0 by the lookup. Multiplying as double keeps large counts
    // from wrapping at 32 bits; "1h 30m" gives 3600 + 1800 = 5400.
    return counts[u'd'] * 86400.0 + counts[u'h'] * 3600.0 + counts[u'm'] * 60.0 + double(counts[u's']);
}

uint32_t secondsForString(const std::optional<std::string>& string)
{
    double seconds = timeIntervalForString(string);
    // A sum beyond 32 bits stops at the largest count rather than wrapping to a short duration.
    return static_cast<uint32_t>(
        std::clamp<int64_t>(platform::int64OfReal(seconds), 0, std::numeric_limits<uint32_t>::max()));
}

platform::Date todaysDateAtMidnight() { return trimToMidnight(platform::Date::now()); }

platform::Date trimToMidnight(platform::Date date)
{
    auto calendar = platform::Calendar::gregorian();
    auto components = calendar.components(date);
    // Only the fields that name the day are copied; the time of day stays unset so that the result
    // is midnight. The era goes along because a year number alone does not tell BC from AD.
    platform::DateComponents day;
    day.era = components.era;
    day.year = components.year;
    day.month = components.month;
    day.day = components.day;
    if (auto midnight = calendar.dateFromComponents(day))
        return *midnight;
    return calendar.startOfDay(date);
}

} // namespace NSDateKZ
