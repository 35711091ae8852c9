#pragma once

#include "app/video/NRVNamedValues.h"
#include "platform/base/Object.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// One Media RSS element as the plug-in keeps it: a value (the element's name, or the text of a
// keyword list) and the element's attributes. Text that arrived as character data is kept as an
// attribute named like the element.
class NRVOptionalElement : public platform::Object {
    PLATFORM_OBJECT(NRVOptionalElement, platform::Object)
public:
    NRVOptionalElement() = default;
    static std::shared_ptr<NRVOptionalElement> createWithValue(std::optional<std::string> value); // initWithValue:

    const std::optional<std::string>& value() const { return m_value; }
    void setValue(std::optional<std::string> value)
    {
        m_value = std::move(value);
        m_valueAttributePosition.reset();
    }

    // A second attribute of the same name replaces the first.
    void addAttributeWithNameAndValue(
        const std::string& name, const std::string& value); // addAttributeWithName:andValue:
    // The attribute named like the element's value, as character data sets it; nothing without a
    // value. An element's texts come in many sections, so its place is found only once.
    void setValueAttribute(const std::string& text);
    std::optional<std::string> valueForAttribute(const std::string& name) const; // valueForAttribute:
    const NRVNamedValues<std::string>& attributes() const { return m_attributes; }

    std::string description() const override;

private:
    std::optional<std::string> m_value;
    NRVNamedValues<std::string> m_attributes;
    std::optional<size_t> m_valueAttributePosition;
};
