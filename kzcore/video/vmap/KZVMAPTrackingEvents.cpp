/*
 * Collects tracking addresses under their event names while the XML is read, and answers lookups
 * by name or by numeric type. The parser callbacks gather one entry's name and text in m_reading,
 * file the address when its Tracking element closes, and release that state at the end of
 * TrackingEvents. Type lookups are translated to names through one table, so an event the table
 * lacks can be found by name but not by type.
 */
#include "kzcore/video/vmap/KZVMAPTrackingEvents.h"

#include "platform/base/Format.h"

#include <array>

namespace {

struct TrackingName {
    int32_t type;
    const char* name;
};

// Read in both directions, name to type and type to name. Keep the size in step with the rows: a
// row too few would leave a zeroed entry whose null name the string comparison cannot take.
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

// The match is exact and case-sensitive: "start" gives KZVMAPTrackingTypeStart, while "Start"
// gives 0.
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
    auto* addresses = findTrackingForEventType(type);
    return addresses ? *addresses : Addresses {};
}

// Returns a pointer into m_trackingEvents, without a copy, so it must not outlive this object.
// Null means either that the type is not in the table or that no address was filed for it.
const KZVMAPTrackingEvents::Addresses* KZVMAPTrackingEvents::findTrackingForEventType(int32_t type) const
{
    for (auto& entry : kTrackingNames) {
        if (type == entry.type)
            return m_trackingEvents.find(entry.name);
    }
    return nullptr;
}

// Appends, so two Tracking elements for "start" give two addresses in document order.
void KZVMAPTrackingEvents::addTrackingForEventWithString(platform::URL url, const std::string& name)
{
    m_trackingEvents.valueForKey(name).push_back(std::move(url));
}

// A type without a name in the table adds nothing.
void KZVMAPTrackingEvents::addTrackingForEventWithEventType(platform::URL url, int32_t type)
{
    if (auto name = getTrackingStringWithType(type))
        addTrackingForEventWithString(std::move(url), *name);
}

void KZVMAPTrackingEvents::parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
    const std::string& elementName, const std::string&, const std::string&, const Attributes& attributes)
{
    auto& entry = m_reading.get();
    // Cleared at every start tag, so whitespace gathered between elements does not run into the
    // next address.
    entry.eventName.clear();
    entry.content.clear();
    if (elementName == "Tracking")
        entry.eventName = keptText(attributes.valueForName("event").value_or(""));
}

void KZVMAPTrackingEvents::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& elementName, const std::string&, const std::string&)
{
    if (elementName == "Tracking") {
        auto& entry = m_reading.get();
        // A bad address is reported as an issue and reading goes on, leaving the addresses already
        // filed in place.
        if (auto url = trimmedAddressFromText(entry.content))
            addTrackingForEventWithString(std::move(*url), entry.eventName);
        else
            reportIssue(platform::format("Tracking for event '%@' has a bad URL: %@", entry.eventName, entry.content));
    } else if (elementName == "TrackingEvents") {
        m_reading.release();
        resetParserDelegateToParent();
    }
}

void KZVMAPTrackingEvents::parserFoundCharacters(platform::XMLParser&, const std::string& text)
{
    // The parser may deliver one run of text in several pieces, so they are joined.
    appendText(m_reading.get().content, text);
}

void KZVMAPTrackingEvents::parserFoundCDATA(platform::XMLParser&, const std::string& data)
{
    // Replaces the text so far, which drops a line break or indent before the CDATA section.
    m_reading.get().content = keptText(data);
}
