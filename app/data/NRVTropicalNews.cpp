/*
 * Archives the tropical news bulletin through its field table and works out how old it is. The
 * constructor stamps the creation time, age() measures from that stamp and isStale() compares the
 * result with kStaleAge.
 */
#include "app/data/NRVTropicalNews.h"

#include "app/data/NRVArchiveCoding.h"
#include "app/data/NRVRecordKey.h"

#include "app/data/NRVTropicalNewsStory.h"

std::span<const NRVArchiveField<NRVTropicalNews>> NRVTropicalNews::archiveFields()
{
    static const NRVArchiveField<NRVTropicalNews> fields[] = {
        archiveField("headline", "headline", &NRVTropicalNews::m_headline),
        lookUpField("synopsis", &NRVTropicalNews::m_synopsis),
        archiveField("reportDateString", "reportDateString", &NRVTropicalNews::m_reportDateString),
        archiveField("reportTimeString", "reportTimeString", &NRVTropicalNews::m_reportTimeString),
        archiveField("stories", "stories", &NRVTropicalNews::m_stories),
        archiveField("createdDate", "createdDate", &NRVTropicalNews::m_createdDate),
    };
    return fields;
}

void NRVTropicalNews::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // No base class call comes first, unlike in the records derived from NRVDataObject; the table
    // decides all that is written.
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVTropicalNews::initWithCoder(platform::KeyedUnarchiver& coder)
{
    decodeArchiveFields(*this, archiveFields(), coder);
}

platform::TimeInterval NRVTropicalNews::age() const { return recordAge(m_createdDate); }

// The limit itself counts as stale: 899 seconds is fresh, 900 is not. A bulletin without a
// creation date has age 0 and so is never stale.
bool NRVTropicalNews::isStale() const { return age() >= kStaleAge; }

NRVTropicalNews::NRVTropicalNews()
    : m_createdDate(platform::Date::now())
{
}
