/*
 * Turns a marine forecast into an archive and back, answers look-ups by property name and names
 * the compass point of a wind bearing. One field table feeds encoding, decoding and look-up, so a
 * row added there reaches all three together. The base class takes part in each of them as well:
 * it goes first when archiving and last in a look-up.
 */
#include "app/data/NRVMarineForecast.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVMarineForecast>> NRVMarineForecast::archiveFields()
{
    // The returned span only points at this array, so the array has to be static to outlive the
    // call. It is built on the first call and shared by all forecasts afterwards.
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

void NRVMarineForecast::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

std::optional<platform::Value> NRVMarineForecast::valueForDefinedKey(std::string_view property) const
{
    // The table is asked first; a property it can't answer goes on to the base class.
    if (auto value = lookUpArchiveField(*this, archiveFields(), property))
        return value;
    return NRVDataObject::valueForDefinedKey(property);
}

std::string NRVMarineForecast::cardinalWindDirection() const
{
    struct Sector {
        int32_t from;
        int32_t to;
        const char* name;
    };
    static constexpr Sector sectors[] = {
        { 13, 32, "NNE" },
        { 33, 57, "NE" },
        { 58, 77, "ENE" },
        { 78, 102, "E" },
        { 103, 122, "ESE" },
        { 123, 147, "SE" },
        { 148, 167, "SSE" },
        { 168, 192, "S" },
        { 193, 212, "SSW" },
        { 213, 237, "SW" },
        { 238, 257, "WSW" },
        { 258, 282, "W" },
        { 283, 302, "WNW" },
        { 303, 327, "NW" },
        { 328, 347, "NNW" },
    };
    // Both ends of a sector belong to it, and the next one starts a whole degree later: 32 gives
    // "NNE" and 33 gives "NE".
    for (auto& sector : sectors) {
        if (m_windDirection >= sector.from && m_windDirection <= sector.to)
            return sector.name;
    }
    // North lies on both sides of zero, so it has no row: 348 and above as well as 12 and below
    // end up here, as does the default bearing of 0.
    return "N";
}

platform::ComparisonResult NRVMarineForecast::compareForecast(const NRVMarineForecast& other) const
{
    return compareRecordDates(m_date, other.m_date);
}
