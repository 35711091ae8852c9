/*
 * Builds a place's web address from a tab's downloaded pattern, and archives the tab with its
 * sections. Sections are archived as nested objects and come back through their own decoding,
 * which checks their addresses again.
 */
#include "app/config/NRVConfigurableApplicationTab.h"

#include "app/config/NRVConfigurableApplicationSection.h"
#include "app/data/NRVLocationIdentity.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

namespace {

constexpr const char* kTitleKey = "configTab_title";
constexpr const char* kBaseIconURLStringKey = "configTab_baseIconURLString";
constexpr const char* kTargetURLFormatKey = "configTab_targetURLFormat";
constexpr const char* kSectionsKey = "configTab_sections";

} // namespace

std::optional<platform::URL> NRVConfigurableApplicationTab::urlForLocation(const NRVLocationIdentity& location) const
{
    if (!m_targetURLFormat)
        return std::nullopt;
    std::string text = *m_targetURLFormat;
    auto marker = text.find("%@");
    // Only the first marker is replaced, and 2 is its length. A pattern ending in "/today/%@" ends
    // in "/today/USNY0996" for that place. Escaping keeps a "/" or "?" in an identifier from
    // changing the address's structure. A pattern without a marker is used as it stands, giving
    // the same address for each place.
    if (marker != std::string::npos)
        text.replace(marker, 2, platform::percentEscapeURIComponent(location.identifierAsString()));
    return NRVConfigurableApplicationSection::webAddress(text);
}

void NRVConfigurableApplicationTab::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeStringForKey(m_title, kTitleKey);
    coder.encodeStringForKey(m_baseIconURLString, kBaseIconURLStringKey);
    coder.encodeStringForKey(m_targetURLFormat, kTargetURLFormatKey);
    // The archiver takes its own record type, so the section pointers are copied into such a list,
    // in order.
    platform::KeyedArchiver::Records records(m_sections.begin(), m_sections.end());
    coder.encodeObjectsForKey(records, kSectionsKey);
}

void NRVConfigurableApplicationTab::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_title = coder.decodeStringForKey(kTitleKey);
    m_baseIconURLString = coder.decodeStringForKey(kBaseIconURLStringKey);
    m_targetURLFormat = coder.decodeStringForKey(kTargetURLFormatKey);
    m_sections = coder.decodeObjectsOfClassForKey<NRVConfigurableApplicationSection>(kSectionsKey);
}
