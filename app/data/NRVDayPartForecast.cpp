/*
 * Archives a half-day forecast in two layers, the inherited fields first and then those in this
 * class's table, with loading in the same order.
 */
#include "app/data/NRVDayPartForecast.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVDayPartForecast>> NRVDayPartForecast::archiveFields()
{
    // These rows go into the same coder as the base's fields, so their archive names must differ
    // from the ones the base uses. The array is static because the returned span does not own it.
    static const NRVArchiveField<NRVDayPartForecast> fields[] = {
        archiveField("shortText", "daypart_shortText", &NRVDayPartForecast::m_shortText),
        archiveField("weatherCode", "daypart_weatherCode", &NRVDayPartForecast::m_weatherCode),
        archiveField("precipitationType", "daypart_precipitationType", &NRVDayPartForecast::m_precipitationType),
        archiveField(
            "snowAccumulationPhrase", "daypart_snowAccumulationPhrase", &NRVDayPartForecast::m_snowAccumulationPhrase),
        archiveField("snowAccumulationTersePhrase", "daypart_snowAccumulationTersePhrase",
            &NRVDayPartForecast::m_snowAccumulationTersePhrase),
        archiveField("extendedQualifier", "daypart_extendedQualifier", &NRVDayPartForecast::m_extendedQualifier),
    };
    return fields;
}

void NRVDayPartForecast::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVBasicForecast::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVDayPartForecast::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Without this call the inherited fields would keep their defaults after a load.
    NRVBasicForecast::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}
