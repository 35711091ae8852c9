/*
 * Names the fields of a buoy report and binds each to its member, whether that holds a number or
 * text.
 */
#include "kzcore/weather/KZBuoyStation.h"

const std::vector<KZRecordField<KZBuoyStation>>& KZBuoyStation::fields()
{
    // Initialized on the first call only, and shared by reference after that.
    static const std::vector<KZRecordField<KZBuoyStation>> fields {
        recordField("name", &KZBuoyStation::m_name),
        recordField("airTemperature", &KZBuoyStation::m_airTemperature),
        recordField("waterTemperature", &KZBuoyStation::m_waterTemperature),
        recordField("sHeight", &KZBuoyStation::m_sHeight),
        recordField("waveHeight", &KZBuoyStation::m_waveHeight),
        recordField("wavePeriod", &KZBuoyStation::m_wavePeriod),
        recordField("iconNumber", &KZBuoyStation::m_iconNumber),
    };
    return fields;
}
