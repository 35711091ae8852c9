/*
 * Holds a section's name and address and admits only web addresses, whether they come from text,
 * the setter or an archive.
 */
#include "app/config/NRVConfigurableApplicationSection.h"

#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

namespace {

constexpr const char* kSectionNameKey = "configSection_sectionName";
constexpr const char* kSectionURLKey = "configSection_sectionURL";

} // namespace

std::optional<platform::URL> NRVConfigurableApplicationSection::webAddress(const std::string& text)
{
    auto url = platform::URL::create(text);
    // Text that does not parse and text with another scheme, such as "ftp", give the same empty
    // result.
    if (!url || !url->isHTTP())
        return std::nullopt;
    return url;
}

void NRVConfigurableApplicationSection::setSectionURL(const std::optional<platform::URL>& url)
{
    m_sectionURL = url && url->isHTTP() ? url : std::nullopt;
}

void NRVConfigurableApplicationSection::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeStringForKey(m_sectionName, kSectionNameKey);
    // The address is archived as its absolute text, or as no value when there is none.
    coder.encodeURLForKey(
        m_sectionURL ? std::optional<std::string>(m_sectionURL->absoluteString()) : std::nullopt, kSectionURLKey);
}

void NRVConfigurableApplicationSection::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_sectionName = coder.decodeStringForKey(kSectionNameKey);
    auto text = coder.decodeURLForKey(kSectionURLKey);
    // Decoded text passes the same check as downloaded text, so an archive cannot bring in another
    // scheme.
    m_sectionURL = text ? webAddress(*text) : std::nullopt;
}
