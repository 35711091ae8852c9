#include "app/data/NRVTwitterHandle.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVTwitterHandle>> NRVTwitterHandle::archiveFields()
{
    static const NRVArchiveField<NRVTwitterHandle> fields[] = {
        archiveField("twitterHandle", "twitterHandle", &NRVTwitterHandle::m_twitterHandle),
        archiveField("firstName", "firstName", &NRVTwitterHandle::m_firstName),
        archiveField("lastName", "lastName", &NRVTwitterHandle::m_lastName),
        archiveField("sortOrder", "sortOrder", &NRVTwitterHandle::m_sortOrder),
    };
    return fields;
}

void NRVTwitterHandle::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVDataObject::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVTwitterHandle::initWithCoder(const platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

std::optional<platform::Value> NRVTwitterHandle::valueForDefinedKey(std::string_view property) const
{
    if (auto value = lookUpArchiveField(*this, archiveFields(), property))
        return value;
    return NRVDataObject::valueForDefinedKey(property);
}
