/*
 * Describes the archived fields once, in a table, and lets both directions of coding walk it, so
 * that writing and reading cannot drift apart.
 */
#include "app/data/NRVBasicForecast.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVBasicForecast>> NRVBasicForecast::archiveFields()
{
    // Built on the first call and shared by all records; being static, it outlives the span
    // returned. The second text of each entry is the stored name: changing it makes the value in
    // existing archives read as absent or 0. A new member is archived only once it has an entry
    // here.
    static const NRVArchiveField<NRVBasicForecast> fields[] = {
        archiveField("text", "basicText", &NRVBasicForecast::m_text),
        archiveField("weatherIconIndex", "basicWeatherIconIndex", &NRVBasicForecast::m_weatherIconIndex),
        archiveField("windSpeed", "basicWindSpeed", &NRVBasicForecast::m_windSpeed),
        archiveField("windDirection", "basicWindDirection", &NRVBasicForecast::m_windDirection),
        archiveField(
            "windDirectionDescription", "basicWindDirectionDescription", &NRVBasicForecast::m_windDirectionDescription),
        archiveField("humidity", "basicHumidity", &NRVBasicForecast::m_humidity),
        archiveField("uvIndex", "basicUvIndex", &NRVBasicForecast::m_uvIndex),
        archiveField("chanceOfPrecipitation", "basicChanceOfPrecip", &NRVBasicForecast::m_chanceOfPrecipitation),
    };
    return fields;
}

void NRVBasicForecast::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVBasicForecast::initWithCoder(platform::KeyedUnarchiver& coder)
{
    decodeArchiveFields(*this, archiveFields(), coder);
}
