/*
 * Archives a sunrise and sunset record and answers look-ups of its fields by name, both from the
 * one table in archiveFields(), so a row there serves encoding, decoding and look-up together.
 */
#include "app/data/NRVSunriseSunset.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVSunriseSunset>> NRVSunriseSunset::archiveFields()
{
    // The two names in a row differ: "sunrise" is the property, "sunriseSunrise" the archive key.
    // Changing an archive key cuts off values already saved under the old one.
    static const NRVArchiveField<NRVSunriseSunset> fields[] = {
        archiveField("key", "sunriseKey", &NRVSunriseSunset::m_key),
        archiveField("sunrise", "sunriseSunrise", &NRVSunriseSunset::m_sunrise),
        archiveField("sunset", "sunriseSunset", &NRVSunriseSunset::m_sunset),
    };
    return fields;
}

void NRVSunriseSunset::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVDataObject::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVSunriseSunset::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

std::optional<platform::Value> NRVSunriseSunset::valueForDefinedKey(std::string_view property) const
{
    // The record's own names are tried first; the base class answers when the table yields
    // nothing.
    if (auto value = lookUpArchiveField(*this, archiveFields(), property))
        return value;
    return NRVDataObject::valueForDefinedKey(property);
}
