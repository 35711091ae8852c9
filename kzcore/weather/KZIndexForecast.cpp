/*
 * Gives the index record its table of named fields.
 */
#include "kzcore/weather/KZIndexForecast.h"

const std::vector<KZRecordField<KZIndexForecast>>& KZIndexForecast::fields()
{
    // Made on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::vector<KZRecordField<KZIndexForecast>> fields {
        recordField("date", &KZIndexForecast::m_date),
        recordField("type", &KZIndexForecast::m_type),
        recordField("duration", &KZIndexForecast::m_duration),
        recordField("value", &KZIndexForecast::m_value),
        recordField("valueDescription", &KZIndexForecast::m_valueDescription),
    };
    return fields;
}
