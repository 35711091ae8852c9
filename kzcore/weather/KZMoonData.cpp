/*
 * Lists the moon record's properties for generic record code.
 */
#include "kzcore/weather/KZMoonData.h"

const std::vector<KZRecordField<KZMoonData>>& KZMoonData::fields()
{
    // Each entry binds a name to a member directly; no setter steps in.
    static const std::vector<KZRecordField<KZMoonData>> fields {
        recordField("date", &KZMoonData::m_date),
        recordField("moonriseTime", &KZMoonData::m_moonriseTime),
        recordField("moonsetTime", &KZMoonData::m_moonsetTime),
        recordField("phrase", &KZMoonData::m_phrase),
        recordField("moonIcon", &KZMoonData::m_moonIcon),
    };
    return fields;
}
