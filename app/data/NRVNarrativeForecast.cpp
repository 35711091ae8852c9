/*
 * Archives a narrative forecast and answers property look-ups by name, all from a single table
 * that ties names to members. A field added to that table is therefore covered by encoding,
 * decoding and look-up together.
 */
#include "app/data/NRVNarrativeForecast.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVNarrativeForecast>> NRVNarrativeForecast::archiveFields()
{
    // Static storage keeps the returned span valid after the function returns.
    static const NRVArchiveField<NRVNarrativeForecast> fields[] = {
        archiveField("date", "narrative_date", &NRVNarrativeForecast::m_date),
        archiveField("key", "narrative_key", &NRVNarrativeForecast::m_key),
        archiveField("dayPart", "narrative_dayPart", &NRVNarrativeForecast::m_dayPart),
        archiveField("text", "narrative_text", &NRVNarrativeForecast::m_text),
        archiveField("weatherIconIndex", "narrative_weatherIconIndex", &NRVNarrativeForecast::m_weatherIconIndex),
        archiveField("uvIndex", "narrative_uvIndex", &NRVNarrativeForecast::m_uvIndex),
    };
    return fields;
}

void NRVNarrativeForecast::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVDataObject::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVNarrativeForecast::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The base class reads its part first, in the same order as encoding wrote it.
    NRVDataObject::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

std::optional<platform::Value> NRVNarrativeForecast::valueForDefinedKey(std::string_view property) const
{
    // The table is asked first; the base class answers only when the table yields no value.
    if (auto value = lookUpArchiveField(*this, archiveFields(), property))
        return value;
    return NRVDataObject::valueForDefinedKey(property);
}
