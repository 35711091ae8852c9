/*
 * Maps the names of an observation's fields to their members and keeps its expiry in step with its
 * forecast date. The date is the one entry that comes with a setter, because storing it has a
 * further effect. Whether an observation is fine-grid is not stored but found from which optional
 * fields are present.
 */
#include "kzcore/weather/KZCurrentConditions.h"

const std::vector<KZRecordField<KZCurrentConditions>>& KZCurrentConditions::fields()
{
    // The forecastDate entry is given setForecastDate besides its member. Reducing it to a plain
    // member entry would drop the link between a new date and the cache expiry.
    static const std::vector<KZRecordField<KZCurrentConditions>> fields {
        computedRecordField("isFinegrid", &KZCurrentConditions::isFinegrid),
        recordField("forecastDate", &KZCurrentConditions::m_forecastDate, &KZCurrentConditions::setForecastDate),
        recordField("observationStation", &KZCurrentConditions::m_observationStation),
        recordField("weatherIcon", &KZCurrentConditions::m_weatherIcon),
        recordField("temperature", &KZCurrentConditions::m_temperature),
        recordField("feelsLike", &KZCurrentConditions::m_feelsLike),
        recordField("dewPoint", &KZCurrentConditions::m_dewPoint),
        recordField("humidityPercent", &KZCurrentConditions::m_humidityPercent),
        recordField("uvIndex", &KZCurrentConditions::m_uvIndex),
        recordField("uvText", &KZCurrentConditions::m_uvText),
        recordField("visibility", &KZCurrentConditions::m_visibility),
        recordField("pressure", &KZCurrentConditions::m_pressure),
        recordField("pressureDescription", &KZCurrentConditions::m_pressureDescription),
        recordField("pressureTendency", &KZCurrentConditions::m_pressureTendency),
        recordField("heatIndex", &KZCurrentConditions::m_heatIndex),
        recordField("windChill", &KZCurrentConditions::m_windChill),
        recordField("windSpeed", &KZCurrentConditions::m_windSpeed),
        recordField("windGust", &KZCurrentConditions::m_windGust),
        recordField("windDirection", &KZCurrentConditions::m_windDirection),
        recordField("windDirectionText", &KZCurrentConditions::m_windDirectionText),
        recordField("phrase", &KZCurrentConditions::m_phrase),
        recordField("bluntPhrase", &KZCurrentConditions::m_bluntPhrase),
        recordField("tersePhrase", &KZCurrentConditions::m_tersePhrase),
        recordField("qualifier", &KZCurrentConditions::m_qualifier),
        recordField("maxTemperatureLast24", &KZCurrentConditions::m_maxTemperatureLast24),
        recordField("minTemperatureLast24", &KZCurrentConditions::m_minTemperatureLast24),
        recordField("precipitationInLastHour", &KZCurrentConditions::m_precipitationInLastHour),
        recordField("precipitationLast24", &KZCurrentConditions::m_precipitationLast24),
        recordField("snowInLastHour", &KZCurrentConditions::m_snowInLastHour),
        recordField("severityQualifier", &KZCurrentConditions::m_severityQualifier),
    };
    return fields;
}

// The member is handed to storeForecastDate along with the new value, and its result decides
// whether the expiry is worked out again. The expiry is based on the date passed in, which may be
// empty.
void KZCurrentConditions::setForecastDate(std::optional<platform::Date> date)
{
    if (storeForecastDate(m_forecastDate, date))
        setCacheExpiryBasedOn(date);
}

bool KZCurrentConditions::isFinegrid() const
{
    // Tests presence, not value: a snowfall of 0 that was reported still makes the observation
    // fine-grid. One of the six fields is enough, and with all six empty the result is false.
    return m_maxTemperatureLast24 || m_minTemperatureLast24 || m_precipitationInLastHour || m_precipitationLast24
        || m_snowInLastHour || m_severityQualifier;
}
