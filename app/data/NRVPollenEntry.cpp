/*
 * Archives a pollen level and answers lookups by property name, all from one table of fields, so a
 * new member needs one new row to take part in all three. The base class's part of the archive is
 * written and read before the table's.
 */
#include "app/data/NRVPollenEntry.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVPollenEntry>> NRVPollenEntry::archiveFields()
{
    static const NRVArchiveField<NRVPollenEntry> fields[] = {
        archiveField("value", "value", &NRVPollenEntry::m_value),
        archiveField("description", "description", &NRVPollenEntry::m_description),
    };
    return fields;
}

void NRVPollenEntry::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVDataObject::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVPollenEntry::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

std::optional<platform::Value> NRVPollenEntry::valueForDefinedKey(std::string_view property) const
{
    // An own field wins over a base field of the same name; the base is asked just when the table
    // has no value.
    if (auto value = lookUpArchiveField(*this, archiveFields(), property))
        return value;
    return NRVDataObject::valueForDefinedKey(property);
}

NRVPollenEntry::NRVPollenEntry(uint32_t value, std::string description)
    : m_value(value)
    , m_description(std::move(description))
{
}
