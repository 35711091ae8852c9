#pragma once

#include "kzcore/video/vmap/KZVMAPElementBase.h"
#include "kzcore/video/vmap/KZVMAPOrderedMap.h"

#include <utility>

// Event-type numbers of tracking events.
enum KZVMAPTrackingType : int32_t {
    KZVMAPTrackingTypeStart = 1,
    KZVMAPTrackingTypeFirstQuartile = 2,
    KZVMAPTrackingTypeMidpoint = 3,
    KZVMAPTrackingTypeThirdQuartile = 4,
    KZVMAPTrackingTypeComplete = 5,
    KZVMAPTrackingTypeMute = 6,
    KZVMAPTrackingTypeUnmute = 7,
    KZVMAPTrackingTypePause = 8,
    KZVMAPTrackingTypeRewind = 9,
    KZVMAPTrackingTypeResume = 10,
    KZVMAPTrackingTypeFullscreen = 11,
    KZVMAPTrackingTypeAcceptsInvitation = 12,
    KZVMAPTrackingTypeCreativeView = 13,
    KZVMAPTrackingTypeBreakStart = 16,
    KZVMAPTrackingTypeBreakEnd = 17,
    KZVMAPTrackingTypeError = 18,
};

// A TrackingEvents element (of an ad break, a linear creative or a companion): its tracking
// addresses by event name, each name's addresses in document order.
class KZVMAPTrackingEvents : public KZVMAPElementBase {
    PLATFORM_OBJECT(KZVMAPTrackingEvents, KZVMAPElementBase)
public:
    using Addresses = std::vector<platform::URL>;

    // The names present, in the order they first appeared.
    std::vector<std::string> getTrackingEvents() const;
    Addresses getTrackingForEventWithString(std::string_view name) const; // getTrackingForEventWithString:
    // Nothing for a number without a name.
    Addresses getTrackingForEventWithEventType(int32_t type) const; // getTrackingForEventWithEventType:
    // The same without a copy: null when the event has no address.
    const Addresses* findTrackingForEventType(int32_t type) const;
    void addTrackingForEventWithString(platform::URL, const std::string& name); // addTracking:forEventWithString:
    // A number without a name stores nothing.
    void addTrackingForEventWithEventType(platform::URL, int32_t type); // addTracking:forEventWithEventType:

    // 0 for a name outside the table.
    static int32_t getTrackingTypeWithString(std::string_view); // getTrackingTypeWithString:
    static std::optional<std::string> getTrackingStringWithType(int32_t); // getTrackingStringWithType:

    const KZVMAPOrderedMap<Addresses>& trackingEvents() const { return m_trackingEvents; }

    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName, const Attributes&) override;
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName) override;
    void parserFoundCharacters(platform::XMLParser&, const std::string&) override;
    void parserFoundCDATA(platform::XMLParser&, const std::string&) override;

private:
    // The entry being read: its event name and its text, given back at the list's end tag.
    struct Reading {
        std::string eventName;
        std::string content;
    };

    KZVMAPOrderedMap<Addresses> m_trackingEvents;
    KZVMAPSeldomState<Reading> m_reading;
};
