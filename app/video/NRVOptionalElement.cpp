#include "app/video/NRVOptionalElement.h"

#include "platform/base/Format.h"

std::shared_ptr<NRVOptionalElement> NRVOptionalElement::createWithValue(std::optional<std::string> value)
{
    auto element = std::make_shared<NRVOptionalElement>();
    element->m_value = std::move(value);
    return element;
}

void NRVOptionalElement::addAttributeWithNameAndValue(const std::string& name, const std::string& value)
{
    for (auto& [key, existing] : m_attributes) {
        if (key == name) {
            existing = value;
            return;
        }
    }
    m_attributes.emplace_back(name, value);
}

std::optional<std::string> NRVOptionalElement::valueForAttribute(const std::string& name) const
{
    for (auto& [key, value] : m_attributes) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

std::string NRVOptionalElement::description() const
{
    std::string text = platform::format("< value -> [%@]> ", m_value.value_or("(null)"));
    for (auto& [name, value] : m_attributes)
        text += platform::format("< %@ -> [%@]>", name, value);
    return text;
}
