/*
 * Holds a news article whose four values may each be absent, and lets it be archived. There are
 * two ways to make one: with its texts, which also sets the time, or empty, to be filled by the
 * setters or by decoding.
 */
#pragma once

#include "app/data/NRVArchiveField.h"
#include "platform/base/Object.h"
#include "platform/values/Coding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One article of a news feed.
class NRVRSSNewsArticle : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVRSSNewsArticle, platform::Object)
public:
    // Leaves the time absent too, unlike the constructor below.
    NRVRSSNewsArticle() = default;
    // Stamped with the moment it is made.
    NRVRSSNewsArticle(std::optional<std::string> title, std::optional<std::string> url,
        std::optional<std::string> summary); // initWithTitle:url:summary:

    std::string description() const override;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title) { m_title = std::move(title); }
    // The time the article was made, unless it was set or decoded since. The other setters don't
    // move it, so changing the title keeps the old time.
    const std::optional<platform::Date>& lastModified() const { return m_lastModified; }
    void setLastModified(std::optional<platform::Date> lastModified) { m_lastModified = std::move(lastModified); }
    const std::optional<std::string>& articleURL() const { return m_articleURL; }
    void setArticleURL(std::optional<std::string> articleURL) { m_articleURL = std::move(articleURL); }
    const std::optional<std::string>& summary() const { return m_summary; }
    void setSummary(std::optional<std::string> summary) { m_summary = std::move(summary); }

private:
    static std::span<const NRVArchiveField<NRVRSSNewsArticle>> archiveFields();

    // Absent and empty are different states in these members.
    std::optional<std::string> m_title;
    std::optional<platform::Date> m_lastModified;
    std::optional<std::string> m_articleURL;
    std::optional<std::string> m_summary;
};
