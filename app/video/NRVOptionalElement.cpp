/*
 * Stores one element's value and named attributes, and writes both out as text for descriptions.
 */
#include "app/video/NRVOptionalElement.h"

#include "app/video/NRVNamedValues.h"
#include "platform/base/Format.h"

std::shared_ptr<NRVOptionalElement> NRVOptionalElement::createWithValue(std::optional<std::string> value)
{
    auto element = std::make_shared<NRVOptionalElement>();
    element->m_value = std::move(value);
    return element;
}

void NRVOptionalElement::addAttributeWithNameAndValue(const std::string& name, const std::string& value)
{
    m_attributes.set(name, value);
}

void NRVOptionalElement::setValueAttribute(const std::string& text)
{
    if (!m_value)
        return;
    // The first text looks up or creates the attribute, and later texts go straight to its place.
    // The place stays right because NRVNamedValues neither removes nor reorders entries, and
    // setValue forgets it when the name changes.
    if (m_valueAttributePosition)
        m_attributes.setAt(*m_valueAttributePosition, text);
    else
        m_valueAttributePosition = m_attributes.set(*m_value, text);
}

std::optional<std::string> NRVOptionalElement::valueForAttribute(const std::string& name) const
{
    auto* value = m_attributes.find(name);
    // Gives a copy, so the answer stays valid when the attribute is replaced later.
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::string NRVOptionalElement::description() const
{
    std::string text = platform::format("< value -> [%@]> ", m_value.value_or("(null)"));
    for (auto& [name, value] : m_attributes)
        text += platform::format("< %@ -> [%@]>", name, value);
    return text;
}
