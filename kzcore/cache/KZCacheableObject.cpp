/*
 * Holds a record with its expiry and compares that expiry with the current time whenever it is
 * asked.
 */
#include "kzcore/cache/KZCacheableObject.h"

#include "platform/base/Exception.h"

namespace {

std::shared_ptr<platform::Object> requiredObject(std::shared_ptr<platform::Object> object)
{
    PLATFORM_ASSERT(object, "Object to be cached may not be nil");
    return object;
}

// Unwraps the optional while the members are initialised, since m_expiresAt has no empty state; a
// missing date fails here.
platform::Date requiredDate(std::optional<platform::Date> date)
{
    PLATFORM_ASSERT(date.has_value(), "Object expiry date may not be nil");
    return *date;
}

} // namespace

KZCacheableObject::KZCacheableObject(std::shared_ptr<platform::Object> object, std::optional<platform::Date> expires)
    : m_object(requiredObject(std::move(object)))
    , m_expiresAt(requiredDate(expires))
{
}

bool KZCacheableObject::isObjectStale() const { return m_expiresAt < platform::Date::now(); }
