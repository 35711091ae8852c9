#include "kzcore/video/vmap/KZVMAPTrackingEvents.h"

#include "platform/base/Format.h"

#include <array>

namespace {

struct TrackingName {
    int32_t type;
    const char* name;
};

constexpr std::array<TrackingName, 16> kTrackingNames { {
    { KZVMAPTrackingTypeStart, "start" },
    { KZVMAPTrackingTypeFirstQuartile, "firstQuartile" },
    { KZVMAPTrackingTypeMidpoint, "midpoint" },
    { KZVMAPTrackingTypeThirdQuartile, "thirdQuartile" },
    { KZVMAPTrackingTypeComplete, "complete" },
    { KZVMAPTrackingTypeMute, "mute" },
    { KZVMAPTrackingTypeUnmute, "unmute" },
    { KZVMAPTrackingTypePause, "pause" },
    { KZVMAPTrackingTypeRewind, "rewind" },
    { KZVMAPTrackingTypeResume, "resume" },
    { KZVMAPTrackingTypeFullscreen, "fullscreen" },
    { KZVMAPTrackingTypeAcceptsInvitation, "acceptsInvitation" },
    { KZVMAPTrackingTypeCreativeView, "creativeView" },
    { KZVMAPTrackingTypeBreakStart, "breakStart" },
    { KZVMAPTrackingTypeBreakEnd, "breakEnd" },
    { KZVMAPTrackingTypeError, "error" },
} };

} // namespace

int32_t KZVMAPTrackingEvents::getTrackingTypeWithString(std::string_view name)
{
    for (auto& entry : kTrackingNames) {
        if (name == entry.name)
            return entry.type;
    }
    return 0;
}

std::optional<std::string> KZVMAPTrackingEvents::getTrackingStringWithType(int32_t type)
{
    for (auto& entry : kTrackingNames) {
        if (type == entry.type)
            return std::string(entry.name);
    }
    return std::nullopt;
}

std::vector<std::string> KZVMAPTrackingEvents::getTrackingEvents() const
{
    std::vector<std::string> names;
    for (auto& [name, addresses] : m_trackingEvents)
        names.push_back(name);
    return names;
}

KZVMAPTrackingEvents::Addresses KZVMAPTrackingEvents::getTrackingForEventWithString(std::string_view name) const
{
    auto* addresses = m_trackingEvents.find(name);
    return addresses ? *addresses : Addresses {};
}

KZVMAPTrackingEvents::Addresses KZVMAPTrackingEvents::getTrackingForEventWithEventType(int32_t type) const
{
    auto name = getTrackingStringWithType(type);
    return name ? getTrackingForEventWithString(*name) : Addresses {};
}

void KZVMAPTrackingEvents::addTrackingForEventWithString(platform::URL url, const std::string& name)
{
    m_trackingEvents.valueForKey(name).push_back(std::move(url));
}

void KZVMAPTrackingEvents::addTrackingForEventWithEventType(platform::URL url, int32_t type)
{
    if (auto name = getTrackingStringWithType(type))
        addTrackingForEventWithString(std::move(url), *name);
}

void KZVMAPTrackingEvents::parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
    const std::string& elementName, const std::string&, const std::string&, const Attributes& attributes)
{
    m_trackingAttributeString.clear();
    m_trackingContentString.clear();
    if (elementName == "Tracking")
        m_trackingAttributeString = keptText(attributes.valueForName("event").value_or(""));
}

void KZVMAPTrackingEvents::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& elementName, const std::string&, const std::string&)
{
    if (elementName == "Tracking") {
        if (auto url = trimmedAddressFromText(m_trackingContentString))
            addTrackingForEventWithString(std::move(*url), m_trackingAttributeString);
        else
            reportIssue(platform::format(
                "Tracking for event '%@' has a bad URL: %@", m_trackingAttributeString, m_trackingContentString));
    } else if (elementName == "TrackingEvents") {
        // The buffers of the last entry are not needed once the list is read (see KZVMAPNodeText).
        std::string().swap(m_trackingAttributeString);
        std::string().swap(m_trackingContentString);
        resetParserDelegateToParent();
    }
}

void KZVMAPTrackingEvents::parserFoundCharacters(platform::XMLParser&, const std::string& text)
{
    appendText(m_trackingContentString, text);
}

void KZVMAPTrackingEvents::parserFoundCDATA(platform::XMLParser&, const std::string& data)
{
    m_trackingContentString = keptText(data);
}
