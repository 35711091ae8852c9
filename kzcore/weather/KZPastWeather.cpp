/*
 * Lists the properties of a past day by name for key-value access. No entry has a setter of its
 * own, so setting one by key just converts the value and stores it.
 */
#include "kzcore/weather/KZPastWeather.h"

const std::vector<KZRecordField<KZPastWeather>>& KZPastWeather::fields()
{
    static const std::vector<KZRecordField<KZPastWeather>> fields {
        recordField("date", &KZPastWeather::m_date),
        recordField("weatherIcon", &KZPastWeather::m_weatherIcon),
        recordField("highTemperature", &KZPastWeather::m_highTemperature),
        recordField("lowTemperature", &KZPastWeather::m_lowTemperature),
        recordField("accumulatedPrecipitation", &KZPastWeather::m_accumulatedPrecipitation),
        recordField("sunrise", &KZPastWeather::m_sunrise),
        recordField("sunset", &KZPastWeather::m_sunset),
    };
    return fields;
}
