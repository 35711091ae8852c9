/*
 * Connects the members of a search suggestion to the keys the base record looks them up by.
 */
#include "kzcore/weather/KZTypeAhead.h"

const std::vector<KZRecordField<KZTypeAhead>>& KZTypeAhead::fields()
{
    // Names are compared exactly, case included, so "countrycode" would find no field.
    static const std::vector<KZRecordField<KZTypeAhead>> fields {
        recordField("type", &KZTypeAhead::m_type),
        recordField("key", &KZTypeAhead::m_key),
        recordField("name", &KZTypeAhead::m_name),
        recordField("state", &KZTypeAhead::m_state),
        recordField("countryCode", &KZTypeAhead::m_countryCode),
        recordField("countryName", &KZTypeAhead::m_countryName),
        recordField("bigCity", &KZTypeAhead::m_bigCity),
    };
    return fields;
}
