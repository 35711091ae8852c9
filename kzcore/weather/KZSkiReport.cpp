/*
 * Builds the table through which the base record reads, sets and maps ski report members by name.
 */
#include "kzcore/weather/KZSkiReport.h"

const std::vector<KZRecordField<KZSkiReport>>& KZSkiReport::fields()
{
    // Built once, on first use, and kept, because fieldNamed returns pointers into it.
    static const std::vector<KZRecordField<KZSkiReport>> fields {
        recordField("name", &KZSkiReport::m_name),
        recordField("freshSnow", &KZSkiReport::m_freshSnow),
        recordField("minimumBase", &KZSkiReport::m_minimumBase),
        recordField("maximumBase", &KZSkiReport::m_maximumBase),
        recordField("elevationBase", &KZSkiReport::m_elevationBase),
    };
    return fields;
}
