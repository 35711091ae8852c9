/*
 * Reads the time from the current Clock and prints dates as UTC text, by plain arithmetic on the
 * seconds since 1970.
 */
#include "platform/values/Date.h"

#include "platform/base/Format.h"

#include <cmath>

namespace platform {

Date Date::now() { return Date(Clock::current().now()); }

TimeInterval Date::timeIntervalSinceNow() const { return m_secondsSince1970 - Clock::current().now(); }

std::string formatDescription(const Date& date)
{
    double seconds = std::floor(date.timeIntervalSince1970());
    // Also keeps the cast below within the range of int64_t.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return "(invalid date)";
    auto total = static_cast<int64_t>(seconds);
    int64_t days = total / 86400;
    int64_t rest = total % 86400;
    // Division truncates toward zero: -1 gives day 0 and rest -1, moved here to day -1 and rest
    // 86399, which prints as 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    // Civil date from a day count (proleptic Gregorian calendar).
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t dayOfEra = z - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March, which puts a leap day last; 10 and 11 are January and February of
    // the next year.
    int64_t mp = (5 * dayOfYear + 2) / 153;
    int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return format("%04lld-%02lld-%02lld %02lld:%02lld:%02lld +0000", static_cast<long long>(year),
        static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
        static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
}

} // namespace platform
