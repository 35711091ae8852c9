#include "app/data/NRVRSSNewsArticle.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVRSSNewsArticle>> NRVRSSNewsArticle::archiveFields()
{
    static const NRVArchiveField<NRVRSSNewsArticle> fields[] = {
        archiveField("title", "customTitle", &NRVRSSNewsArticle::m_title),
        archiveField("lastModified", "customLastModified", &NRVRSSNewsArticle::m_lastModified),
        archiveField("articleURL", "customArticleURL", &NRVRSSNewsArticle::m_articleURL),
        archiveField("summary", "customSummary", &NRVRSSNewsArticle::m_summary),
    };
    return fields;
}

void NRVRSSNewsArticle::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVRSSNewsArticle::initWithCoder(const platform::KeyedUnarchiver& coder)
{
    decodeArchiveFields(*this, archiveFields(), coder);
}
