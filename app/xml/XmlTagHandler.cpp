#include "app/xml/XmlTagHandler.h"

#include "platform/intl/UnicodeText.h"

XmlTagHandler::XmlTagHandler() = default;

std::optional<std::string> XmlTagHandler::getValue(const std::string& tagPath) const
{
    auto found = m_dctContent.find(tagPath);
    if (found == m_dctContent.end())
        return std::nullopt;
    return found->second;
}

void XmlTagHandler::setValueForKey(const std::optional<std::string>& text, const std::string& tagPath)
{
    if (!text) {
        m_dctContent.erase(tagPath);
        return;
    }
    m_dctContent[tagPath] = *text;
}

bool XmlTagHandler::handleTag(const std::string& name)
{
    if (name != getXmlContentTag())
        return false;
    m_aryTagStack.emplace();
    m_tagPath.clear();
    return true;
}

bool XmlTagHandler::onStartElementAttributes(const std::string& name, const platform::XMLAttributes&)
{
    if (name != getXmlContentTag() && m_aryTagStack) {
        if (!m_aryTagStack->empty())
            m_tagPath += '/';
        m_tagPath += name;
        m_aryTagStack->push_back(name);
    }
    return true;
}

bool XmlTagHandler::onEndElement(const std::string& name)
{
    if (name == getXmlContentTag()) {
        m_aryTagStack.reset();
        m_tagPath.clear();
        m_currentTagContents.reset();
        return true;
    }
    // The reader splits text at every entity reference ("Tom &amp; Jerry" comes as three runs), so
    // the runs are joined as they came and only the element's whole text is trimmed; trimming each
    // run would eat the blanks around the entity.
    if (m_currentTagContents) {
        auto text = platform::trimWhitespaceAndNewlines(*m_currentTagContents);
        if (!text.empty())
            setValueForKey(text, getTagPath());
    }
    popLastTagEntry();
    m_currentTagContents.reset();
    return false;
}

bool XmlTagHandler::onContent(const std::string& text)
{
    if (!m_currentTagContents)
        m_currentTagContents.emplace();
    m_currentTagContents->append(text);
    return true;
}

void XmlTagHandler::popLastTagEntry()
{
    if (!m_aryTagStack || m_aryTagStack->empty())
        return;
    m_tagPath.resize(m_tagPath.size() - m_aryTagStack->back().size() - (m_aryTagStack->size() > 1 ? 1 : 0));
    m_aryTagStack->pop_back();
}

std::string XmlTagHandler::getTagPath() const { return m_aryTagStack ? m_tagPath : std::string(); }

std::string XmlTagHandler::getDump() const
{
    std::string dump;
    for (auto& [path, text] : m_dctContent)
        dump += path + " -- " + text + "\n";
    return dump;
}

std::string XmlTagHandler::getXmlContentTag() const { return "None"; }
