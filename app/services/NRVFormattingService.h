#pragma once

#include "app/services/NRVGenericService.h"
#include "platform/intl/TimeZone.h"
#include "platform/values/Date.h"
#include "platform/values/Value.h"

#include <memory>
#include <string>

// Weather values and dates as display texts in the user's units. Values arrive as the weather-data
// service sends them (degrees Fahrenheit, miles, feet, miles per hour, inches of mercury); this is
// the one place that converts them. Every formatter is class-level; the instance exists so the
// service registry counts it. Labels and date patterns come from the main string table.
//
// Shared by the cells of every weather table: unit labels are looked up once per change of units,
// and each date operation keeps its own formatter.
class NRVFormattingService : public NRVGenericService {
    PLATFORM_OBJECT(NRVFormattingService, NRVGenericService)
public:
    static std::shared_ptr<NRVFormattingService> sharedInstance();

    NRVFormattingService();

    // 0 imperial, 1 metric, 2 hybrid (metric temperatures and pressures, imperial distances and speeds).
    static void setUOM(int units); // setUOM:
    static int uom();

    static std::string formatTemperature(int fahrenheit); // formatTemperature:
    static std::string formatTemperatureSuppressUOM(int fahrenheit, bool suppressUOM); // formatTemperature:suppressUOM:
    // A number, or a number written as text, in inches of mercury.
    static std::string formatPressure(const platform::Value& inches); // formatPressure:
    static std::string formatDistance(int miles); // formatDistance:
    static std::string formatDecimalDistance(double feet); // formatDecimalDistance:
    static std::string formatShortDecimalDistance(double value); // formatShortDecimalDistance:
    static std::string formatWindSpeedDirection(int mph, const std::string& direction); // formatWindSpeed:direction:
    static std::string formatPercent(int); // formatPercent:
    static std::string formatAge(platform::Date); // formatAge:
    static std::string formatTweetAge(platform::Date); // formatTweetAge:

    static std::string formatTime(platform::Date); // formatTime:
    static std::string formatTimeWithTimeZone(platform::Date, const platform::TimeZone&); // formatTime:withTimeZone:
    static std::string formatTimeStamp(platform::Date); // formatTimeStamp:
    static std::string formatTimeStampForLocalTimeWithTimeZone(
        platform::Date, const platform::TimeZone&); // formatTimeStampForLocalTime:withTimeZone:
    static std::string formatTimeIncludingZone(platform::Date); // formatTimeIncludingZone:
    static std::string formatTimeIncludingZoneWithTimeZone(
        platform::Date, const platform::TimeZone&); // formatTimeIncludingZone:withTimeZone:
    static std::string formatTimeDayMonth(platform::Date); // formatTimeDayMonth:
    // The day and month as `formatTimeDayMonth` words them, on the calendar of `zone`.
    static std::string formatTimeDayMonthWithTimeZone(platform::Date, const platform::TimeZone&);
    static std::string formatTimeDateMonth(platform::Date); // formatTimeDateMonth:
    // The date and month as `formatTimeDateMonth` words them, on the calendar of `zone`.
    static std::string formatTimeDateMonthWithTimeZone(platform::Date, const platform::TimeZone&);
    static std::string formatAlertDateWithTimeZone(
        platform::Date, const platform::TimeZone&); // formatAlertDate:withTimeZone:

    // The string-table key for the age of `date` as `formatAge:` words it.
    static std::string ageKey(platform::Date);
};
