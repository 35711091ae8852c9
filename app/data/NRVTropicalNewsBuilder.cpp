#include "app/data/NRVTropicalNewsBuilder.h"

#include "app/data/NRVTropicalNews.h"
#include "app/data/NRVTropicalNewsStory.h"
#include "app/xml/XmlParser.h"
#include "platform/intl/UnicodeText.h"

#include <algorithm>

namespace {

std::string lowercased(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

} // namespace

void NRVTropicalNewsBuilder::buildWithXML(const std::string& data)
{
    m_tropicalNews = nullptr;
    m_stories.clear();
    m_currentStory = nullptr;
    m_paragraphs.clear();
    m_collectedText.reset();

    XmlParser parser;
    // The parser lives only for this call, so it holds the builder without owning it.
    parser.addXmlHandler(std::shared_ptr<XmlHandler>(static_cast<XmlHandler*>(this), [](XmlHandler*) {}));
    std::optional<platform::XMLParseError> error;
    if (!parser.parseXmlDataRequireTagParseError(data, std::nullopt, &error))
        m_tropicalNews = nullptr;
}

bool NRVTropicalNewsBuilder::handleTag(const std::string& name) { return name == "tropical"; }

bool NRVTropicalNewsBuilder::onStartElementAttributes(const std::string& name, const platform::XMLAttributes&)
{
    auto element = lowercased(name);
    if (element == "tropical") {
        m_tropicalNews = std::make_shared<NRVTropicalNews>();
        m_stories.clear();
    } else if (element == "story") {
        m_currentStory = std::make_shared<NRVTropicalNewsStory>();
        m_paragraphs.clear();
    }
    return true;
}

bool NRVTropicalNewsBuilder::onContent(const std::string& text)
{
    // The runs are joined as the reader reports them and the element's whole text is trimmed at
    // its end: the reader splits text at entity references, and trimming each run would eat the
    // blanks around "&amp;".
    if (!m_collectedText)
        m_collectedText = std::string();
    m_collectedText->append(text);
    return true;
}

bool NRVTropicalNewsBuilder::onEndElement(const std::string& name)
{
    auto element = lowercased(name);
    std::optional<std::string> text;
    if (m_collectedText)
        text = platform::trimWhitespaceAndNewlines(*m_collectedText);
    m_collectedText.reset();

    if (element == "headline" && m_tropicalNews) {
        m_tropicalNews->setHeadline(std::move(text));
    } else if (element == "synopsis" && m_tropicalNews) {
        m_tropicalNews->setSynopsis(std::move(text));
    } else if (element == "date" && m_tropicalNews) {
        m_tropicalNews->setReportDateString(std::move(text));
    } else if (element == "time" && m_tropicalNews) {
        m_tropicalNews->setReportTimeString(std::move(text));
    } else if (element == "story") {
        if (m_currentStory) {
            m_currentStory->setElements(std::move(m_paragraphs));
            m_stories.push_back(std::move(m_currentStory));
        }
        m_currentStory = nullptr;
        m_paragraphs.clear();
    } else if (element == "para") {
        // A paragraph with no text at all is left out rather than kept as an empty one.
        if (text)
            m_paragraphs.push_back(std::move(*text));
    } else if (element == "tropical") {
        if (m_tropicalNews)
            m_tropicalNews->setStories(m_stories);
        return true;
    }
    return false;
}
