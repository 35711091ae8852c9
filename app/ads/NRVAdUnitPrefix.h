#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <memory>
#include <optional>
#include <string>

// The ad-unit prefix of one language and region; "*" stands for any language or any region.
class NRVAdUnitPrefix : public platform::Object {
    PLATFORM_OBJECT(NRVAdUnitPrefix, platform::Object)
public:
    NRVAdUnitPrefix() = default;

    static std::shared_ptr<NRVAdUnitPrefix> instanceFromDictionary(const platform::Value&); // instanceFromDictionary:
    // Does nothing unless given a dictionary; unknown members are ignored.
    void setAttributesFromDictionary(const platform::Value&); // setAttributesFromDictionary:

    const std::optional<std::string>& adUnitPrefix() const { return m_adUnitPrefix; }
    void setAdUnitPrefix(std::optional<std::string> prefix) { m_adUnitPrefix = std::move(prefix); }
    const std::optional<std::string>& language() const { return m_language; }
    void setLanguage(std::optional<std::string> language) { m_language = std::move(language); }
    const std::optional<std::string>& region() const { return m_region; }
    void setRegion(std::optional<std::string> region) { m_region = std::move(region); }

private:
    std::optional<std::string> m_adUnitPrefix;
    std::optional<std::string> m_language;
    std::optional<std::string> m_region;
};
