/*
 * Names the climate fields of a calendar day and binds each to its member, with the averages first
 * and the records, each followed by its year, after them.
 */
#include "kzcore/weather/KZAverageClimatology.h"

const std::vector<KZRecordField<KZAverageClimatology>>& KZAverageClimatology::fields()
{
    // A function-local static, so the table is built once and the reference returned below stays
    // valid after the call.
    static const std::vector<KZRecordField<KZAverageClimatology>> fields {
        recordField("date", &KZAverageClimatology::m_date),
        recordField("averageHighTemperature", &KZAverageClimatology::m_averageHighTemperature),
        recordField("averageLowTemperature", &KZAverageClimatology::m_averageLowTemperature),
        recordField("meanTemperature", &KZAverageClimatology::m_meanTemperature),
        recordField("averagePrecipitation", &KZAverageClimatology::m_averagePrecipitation),
        recordField("recordHighTemperature", &KZAverageClimatology::m_recordHighTemperature),
        recordField("recordHighYear", &KZAverageClimatology::m_recordHighYear),
        recordField("recordLowTemperature", &KZAverageClimatology::m_recordLowTemperature),
        recordField("recordLowYear", &KZAverageClimatology::m_recordLowYear),
    };
    return fields;
}
