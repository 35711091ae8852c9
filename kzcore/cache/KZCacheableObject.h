#pragma once

#include "platform/base/Object.h"
#include "platform/values/Date.h"

#include <memory>
#include <optional>

// One entry of the object cache: a stored record and when it stops being valid.
class KZCacheableObject : public platform::Object {
    PLATFORM_OBJECT(KZCacheableObject, platform::Object)
public:
    // Both are required.
    KZCacheableObject(
        std::shared_ptr<platform::Object>, std::optional<platform::Date> expires); // initWithObject:expires:

    const std::shared_ptr<platform::Object>& object() const { return m_object; }
    platform::Date expiresAt() const { return m_expiresAt; }
    // Stale only once the expiry lies strictly before now.
    bool isObjectStale() const;

private:
    std::shared_ptr<platform::Object> m_object;
    platform::Date m_expiresAt;
};
