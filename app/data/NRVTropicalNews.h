/*
 * Holds one tropical news bulletin: headline, synopsis, the report date and time as text, and a
 * list of stories. NRVTropicalNewsBuilder creates it when the document's "tropical" element opens,
 * sets the text fields as their elements close and hands over the stories at the end. The creation
 * stamp is separate from the report date, and it is the stamp that age() and isStale() go by.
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

// A forward declaration is enough, since this header only holds shared pointers to stories; code
// that reads a story needs the story's own header.
class NRVTropicalNewsStory;

// The tropical news bulletin of the Storm Desk. Its synopsis is not archived.
class NRVTropicalNews : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVTropicalNews, platform::Object)
public:
    // In seconds, so 15 minutes.
    static constexpr platform::TimeInterval kStaleAge = 900;

    // Stamped with the current time.
    NRVTropicalNews();

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::optional<std::string>& headline() const { return m_headline; }
    void setHeadline(std::optional<std::string> headline) { m_headline = std::move(headline); }
    const std::optional<std::string>& synopsis() const { return m_synopsis; }
    void setSynopsis(std::optional<std::string> synopsis) { m_synopsis = std::move(synopsis); }
    // Kept as wording, such as "June 15, 2025", and not parsed into a date.
    const std::optional<std::string>& reportDateString() const { return m_reportDateString; }
    void setReportDateString(std::optional<std::string> reportDateString)
    {
        m_reportDateString = std::move(reportDateString);
    }
    const std::optional<std::string>& reportTimeString() const { return m_reportTimeString; }
    void setReportTimeString(std::optional<std::string> reportTimeString)
    {
        m_reportTimeString = std::move(reportTimeString);
    }
    // Copying this vector copies pointers, so the copies share the same story objects.
    const std::vector<std::shared_ptr<NRVTropicalNewsStory>>& stories() const { return m_stories; }
    void setStories(std::vector<std::shared_ptr<NRVTropicalNewsStory>> stories) { m_stories = std::move(stories); }
    const std::optional<platform::Date>& createdDate() const { return m_createdDate; }
    // A changed date moves age() and isStale() with it, as neither result is stored.
    void setCreatedDate(std::optional<platform::Date> createdDate) { m_createdDate = std::move(createdDate); }

    // Seconds since the record was made, whichever way the clock went; 0 without a date.
    platform::TimeInterval age() const;
    bool isStale() const;

private:
    static std::span<const NRVArchiveField<NRVTropicalNews>> archiveFields();

    std::optional<std::string> m_headline;
    std::optional<std::string> m_synopsis;
    std::optional<std::string> m_reportDateString;
    std::optional<std::string> m_reportTimeString;
    std::vector<std::shared_ptr<NRVTropicalNewsStory>> m_stories;
    std::optional<platform::Date> m_createdDate;
};
