#pragma once

#include "app/xml/XmlHandler.h"
#include "platform/base/Object.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NRVTropicalNews;
class NRVTropicalNewsStory;

// Reads the tropical news document: a "tropical" element with its headline, synopsis, report date
// and time and any number of stories of paragraphs. Child names are matched in any case, the
// "tropical" element itself only as written. One builder reads one document.
class NRVTropicalNewsBuilder : public platform::Object, public XmlHandler {
    PLATFORM_OBJECT(NRVTropicalNewsBuilder, platform::Object)
public:
    NRVTropicalNewsBuilder() = default;

    // Afterwards `tropicalNews` holds the bulletin, or nothing when the document is not
    // well-formed or holds no "tropical" element.
    void buildWithXML(const std::string& data); // buildWithXML:
    const std::shared_ptr<NRVTropicalNews>& tropicalNews() const { return m_tropicalNews; }

    bool handleTag(const std::string& name) override;
    bool onStartElementAttributes(const std::string& name, const platform::XMLAttributes&) override;
    bool onEndElement(const std::string& name) override;
    bool onContent(const std::string& text) override;

private:
    std::shared_ptr<NRVTropicalNews> m_tropicalNews;
    std::vector<std::shared_ptr<NRVTropicalNewsStory>> m_stories;
    std::shared_ptr<NRVTropicalNewsStory> m_currentStory;
    std::vector<std::string> m_paragraphs;
    // Everything reported since the last end tag; nothing when nothing was.
    std::optional<std::string> m_collectedText;
};
