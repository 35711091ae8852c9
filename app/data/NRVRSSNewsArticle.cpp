/*
 * Archives a news article through one field table, stamps new articles with the current time, and
 * describes them for logs.
 */
#include "app/data/NRVRSSNewsArticle.h"

#include "app/data/NRVArchiveCoding.h"
#include "platform/base/Format.h"

std::span<const NRVArchiveField<NRVRSSNewsArticle>> NRVRSSNewsArticle::archiveFields()
{
    // The two names in a row differ here, so renaming one doesn't rename the other. The address is
    // a string member but has its own kind of row, made by archiveURLField.
    static const NRVArchiveField<NRVRSSNewsArticle> fields[] = {
        archiveField("title", "customTitle", &NRVRSSNewsArticle::m_title),
        archiveField("lastModified", "customLastModified", &NRVRSSNewsArticle::m_lastModified),
        archiveURLField("articleURL", "customArticleURL", &NRVRSSNewsArticle::m_articleURL),
        archiveField("summary", "customSummary", &NRVRSSNewsArticle::m_summary),
    };
    return fields;
}

void NRVRSSNewsArticle::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVRSSNewsArticle::initWithCoder(platform::KeyedUnarchiver& coder)
{
    decodeArchiveFields(*this, archiveFields(), coder);
}

// The time comes from the platform's clock, so under a test environment it is the test's time.
NRVRSSNewsArticle::NRVRSSNewsArticle(
    std::optional<std::string> title, std::optional<std::string> url, std::optional<std::string> summary)
    : m_title(std::move(title))
    , m_lastModified(platform::Date::now())
    , m_articleURL(std::move(url))
    , m_summary(std::move(summary))
{
}

std::string NRVRSSNewsArticle::description() const
{
    return platform::format("<NRVRSSNewsArticle %p>: title: %@; desc: %@; url: %@", static_cast<const void*>(this),
        textArg(m_title), textArg(m_summary), textArg(m_articleURL));
}
