/*
 * Lists the sun time members under the names that serve as both property keys and JSON keys.
 */
#include "kzcore/weather/KZSunriseSunset.h"

const std::vector<KZRecordField<KZSunriseSunset>>& KZSunriseSunset::fields()
{
    static const std::vector<KZRecordField<KZSunriseSunset>> fields {
        recordField("date", &KZSunriseSunset::m_date),
        recordField("sunriseTime", &KZSunriseSunset::m_sunriseTime),
        recordField("sunsetTime", &KZSunriseSunset::m_sunsetTime),
    };
    return fields;
}
