/*
 * Stores one dated flu report, using the same field table for saving, loading and look-ups by
 * property name.
 */
#include "app/data/NRVFluActivityEntry.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVFluActivityEntry>> NRVFluActivityEntry::archiveFields()
{
    // The property and archive names are the same here. The array is static because the span does
    // not own it.
    static const NRVArchiveField<NRVFluActivityEntry> fields[] = {
        archiveField("date", "date", &NRVFluActivityEntry::m_date),
        archiveField("description", "description", &NRVFluActivityEntry::m_description),
    };
    return fields;
}

void NRVFluActivityEntry::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVDataObject::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVFluActivityEntry::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

std::optional<platform::Value> NRVFluActivityEntry::valueForDefinedKey(std::string_view property) const
{
    // The record's own table is asked first; if the base has no answer either, valueForKey ends
    // with the "nl" marker.
    if (auto value = lookUpArchiveField(*this, archiveFields(), property))
        return value;
    return NRVDataObject::valueForDefinedKey(property);
}

NRVFluActivityEntry::NRVFluActivityEntry(platform::Date date, std::string description)
    : m_date(date)
    , m_description(std::move(description))
{
}
