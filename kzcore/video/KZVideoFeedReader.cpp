/*
 * Builds clips from a stream of start, text and end events. A "video" start makes a clip, each
 * later end tag may fill one field of it, and the "video" end tag hands it out.
 */
#include "kzcore/video/KZVideoFeedReader.h"

#include "platform/intl/UnicodeText.h"

#include <utility>

KZVideoFeedReader::KZVideoFeedReader(
    std::optional<std::string> addressElementName, bool readsPlaceFields, ClipMaker makeClip)
    : m_addressElementName(std::move(addressElementName))
    , m_readsPlaceFields(readsPlaceFields)
    , m_makeClip(std::move(makeClip))
{
}

void KZVideoFeedReader::startElement(const std::string& name)
{
    // Text seen before a child element opens is dropped, so a parent's text never leaks into the
    // child's field.
    m_text.reset();
    if (name == kVideoElement)
        m_clip = m_makeClip();
}

void KZVideoFeedReader::appendText(std::string_view text)
{
    if (!m_text)
        m_text.emplace();
    m_text->append(text);
}

std::shared_ptr<KZVideoClip> KZVideoFeedReader::endElement(const std::string& name)
{
    // Taking the text empties it for the next element; an element without text yields nothing and
    // so clears its field.
    auto text = std::exchange(m_text, std::nullopt);
    if (text)
        text = platform::trimWhitespaceAndNewlines(*text);
    if (!m_clip)
        return nullptr;
    auto address = [&] { return text ? KZVideoClip::webAddress(*text) : std::nullopt; };
    if (m_addressElementName && name == *m_addressElementName)
        m_clip->setVideoURL(address());
    if (name == "thumbnailURL")
        m_clip->setThumbnailURL(address());
    if (name == "title")
        m_clip->setTitle(text);
    if (name == "dma")
        m_clip->setDma(text);
    if (m_readsPlaceFields && name == "country")
        m_clip->setCountry(text);
    if (m_readsPlaceFields && name == "region")
        m_clip->setRegion(text);
    if (name == "clipid")
        m_clip->setClipID(text);
    // The exchange leaves no current clip, so fields between two "video" elements are ignored.
    if (name == kVideoElement)
        return std::exchange(m_clip, nullptr);
    return nullptr;
}
