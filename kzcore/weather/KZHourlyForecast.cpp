/*
 * Supplies the hourly record's field table and the constructor that settles its stale-after date
 * early. The table includes the fine-grid flag, which the lifetime in the header depends on.
 */
#include "kzcore/weather/KZHourlyForecast.h"

const std::vector<KZRecordField<KZHourlyForecast>>& KZHourlyForecast::fields()
{
    // Entries pair a property name with a member and no setter, so writing isFinegrid through the
    // table does not by itself recompute the stale-after date.
    static const std::vector<KZRecordField<KZHourlyForecast>> fields {
        recordField("isFinegrid", &KZHourlyForecast::m_isFinegrid),
        recordField("date", &KZHourlyForecast::m_date),
        recordField("dewPoint", &KZHourlyForecast::m_dewPoint),
        recordField("feelsLike", &KZHourlyForecast::m_feelsLike),
        recordField("humidityPercent", &KZHourlyForecast::m_humidityPercent),
        recordField("percentOfPrecipitation", &KZHourlyForecast::m_percentOfPrecipitation),
        recordField("temperature", &KZHourlyForecast::m_temperature),
        recordField("phrase", &KZHourlyForecast::m_phrase),
        recordField("uvIndex", &KZHourlyForecast::m_uvIndex),
        recordField("weatherIcon", &KZHourlyForecast::m_weatherIcon),
        recordField("windDirection", &KZHourlyForecast::m_windDirection),
        recordField("windDirectionText", &KZHourlyForecast::m_windDirectionText),
        recordField("windSpeed", &KZHourlyForecast::m_windSpeed),
        recordField("precipitationRate", &KZHourlyForecast::m_precipitationRate),
        recordField("severity", &KZHourlyForecast::m_severity),
        recordField("snowRate", &KZHourlyForecast::m_snowRate),
        recordField("uvText", &KZHourlyForecast::m_uvText),
        recordField("visibility", &KZHourlyForecast::m_visibility),
    };
    return fields;
}

// By now the member initialisers have run, so m_isFinegrid is false and the lifetime is 15
// minutes. The call has to be made in this constructor: during the base constructor a virtual call
// would not yet reach this class's cacheTimeToLiveInMinutes.
KZHourlyForecast::KZHourlyForecast() { setCacheStaleAfterDate(cacheStaleAfterDate()); }
