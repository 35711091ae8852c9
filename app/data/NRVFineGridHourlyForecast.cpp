/*
 * Archives a high-resolution hour as the inherited hourly fields followed by this class's own
 * table, and loads it in the same order.
 */
#include "app/data/NRVFineGridHourlyForecast.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVFineGridHourlyForecast>> NRVFineGridHourlyForecast::archiveFields()
{
    // One table serves both directions. Its archive names share the coder with the base's, so they
    // must not repeat any of them. The array is static because the span only points at it.
    static const NRVArchiveField<NRVFineGridHourlyForecast> fields[] = {
        archiveField("severity", "fineGridSeverity", &NRVFineGridHourlyForecast::m_severity),
        archiveField("visibility", "fineGridVisibility", &NRVFineGridHourlyForecast::m_visibility),
        archiveField("precipitationRate", "fineGridPrecipitationRate", &NRVFineGridHourlyForecast::m_precipitationRate),
        archiveField("snowRate", "fineGridSnowRate", &NRVFineGridHourlyForecast::m_snowRate),
        archiveField("uvText", "fineGridUvText", &NRVFineGridHourlyForecast::m_uvText),
    };
    return fields;
}

void NRVFineGridHourlyForecast::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVHourlyForecast::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVFineGridHourlyForecast::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVHourlyForecast::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}
