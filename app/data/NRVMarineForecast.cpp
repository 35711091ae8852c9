#include "app/data/NRVMarineForecast.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVMarineForecast>> NRVMarineForecast::archiveFields()
{
    static const NRVArchiveField<NRVMarineForecast> fields[] = {
        archiveField("date", "DateKey", &NRVMarineForecast::m_date),
        archiveField("name", "NameKey", &NRVMarineForecast::m_name),
        archiveField("seaTemp", "SeaTempKey", &NRVMarineForecast::m_seaTemp),
        archiveField("seaDescription", "SeaDescKey", &NRVMarineForecast::m_seaDescription),
        archiveField("waveDescription", "WavesKey", &NRVMarineForecast::m_waveDescription),
        archiveField("wind", "WindKey", &NRVMarineForecast::m_wind),
        archiveField("windSpeed", "WindSpeedKey", &NRVMarineForecast::m_windSpeed),
        archiveField("windDirection", "WindDirectionKey", &NRVMarineForecast::m_windDirection),
    };
    return fields;
}

void NRVMarineForecast::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVDataObject::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVMarineForecast::initWithCoder(const platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

std::optional<platform::Value> NRVMarineForecast::valueForDefinedKey(std::string_view property) const
{
    if (auto value = lookUpArchiveField(*this, archiveFields(), property))
        return value;
    return NRVDataObject::valueForDefinedKey(property);
}
