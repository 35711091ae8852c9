/*
 * Files the text of each element below the collected one under its path. Claiming an element opens
 * an empty stack; start tags extend the stack and the joined path, text runs gather in one buffer,
 * and an end tag trims and files the buffer before shortening the path. The dictionary outlives
 * the element, and its key bytes are counted along with every insertion and removal, because the
 * bound on new paths relies on that count.
 */
#include "app/xml/XmlTagHandler.h"

#include "platform/base/Log.h"
#include "platform/base/TextLimit.h"
#include "platform/intl/UnicodeText.h"

#include <utility>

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
        // Only a real removal gives bytes back; subtracting for an absent path would make the
        // unsigned count wrap.
        if (m_dctContent.erase(tagPath))
            m_dctContentKeyBytes -= tagPath.size();
        return;
    }
    // `second` is true for a new key only, so replacing a text leaves the count alone. The bounds
    // are not applied to entries set this way.
    if (m_dctContent.insert_or_assign(tagPath, *text).second)
        m_dctContentKeyBytes += tagPath.size();
}

void XmlTagHandler::fileTextAtTagPath(std::string&& text)
{
    auto isFiled = [&] {
        if (m_tagPath.size() > kMaximumTagPathLength)
            return false;
        // Looked up before the total is checked, so a known path takes new text even when the
        // bytes are spent.
        if (auto found = m_dctContent.find(m_tagPath); found != m_dctContent.end()) {
            found->second = std::move(text);
            return true;
        }
        if (m_dctContentKeyBytes + m_tagPath.size() > kMaximumTagPathBytes)
            return false;
        m_dctContent.emplace(m_tagPath, std::move(text));
        m_dctContentKeyBytes += m_tagPath.size();
        return true;
    };
    // The flag is exchanged only when filing failed, so the first refusal logs and later ones of
    // the same item return here.
    if (isFiled() || std::exchange(m_hasLoggedUnfiledText, true))
        return;
    platform::logFormat("Item text under a path of %lu bytes starting \"%@\" is not kept: paths of up to %lu bytes, "
                        "%lu bytes of paths in all, are kept",
        static_cast<unsigned long>(m_tagPath.size()), std::string(platform::utf8PrefixOfAtMost(m_tagPath, 64)),
        static_cast<unsigned long>(kMaximumTagPathLength), static_cast<unsigned long>(kMaximumTagPathBytes));
}

bool XmlTagHandler::handleTag(const std::string& name)
{
    if (name != getXmlContentTag())
        return false;
    m_aryTagStack.emplace();
    m_tagPath.clear();
    m_hasLoggedUnfiledText = false;
    return true;
}

bool XmlTagHandler::onStartElementAttributes(const std::string& name, const platform::XMLAttributes&)
{
    // The collected element's own start arrives here too and is left out, so paths begin below it.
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
    // Text still in the buffer, such as blanks after the last child, is dropped with the rest of
    // the state.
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
            fileTextAtTagPath(std::move(text));
    }
    // Popped after filing, which needs the path of the element that just ended.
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
    // The separator goes too unless the name is the outermost: "author/name" shrinks by 4 + 1 to
    // "author", then by 6 to nothing.
    m_tagPath.resize(m_tagPath.size() - m_aryTagStack->back().size() - (m_aryTagStack->size() > 1 ? 1 : 0));
    m_aryTagStack->pop_back();
}

// The path is emptied whenever the stack is, so it answers for a handler outside its element too.
const std::string& XmlTagHandler::getTagPath() const { return m_tagPath; }

std::string XmlTagHandler::getDump() const
{
    std::string dump;
    for (auto& [path, text] : m_dctContent)
        dump += path + " -- " + text + "\n";
    return dump;
}

std::string XmlTagHandler::getXmlContentTag() const { return "None"; }
