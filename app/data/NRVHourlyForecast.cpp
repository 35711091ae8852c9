/*
 * Saves and restores one hour of forecast through a single field table used in both directions.
 * Each direction runs the base class first, then the table.
 */
#include "app/data/NRVHourlyForecast.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVHourlyForecast>> NRVHourlyForecast::archiveFields()
{
    // Static because the returned span only points at the table. The second name in each row is
    // the archive key, so changing it loses values already saved.
    static const NRVArchiveField<NRVHourlyForecast> fields[] = {
        archiveField("key", "hourlyKey", &NRVHourlyForecast::m_key),
        archiveField("date", "hourlyDate", &NRVHourlyForecast::m_date),
        archiveField("temperature", "hourlyTemp", &NRVHourlyForecast::m_temperature),
        archiveField("feelsLike", "hourlyFeelsLike", &NRVHourlyForecast::m_feelsLike),
        archiveField("dewPoint", "hourlyDewPoint", &NRVHourlyForecast::m_dewPoint),
    };
    return fields;
}

void NRVHourlyForecast::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVBasicForecast::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVHourlyForecast::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVBasicForecast::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}
