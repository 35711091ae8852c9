/*
 * Names the fields of a day's forecast, including its day and night parts, which are records held
 * by pointer.
 */
#include "kzcore/weather/KZDailyForecast.h"

const std::vector<KZRecordField<KZDailyForecast>>& KZDailyForecast::fields()
{
    // Built once on first use, then shared.
    static const std::vector<KZRecordField<KZDailyForecast>> fields {
        recordField("date", &KZDailyForecast::m_date),
        recordField("highTemperature", &KZDailyForecast::m_highTemperature),
        recordField("lowTemperature", &KZDailyForecast::m_lowTemperature),
        recordField("precipitationType", &KZDailyForecast::m_precipitationType),
        recordField("dayForecast", &KZDailyForecast::m_dayForecast),
        recordField("nightForecast", &KZDailyForecast::m_nightForecast),
    };
    return fields;
}
