#include "app/video/NRVMRSSFeedParser.h"

#include "app/video/NRVMRSSFeedContent.h"
#include "app/video/NRVMRSSFeedGroup.h"
#include "app/video/NRVOptionalElement.h"
#include "platform/intl/RegularExpression.h"

#include <string_view>

bool NRVMRSSFeedParser::isMRSSTagElement(const std::string& name)
{
    // Most names fail at their first letters, without the expression.
    if (!std::string_view(name).starts_with("media:"))
        return false;
    static const auto expression = platform::RegularExpression::create("media:.*");
    if (!expression)
        return false;
    auto match = expression->firstMatchInString(name);
    return match && match->range().location == 0 && match->range().length == name.size();
}

void NRVMRSSFeedParser::respondToParserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser& parser,
    const std::string& localName, const std::string& namespaceURI, const std::string& qualifiedName,
    const platform::XMLAttributes& attributes)
{
    // The feed parser starts its text anew at every tag.
    m_isWorkingCharactersFeedText = false;
    if (&parser != m_parserOfOpenElements) {
        m_parserOfOpenElements = &parser;
        m_openElementsAreMRSS.clear();
    }
    m_openElementsAreMRSS.push_back(isMRSSTagElement(qualifiedName));
    if (namespaceURI != kMediaRSSNamespace || !m_openElementsAreMRSS.back())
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
    platform::XMLParser& parser, const std::string&, const std::string& pathItem, const std::string& decoded)
{
    // The open elements' names were matched once, at their start tags: an element of many
    // sections is not matched again for each.
    bool isMRSS = &parser == m_parserOfOpenElements && !m_openElementsAreMRSS.empty() ? m_openElementsAreMRSS.back()
                                                                                      : isMRSSTagElement(pathItem);
    if (!isMRSS || !m_currentElement)
        return;
    auto& name = m_currentElement->value();
    if (name && *name != "group")
        m_currentElement->setValueAttribute(decoded);
}

void NRVMRSSFeedParser::parserFoundCharactersWithPathItem(
    platform::XMLParser&, const std::string& collectedText, const std::string& pathItem)
{
    // The feed parser hands over all the text of the element so far, so it replaces the working
    // text: a keyword list that arrives in pieces is taken once. Between two tags that text only
    // grows, so only its new end is copied; a copy of the whole at every piece would cost the
    // square of a list of many pieces.
    if (pathItem != "media:keywords")
        return;
    if (m_isWorkingCharactersFeedText && collectedText.size() >= m_workingCharacters.size())
        m_workingCharacters.append(collectedText, m_workingCharacters.size());
    else
        m_workingCharacters = collectedText;
    m_isWorkingCharactersFeedText = true;
}

void NRVMRSSFeedParser::respondToParserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& localName, const std::string& namespaceURI, const std::string&)
{
    m_isWorkingCharactersFeedText = false;
    if (!m_openElementsAreMRSS.empty())
        m_openElementsAreMRSS.pop_back();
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
