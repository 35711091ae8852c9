/*
 * Archives a set of news images through one field table and judges its age against two limits.
 * Both limits use the same age, taken from the last update.
 */
#include "app/data/NRVNewsSvcImageCache.h"

#include "app/data/NRVArchiveCoding.h"
#include "app/data/NRVRecordKey.h"

#include "app/data/NRVLocation.h"

std::span<const NRVArchiveField<NRVNewsSvcImageCache>> NRVNewsSvcImageCache::archiveFields()
{
    // Built once and kept for the program's lifetime, so the span returned below never dangles.
    static const NRVArchiveField<NRVNewsSvcImageCache> fields[] = {
        archiveField("images", "customImages", &NRVNewsSvcImageCache::m_images),
        archiveField("lastAccessDate", "customLastAccessDate", &NRVNewsSvcImageCache::m_lastAccessDate),
        archiveField("lastUpdateDate", "customLastUpdateDate", &NRVNewsSvcImageCache::m_lastUpdateDate),
        archiveField("location", "customLocation", &NRVNewsSvcImageCache::m_location),
        archiveField("category", "customCategory", &NRVNewsSvcImageCache::m_category),
        archiveField("imageCacheType", "customImageCacheType", &NRVNewsSvcImageCache::m_imageCacheType),
    };
    return fields;
}

void NRVNewsSvcImageCache::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVNewsSvcImageCache::initWithCoder(platform::KeyedUnarchiver& coder)
{
    decodeArchiveFields(*this, archiveFields(), coder);
}

// Based on the update date and not the access date, so using a cached set does not make it look
// newer.
platform::TimeInterval NRVNewsSvcImageCache::age() const { return recordAge(m_lastUpdateDate); }

// The comparison is strict: at exactly 10800 seconds the set is not yet stale.
bool NRVNewsSvcImageCache::isStale() const { return age() > kStaleAge; }

bool NRVNewsSvcImageCache::isInvalid() const { return age() > kInvalidAge; }
