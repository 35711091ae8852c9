#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <memory>
#include <optional>
#include <string>

// One extra targeting pair of an ad slot: the key and the value sent with requests for the slot.
class NRVParameter : public platform::Object {
    PLATFORM_OBJECT(NRVParameter, platform::Object)
public:
    NRVParameter() = default;

    static std::shared_ptr<NRVParameter> instanceFromDictionary(const platform::Value&); // instanceFromDictionary:
    // Does nothing unless given a dictionary; members other than "name" and "value" are ignored.
    void setAttributesFromDictionary(const platform::Value&); // setAttributesFromDictionary:

    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> name) { m_name = std::move(name); }
    const std::optional<std::string>& value() const { return m_value; }
    void setValue(std::optional<std::string> value) { m_value = std::move(value); }

private:
    std::optional<std::string> m_name;
    std::optional<std::string> m_value;
};
