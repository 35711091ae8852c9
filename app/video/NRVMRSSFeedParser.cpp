#include "app/video/NRVMRSSFeedParser.h"

#include "app/video/NRVMRSSFeedContent.h"
#include "app/video/NRVMRSSFeedGroup.h"
#include "app/video/NRVOptionalElement.h"
#include "platform/intl/RegularExpression.h"

bool NRVMRSSFeedParser::isMRSSTagElement(const std::string& name)
{
    static const auto expression = platform::RegularExpression::create("media:.*");
    if (!expression)
        return false;
    auto match = expression->firstMatchInString(name);
    return match && match->range().location == 0 && match->range().length == name.size();
}

void NRVMRSSFeedParser::respondToParserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
    const std::string& localName, const std::string& namespaceURI, const std::string& qualifiedName,
    const platform::XMLAttributes& attributes)
{
    if (namespaceURI != kMediaRSSNamespace || !isMRSSTagElement(qualifiedName))
        return;
    if (localName == "group") {
        m_tagStack.clear();
        if (!m_currentGroup)
            m_currentGroup = std::make_shared<NRVMRSSFeedGroup>();
        m_currentGroup->content().clear();
        m_parseElement = m_currentGroup;
    } else if (localName == "content") {
        if (!m_currentContent)
            m_currentContent = std::make_shared<NRVMRSSFeedContent>();
        for (auto& [name, value] : attributes)
            m_currentContent->addContentAttributeWithNameAndValue(name, value);
        m_parseElement = m_currentContent;
    } else {
        if (!m_currentElement)
            m_currentElement = NRVOptionalElement::createWithValue(localName);
        for (auto& [name, value] : attributes)
            m_currentElement->addAttributeWithNameAndValue(name, value);
    }
    m_tagStack.push_back(localName);
    m_workingCharacters.clear();
}

void NRVMRSSFeedParser::parserFoundCDATAWithPathItemAndString(
    platform::XMLParser&, const std::string&, const std::string& pathItem, const std::string& decoded)
{
    if (!isMRSSTagElement(pathItem) || !m_currentElement)
        return;
    auto name = m_currentElement->value();
    if (name && *name != "group")
        m_currentElement->addAttributeWithNameAndValue(*name, decoded);
}

void NRVMRSSFeedParser::parserFoundCharactersWithPathItem(
    platform::XMLParser&, const std::string& collectedText, const std::string& pathItem)
{
    // The feed parser hands over all the text of the element so far, so it replaces the working
    // text: a keyword list that arrives in pieces is taken once.
    if (pathItem == "media:keywords")
        m_workingCharacters = collectedText;
}

void NRVMRSSFeedParser::respondToParserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& localName, const std::string& namespaceURI, const std::string&)
{
    if (namespaceURI != kMediaRSSNamespace || m_tagStack.empty() || m_tagStack.back() != localName)
        return;
    m_tagStack.pop_back();
    if (localName == "group") {
        auto group = std::move(m_currentGroup);
        m_currentGroup = nullptr;
        m_parseElement = nullptr;
        if (auto delegate = m_delegate.lock(); delegate && group)
            delegate->parserDidParseMRSSGroup(*this, group);
    } else if (localName == "content") {
        m_parseElement = m_currentGroup;
        if (m_currentGroup && m_currentContent)
            m_currentGroup->content().push_back(m_currentContent);
        m_currentContent = nullptr;
    } else if (localName == "keywords") {
        if (m_currentGroup)
            m_currentGroup->setKeywords(m_workingCharacters);
        m_currentElement = nullptr;
    } else {
        if (m_parseElement && m_currentElement)
            m_parseElement->addOptionalElementWithName(m_currentElement, localName);
        m_currentElement = nullptr;
    }
    m_workingCharacters.clear();
}
