/*
 * Archives the two lists on top of what the base class stores and answers look-ups by property
 * name, with the base as the fallback.
 */
#include "app/data/NRVBeachAndBoatForecast.h"

#include "app/data/NRVArchiveCoding.h"
#include "app/data/NRVMarineForecast.h"
#include "app/data/NRVTide.h"

std::span<const NRVArchiveField<NRVBeachAndBoatForecast>> NRVBeachAndBoatForecast::archiveFields()
{
    // Both headers of the listed records are included above because coding a list needs their
    // complete types.
    static const NRVArchiveField<NRVBeachAndBoatForecast> fields[] = {
        archiveField("marineForecastArray", "MarineForecastKey", &NRVBeachAndBoatForecast::m_marineForecastArray),
        archiveField("tideArray", "TidesKey", &NRVBeachAndBoatForecast::m_tideArray),
    };
    return fields;
}

void NRVBeachAndBoatForecast::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // The base writes its own fields into the same archive; without this call they would be lost.
    NRVDataObject::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVBeachAndBoatForecast::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

std::optional<platform::Value> NRVBeachAndBoatForecast::valueForDefinedKey(std::string_view property) const
{
    // Lists have no plain value form, so even "tideArray" yields nothing here and goes on to the
    // base.
    if (auto value = lookUpArchiveField(*this, archiveFields(), property))
        return value;
    return NRVDataObject::valueForDefinedKey(property);
}

bool NRVBeachAndBoatForecast::isValid() const { return !m_marineForecastArray.empty() && !m_tideArray.empty(); }
