/*
 * Gathers the trimmed text runs of the element it claims and, when that element ends, copies what
 * has been gathered so far into the address and logs it.
 */
#include "app/video/LocalVideoURL.h"

#include "platform/base/Log.h"
#include "platform/base/TextLimit.h"
#include "platform/intl/UnicodeText.h"

bool LocalVideoURL::handleTag(const std::string& name)
{
    return name == kElementName;
}

bool LocalVideoURL::onStartElementAttributes(const std::string&, const platform::XMLAttributes&)
{
    return true;
}

bool LocalVideoURL::onContent(const std::string& text)
{
    if (!m_currentTagContents)
        m_currentTagContents.emplace();
    auto piece = platform::trimWhitespaceAndNewlines(text);
    // The limit counts bytes: with 8190 held, 2 more fit, so a three-byte character is dropped
    // whole rather than split.
    if (m_currentTagContents->size() < kMaximumTextLength)
        *m_currentTagContents += platform::utf8PrefixOfAtMost(piece, kMaximumTextLength - m_currentTagContents->size());
    return true;
}

bool LocalVideoURL::onEndElement(const std::string& name)
{
    if (name == kElementName) {
        m_videoURL = m_currentTagContents.value_or("");
        platform::logFormat("LOCAL videoURL ----> [%@]", m_videoURL);
    }
    return false;
}
