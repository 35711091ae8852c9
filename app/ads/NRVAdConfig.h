#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NRVAdConfigTimers;
class NRVAdSlot;
class NRVAdUnitPrefix;

namespace platform {
class Locale;
}

// The ad configuration document: the slots in the order they are searched, the ad-unit prefixes by
// language and region, the refresh timers and the video-ad address template. Built once from the
// document and never changed afterwards, so it can be read from any thread.
class NRVAdConfig : public platform::Object {
    PLATFORM_OBJECT(NRVAdConfig, platform::Object)
public:
    NRVAdConfig() = default;

    static std::shared_ptr<NRVAdConfig> instanceFromDictionary(const platform::Value&); // instanceFromDictionary:
    // Does nothing unless given a dictionary; every member goes through `setValueForKey`.
    void setAttributesFromDictionary(const platform::Value&); // setAttributesFromDictionary:
    // "adSlots" and "adUnitPrefixes" become lists (one record per element, an element that is not an
    // object giving an empty record), "timers" a timers record and "gpt_url" the text of its
    // "umuri". A member of the wrong kind leaves its field empty; other names are ignored.
    void setValueForKey(const platform::Value&, const std::string& key); // setValue:forKey:

    const std::vector<std::shared_ptr<NRVAdSlot>>& adSlots() const { return m_adSlots; }
    const std::vector<std::shared_ptr<NRVAdUnitPrefix>>& adUnitPrefixes() const { return m_adUnitPrefixes; }
    const std::shared_ptr<NRVAdConfigTimers>& timers() const { return m_timers; }
    // The video-ad address template, as the document has it; its "%%name%%" tokens are filled from
    // the targeting substitutions, each value escaped as a URI component.
    const std::optional<std::string>& gptUrl() const { return m_gptUrl; }

    // The first slot of that exact name; nothing (logged) when there is none.
    std::shared_ptr<NRVAdSlot> adSlotForSlotName(const std::string&) const; // adSlotForSlotName:
    // The prefix entry for the device's normalized locale; the locale argument is not looked at.
    // Language and region win over language with any region, which wins over any language with the
    // region, which wins over any language and any region; the earliest entry of a kind wins.
    std::shared_ptr<NRVAdUnitPrefix> adUnitPrefixForLocale(const platform::Locale*) const; // adUnitPrefixForLocale:
    // The prefix followed by the slot's suffix; the empty text without a prefix entry or a slot.
    std::string adUnitIDForLocaleAndSlotName(
        const platform::Locale*, const std::string& slotName) const; // adUnitIDForLocale:andSlotName:

private:
    std::vector<std::shared_ptr<NRVAdSlot>> m_adSlots;
    std::vector<std::shared_ptr<NRVAdUnitPrefix>> m_adUnitPrefixes;
    std::shared_ptr<NRVAdConfigTimers> m_timers;
    std::optional<std::string> m_gptUrl;
};
