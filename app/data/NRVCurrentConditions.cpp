/*
 * Maps each member to a look-up name and an archive key in one table, which drives writing,
 * reading and look-up by name. The base class takes part in all three: its fields are coded first,
 * and it is asked for a property when the table gives no value.
 */
#include "app/data/NRVCurrentConditions.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVCurrentConditions>> NRVCurrentConditions::archiveFields()
{
    // How an entry is stored follows from the declared type of its member, so changing a type in
    // the class also changes the archive form. The two names are separate: the first serves
    // look-ups, the second is what archives contain and has to stay as it is for them to remain
    // readable.
    static const NRVArchiveField<NRVCurrentConditions> fields[] = {
        archiveField("date", "cc_date", &NRVCurrentConditions::m_date),
        archiveField("obsName", "cc_obsName", &NRVCurrentConditions::m_obsName),
        archiveField("key", "cc_key", &NRVCurrentConditions::m_key),
        archiveField("weatherIconNumber", "cc_weatherIconNumber", &NRVCurrentConditions::m_weatherIconNumber),
        archiveField("text", "cc_text", &NRVCurrentConditions::m_text),
        archiveField("temperature", "cc_temperature", &NRVCurrentConditions::m_temperature),
        archiveField("feelsLike", "cc_feelsLike", &NRVCurrentConditions::m_feelsLike),
        archiveField("pressure", "cc_pressure", &NRVCurrentConditions::m_pressure),
        archiveField("pressureDescription", "cc_pressureDescription", &NRVCurrentConditions::m_pressureDescription),
        archiveField("windSpeed", "cc_windSpeed", &NRVCurrentConditions::m_windSpeed),
        archiveField("windDirection", "cc_windDirection", &NRVCurrentConditions::m_windDirection),
        archiveField("windDirectionDescription", "cc_windDirectionDescription",
            &NRVCurrentConditions::m_windDirectionDescription),
        archiveField("windGust", "cc_windGust", &NRVCurrentConditions::m_windGust),
        archiveField("visibility", "cc_visibility", &NRVCurrentConditions::m_visibility),
        archiveField("humidity", "cc_humidity", &NRVCurrentConditions::m_humidity),
        archiveField("dewPoint", "cc_dewPoint", &NRVCurrentConditions::m_dewPoint),
        archiveField("tend", "cc_tend", &NRVCurrentConditions::m_tend),
        archiveField("uvIndex", "cc_uvIndex", &NRVCurrentConditions::m_uvIndex),
        archiveField("uvText", "cc_uvText", &NRVCurrentConditions::m_uvText),
    };
    return fields;
}

void NRVCurrentConditions::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVDataObject::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVCurrentConditions::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Reading mirrors writing: the base restores its part from the same archive, then the table
    // overwrites each member listed.
    NRVDataObject::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

std::optional<platform::Value> NRVCurrentConditions::valueForDefinedKey(std::string_view property) const
{
    // Only the property name matches: "dewPoint" finds the member, while its archive key
    // "cc_dewPoint" does not and goes to the base. An absent optional value also falls through to
    // the base, just like an unknown name.
    if (auto value = lookUpArchiveField(*this, archiveFields(), property))
        return value;
    return NRVDataObject::valueForDefinedKey(property);
}
