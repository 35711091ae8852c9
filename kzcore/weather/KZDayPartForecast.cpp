/*
 * Describes the day-part record as a table of named fields, so that generic record code can work
 * on its values without knowing the class.
 */
#include "kzcore/weather/KZDayPartForecast.h"

const std::vector<KZRecordField<KZDayPartForecast>>& KZDayPartForecast::fields()
{
    // The table is built on the first call and shared by later ones; initialising a local static
    // is thread-safe in C++. Being a member function, fields() may take pointers to private
    // members. A member added to the class is not part of the table until it gets an entry here.
    static const std::vector<KZRecordField<KZDayPartForecast>> fields {
        recordField("bluntPhrase", &KZDayPartForecast::m_bluntPhrase),
        recordField("extendedQualifier", &KZDayPartForecast::m_extendedQualifier),
        recordField("humidityPercent", &KZDayPartForecast::m_humidityPercent),
        recordField("percentOfPrecipitation", &KZDayPartForecast::m_percentOfPrecipitation),
        recordField("phrase", &KZDayPartForecast::m_phrase),
        recordField("precipitationType", &KZDayPartForecast::m_precipitationType),
        recordField("snowAccumulationPhrase", &KZDayPartForecast::m_snowAccumulationPhrase),
        recordField("snowAccumulationTersePhrase", &KZDayPartForecast::m_snowAccumulationTersePhrase),
        recordField("uvIndex", &KZDayPartForecast::m_uvIndex),
        recordField("weatherCode", &KZDayPartForecast::m_weatherCode),
        recordField("weatherIcon", &KZDayPartForecast::m_weatherIcon),
        recordField("windDirection", &KZDayPartForecast::m_windDirection),
        recordField("windDirectionText", &KZDayPartForecast::m_windDirectionText),
        recordField("windSpeed", &KZDayPartForecast::m_windSpeed),
    };
    return fields;
}
