/*
 * Names the sun and moon fields of a day's record and ties each to the member that stores it.
 */
#include "kzcore/weather/KZAstronomicalData.h"

const std::vector<KZRecordField<KZAstronomicalData>>& KZAstronomicalData::fields()
{
    // Created once, on the first call; callers share this one table by reference.
    static const std::vector<KZRecordField<KZAstronomicalData>> fields {
        recordField("date", &KZAstronomicalData::m_date),
        recordField("sunriseTime", &KZAstronomicalData::m_sunriseTime),
        recordField("sunsetTime", &KZAstronomicalData::m_sunsetTime),
        recordField("moonriseTime", &KZAstronomicalData::m_moonriseTime),
        recordField("moonsetTime", &KZAstronomicalData::m_moonsetTime),
        recordField("phrase", &KZAstronomicalData::m_phrase),
        recordField("moonIcon", &KZAstronomicalData::m_moonIcon),
    };
    return fields;
}
