/*
 * Saves, restores and looks up the list of followed accounts through one field table, leaving
 * everything else to the base record.
 */
#include "app/data/NRVTwitterConfig.h"

#include "app/data/NRVArchiveCoding.h"
#include "app/data/NRVTwitterHandle.h"

std::span<const NRVArchiveField<NRVTwitterConfig>> NRVTwitterConfig::archiveFields()
{
    static const NRVArchiveField<NRVTwitterConfig> fields[] = {
        archiveField("twitterHandles", "twitterHandles", &NRVTwitterConfig::m_twitterHandles),
    };
    return fields;
}

void NRVTwitterConfig::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // Base fields go first here and in decoding, so both directions keep the same order.
    NRVDataObject::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVTwitterConfig::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

std::optional<platform::Value> NRVTwitterConfig::valueForDefinedKey(std::string_view property) const
{
    // Own fields win; the base is asked only when the table has no value.
    if (auto value = lookUpArchiveField(*this, archiveFields(), property))
        return value;
    return NRVDataObject::valueForDefinedKey(property);
}
