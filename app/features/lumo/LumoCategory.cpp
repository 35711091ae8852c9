/*
 * Stores a photo category in a keyed archive and reads it back under the same three keys.
 */
#include "app/features/lumo/LumoCategory.h"

#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

LumoCategory::LumoCategory(std::optional<std::string> name)
    : m_name(std::move(name))
{
}

void LumoCategory::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeStringForKey(m_name, kNameKey);
    coder.encodeStringForKey(m_description, kDescriptionKey);
    coder.encodeInt32ForKey(m_type, kTypeKey);
}

void LumoCategory::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_name = coder.decodeStringForKey(kNameKey);
    m_description = coder.decodeStringForKey(kDescriptionKey);
    // The default member value does not help here: an archive without the type key reads as 0,
    // which is Nearby, while a newly made category is Generic.
    m_type = coder.decodeInt32ForKey(kTypeKey);
}
