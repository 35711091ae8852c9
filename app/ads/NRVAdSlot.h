#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NRVParameter;

// One ad slot of the configuration: the dotted slot name that screens ask for, the suffix of its
// ad-unit identifier, whether showing it always asks for a new ad, and its extra targeting pairs.
class NRVAdSlot : public platform::Object {
    PLATFORM_OBJECT(NRVAdSlot, platform::Object)
public:
    NRVAdSlot() = default;

    static std::shared_ptr<NRVAdSlot> instanceFromDictionary(const platform::Value&); // instanceFromDictionary:
    // Does nothing unless given a dictionary; every member goes through `setValueForKey`.
    void setAttributesFromDictionary(const platform::Value&); // setAttributesFromDictionary:
    // "parameters" becomes a list of parameters (an array only; any other kind leaves it empty);
    // the other names are assigned as they are; unknown names are ignored.
    void setValueForKey(const platform::Value&, const std::string& key); // setValue:forKey:

    const std::optional<std::string>& slotName() const { return m_slotName; }
    void setSlotName(std::optional<std::string> name) { m_slotName = std::move(name); }
    const std::optional<std::string>& adUnitSuffix() const { return m_adUnitSuffix; }
    void setAdUnitSuffix(std::optional<std::string> suffix) { m_adUnitSuffix = std::move(suffix); }
    bool requiresAdRefresh() const { return m_requiresAdRefresh; }
    void setRequiresAdRefresh(bool value) { m_requiresAdRefresh = value; }
    const std::vector<std::shared_ptr<NRVParameter>>& parameters() const { return m_parameters; }
    void setParameters(std::vector<std::shared_ptr<NRVParameter>> parameters) { m_parameters = std::move(parameters); }

private:
    std::optional<std::string> m_slotName;
    std::optional<std::string> m_adUnitSuffix;
    bool m_requiresAdRefresh { false };
    std::vector<std::shared_ptr<NRVParameter>> m_parameters;
};
