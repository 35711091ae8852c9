/*
 * Links the two record names to their members in one table, built on first use and shared
 * afterwards.
 */
#include "kzcore/weather/KZWhenWillItRain.h"

const std::vector<KZRecordField<KZWhenWillItRain>>& KZWhenWillItRain::fields()
{
    static const std::vector<KZRecordField<KZWhenWillItRain>> fields {
        recordField("phrase", &KZWhenWillItRain::m_phrase),
        recordField("bluntPhrase", &KZWhenWillItRain::m_bluntPhrase),
    };
    return fields;
}
