/*
 * Archives one story of the tropical news bulletin through a table with a single row, its
 * paragraph texts; encoding and decoding read the same table, so the key cannot differ between
 * them.
 */
#include "app/data/NRVTropicalNewsStory.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVTropicalNewsStory>> NRVTropicalNewsStory::archiveFields()
{
    static const NRVArchiveField<NRVTropicalNewsStory> fields[] = {
        archiveField("elements", "elements", &NRVTropicalNewsStory::m_elements),
    };
    return fields;
}

void NRVTropicalNewsStory::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVTropicalNewsStory::initWithCoder(platform::KeyedUnarchiver& coder)
{
    decodeArchiveFields(*this, archiveFields(), coder);
}
