#pragma once

#include "platform/base/Object.h"
#include "platform/xml/FeedParser.h"

#include <memory>
#include <string>
#include <vector>

class NRVMRSSElement;
class NRVMRSSFeedContent;
class NRVMRSSFeedGroup;
class NRVMRSSFeedParser;
class NRVOptionalElement;

// The feed parser's Media RSS slot.
using NRVMRSSDelegate = platform::FeedParserMediaRSSDelegate;

class NRVMRSSFeedParserDelegate {
public:
    virtual ~NRVMRSSFeedParserDelegate() = default;
    virtual void parserDidParseMRSSGroup(
        NRVMRSSFeedParser&, const std::shared_ptr<NRVMRSSFeedGroup>&) = 0; // parser:didParseMRSSGroup:
};

// Reads the Media RSS elements of a feed from the feed parser's Media RSS slot into groups, their
// contents and optional elements, and hands each group to its delegate when it ends. Only elements
// in the Media RSS namespace whose qualified name has the "media:" prefix count.
class NRVMRSSFeedParser : public platform::Object, public NRVMRSSDelegate {
    PLATFORM_OBJECT(NRVMRSSFeedParser, platform::Object)
public:
    static constexpr const char* kMediaRSSNamespace = "http://search.yahoo.com/mrss/";

    NRVMRSSFeedParser() = default;

    void parserFoundCharactersWithPathItem(
        platform::XMLParser&, const std::string& collectedText, const std::string& pathItem) override;
    void parserFoundCDATAWithPathItemAndString(platform::XMLParser&, const std::string& bytes,
        const std::string& pathItem, const std::string& decoded) override;
    void respondToParserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
        const std::string& localName, const std::string& namespaceURI, const std::string& qualifiedName,
        const platform::XMLAttributes&) override;
    void respondToParserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& localName,
        const std::string& namespaceURI, const std::string& qualifiedName) override;

    // Whether the whole name matches "media:.*".
    static bool isMRSSTagElement(const std::string& name); // isMRSSTagElement:

    std::shared_ptr<NRVMRSSFeedParserDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<NRVMRSSFeedParserDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::string& workingCharacters() const { return m_workingCharacters; }
    void setWorkingCharacters(std::string text)
    {
        m_workingCharacters = std::move(text);
        m_isWorkingCharactersFeedText = false;
    }

private:
    std::vector<std::string> m_tagStack;
    std::weak_ptr<NRVMRSSFeedParserDelegate> m_delegate;
    std::shared_ptr<NRVMRSSFeedGroup> m_currentGroup;
    std::shared_ptr<NRVMRSSFeedContent> m_currentContent;
    std::shared_ptr<NRVOptionalElement> m_currentElement;
    std::shared_ptr<NRVMRSSElement> m_parseElement;
    std::string m_workingCharacters;
    // Whether the working text is the start of the feed parser's text of the open element.
    bool m_isWorkingCharactersFeedText { false };
    // For each open element, outermost first, whether its name matches.
    std::vector<bool> m_openElementsAreMRSS;
    const platform::XMLParser* m_parserOfOpenElements { nullptr };
};
