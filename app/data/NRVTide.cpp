#include "app/data/NRVTide.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVTide>> NRVTide::archiveFields()
{
    static const NRVArchiveField<NRVTide> fields[] = {
        archiveField("date", "DateKey", &NRVTide::m_date),
        archiveField("height", "HeightKey", &NRVTide::m_height),
        archiveField("low", "LowKey", &NRVTide::m_low),
        lookUpField("name", &NRVTide::m_name),
    };
    return fields;
}

void NRVTide::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVDataObject::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVTide::initWithCoder(const platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

std::optional<platform::Value> NRVTide::valueForDefinedKey(std::string_view property) const
{
    if (auto value = lookUpArchiveField(*this, archiveFields(), property))
        return value;
    return NRVDataObject::valueForDefinedKey(property);
}
