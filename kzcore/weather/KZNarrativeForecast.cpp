/*
 * Provides the field table through which generic code sees the worded forecast.
 */
#include "kzcore/weather/KZNarrativeForecast.h"

const std::vector<KZRecordField<KZNarrativeForecast>>& KZNarrativeForecast::fields()
{
    // Shared by all records of the class and never changed after it is built, so concurrent reads
    // need no lock.
    static const std::vector<KZRecordField<KZNarrativeForecast>> fields {
        recordField("date", &KZNarrativeForecast::m_date),
        recordField("dayPart", &KZNarrativeForecast::m_dayPart),
        recordField("phrase", &KZNarrativeForecast::m_phrase),
        recordField("uvIndex", &KZNarrativeForecast::m_uvIndex),
        recordField("weatherCode", &KZNarrativeForecast::m_weatherCode),
        recordField("weatherIcon", &KZNarrativeForecast::m_weatherIcon),
    };
    return fields;
}
