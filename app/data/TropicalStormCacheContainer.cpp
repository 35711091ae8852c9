/*
 * Keeps a list of active storms with the moment the container was made, archives both through one
 * field table and judges staleness from that moment.
 */
#include "app/data/TropicalStormCacheContainer.h"

#include "app/data/NRVArchiveCoding.h"
#include "app/data/NRVRecordKey.h"

#include "app/data/NRVTropicalStorm.h"

std::span<const NRVArchiveField<TropicalStormCacheContainer>> TropicalStormCacheContainer::archiveFields()
{
    // The creation date and the storms are entered as archive fields, while the error flag goes in
    // through the lookup helper.
    static const NRVArchiveField<TropicalStormCacheContainer> fields[] = {
        archiveField("createdDate", "createdDate", &TropicalStormCacheContainer::m_createdDate),
        archiveField("activeStormData", "activeStormData", &TropicalStormCacheContainer::m_activeStormData),
        lookUpField("dataReceiveError", &TropicalStormCacheContainer::m_dataReceiveError),
    };
    return fields;
}

void TropicalStormCacheContainer::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    encodeArchiveFields(*this, archiveFields(), coder);
}

void TropicalStormCacheContainer::initWithCoder(platform::KeyedUnarchiver& coder)
{
    decodeArchiveFields(*this, archiveFields(), coder);
}

platform::TimeInterval TropicalStormCacheContainer::age() const { return recordAge(m_createdDate); }

// Inclusive, so the container turns stale on reaching the limit.
bool TropicalStormCacheContainer::isStale() const { return age() >= kStaleAge; }

// Stamps the container at construction, so its age starts at 0 even while the storm list is empty.
TropicalStormCacheContainer::TropicalStormCacheContainer()
    : m_createdDate(platform::Date::now())
{
}
