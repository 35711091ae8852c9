/*
 * Ties a tide's members to JSON keys of the same names, with no key map between.
 */
#include "kzcore/weather/KZTide.h"

const std::vector<KZRecordField<KZTide>>& KZTide::fields()
{
    static const std::vector<KZRecordField<KZTide>> fields {
        recordField("date", &KZTide::m_date),
        recordField("type", &KZTide::m_type),
        recordField("height", &KZTide::m_height),
    };
    return fields;
}
