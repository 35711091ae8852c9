/*
 * Restricts a clip's two addresses to http and https, and moves the clip into and out of a keyed
 * archive. The setters, the feed's text and the decoder all go through the same scheme test, so an
 * archived address of another kind is dropped on reading.
 */
#include "kzcore/video/KZVideoClip.h"

#include "platform/intl/UnicodeText.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

namespace {

bool isWebAddress(const platform::URL& url)
{
    // Folding the case lets "HTTP" pass; an address without a scheme becomes "" here and is
    // refused.
    auto scheme = platform::lowercaseString(url.scheme().value_or(""));
    return scheme == "http" || scheme == "https";
}

std::optional<std::string> textOf(const std::optional<platform::URL>& url)
{
    return url ? std::optional<std::string>(url->absoluteString()) : std::nullopt;
}

std::optional<platform::URL> decodeAddress(platform::KeyedUnarchiver& coder, const char* key)
{
    auto text = coder.decodeURLForKey(key);
    return text ? KZVideoClip::webAddress(*text) : std::nullopt;
}

} // namespace

std::optional<platform::URL> KZVideoClip::webAddress(std::string_view text)
{
    auto url = platform::URL::create(text);
    if (!url || !isWebAddress(*url))
        return std::nullopt;
    return url;
}

void KZVideoClip::setThumbnailURL(std::optional<platform::URL> url)
{
    // A refused address clears the field; the earlier address does not survive it.
    m_thumbnailURL = url && isWebAddress(*url) ? std::move(url) : std::nullopt;
}

void KZVideoClip::setVideoURL(std::optional<platform::URL> url)
{
    m_videoURL = url && isWebAddress(*url) ? std::move(url) : std::nullopt;
}

void KZVideoClip::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeStringForKey(m_title, kTitleKey);
    coder.encodeStringForKey(m_dma, kDMAKey);
    coder.encodeURLForKey(textOf(m_thumbnailURL), kThumbnailURLKey);
    coder.encodeURLForKey(textOf(m_videoURL), kVideoURLKey);
    coder.encodeStringForKey(m_keywords, kKeywordsKey);
    coder.encodeStringForKey(m_country, kCountryKey);
    coder.encodeStringForKey(m_region, kRegionKey);
    coder.encodeStringForKey(m_clipID, kClipIDKey);
}

void KZVideoClip::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Each field is read by the key it was written under, so a key changed on one side only loses
    // that field.
    m_title = coder.decodeStringForKey(kTitleKey);
    m_dma = coder.decodeStringForKey(kDMAKey);
    m_thumbnailURL = decodeAddress(coder, kThumbnailURLKey);
    m_videoURL = decodeAddress(coder, kVideoURLKey);
    m_keywords = coder.decodeStringForKey(kKeywordsKey);
    m_country = coder.decodeStringForKey(kCountryKey);
    m_region = coder.decodeStringForKey(kRegionKey);
    m_clipID = coder.decodeStringForKey(kClipIDKey);
    // The archive holds no category, so an object decoded into again must go back to 0 here.
    m_category.store(0);
}
