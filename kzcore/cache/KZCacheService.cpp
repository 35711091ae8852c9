/*
 * Keeps records in a map under a text key and drops an expired one when a lookup meets it.
 * Storing, finding and removing all build their key with constructKeyUsingTypeComponents, so the
 * same type and components in the same order lead to the same entry. Keys are built before the
 * lock is taken, and the lock covers only the work on the map.
 */
#include "kzcore/cache/KZCacheService.h"

#include "platform/base/Exception.h"
#include "platform/base/Log.h"

std::shared_ptr<KZCacheService> KZCacheService::sharedInstance() { return registeredSharedInstance<KZCacheService>(); }

std::string KZCacheService::constructKeyUsingTypeComponents(
    const std::string& type, const std::vector<platform::Value>& components)
{
    PLATFORM_ASSERT(!type.empty(), "Type must not be empty");
    std::string key = type;
    int number = 0;
    for (auto& component : components) {
        // Stops before counting, so a list that starts with null ends with number 0 and fails the
        // check below like an empty one.
        if (component.isNull())
            break;
        ++number;
        key += ':';
        if (auto* text = component.string())
            key += *text;
        else if (auto text = component.numberStringValue())
            key += *text;
        else
            platform::Exception::raise(kInvalidComponentException, "Cache Key has invalid component number %i", number);
    }
    PLATFORM_ASSERT(number > 0, "Cache keys must have a type plus at least 1 component");
    return key;
}

std::shared_ptr<KZObject> KZCacheService::objectOfTypeIdentifiedBy(
    const std::string& type, const std::vector<platform::Value>& components)
{
    auto key = constructKeyUsingTypeComponents(type, components);
    std::shared_ptr<KZCacheableObject> entry;
    {
        std::lock_guard guard(m_lock);
        auto found = m_cache.find(key);
        if (found != m_cache.end()) {
            entry = found->second;
            // Checked and erased under the same lock, so no other thread can put a fresh entry
            // under the key in between and lose it.
            if (entry->isObjectStale()) {
                platform::logFormat("Found stale object for key %@", key);
                m_cache.erase(found);
                entry = nullptr;
            }
        }
    }
    if (!entry) {
        platform::logFormat("No valid object for %@ was found", key);
        return nullptr;
    }
    platform::logFormat("Found valid object for key: %@", key);
    // The cast holds because setObjectForTypeIdentifiedBy is the only place that fills the map,
    // and it accepts only a KZObject.
    return std::static_pointer_cast<KZObject>(entry->object());
}

void KZCacheService::setObjectForTypeIdentifiedBy(
    const std::shared_ptr<KZObject>& object, const std::string& type, const std::vector<platform::Value>& components)
{
    PLATFORM_ASSERT(object, "Object must not be nil");
    auto key = constructKeyUsingTypeComponents(type, components);
    // The expiry is copied now; changing the record's stale-after date later does not move it.
    auto entry = std::make_shared<KZCacheableObject>(object, object->cacheStaleAfterDate());
    {
        std::lock_guard guard(m_lock);
        m_cache[key] = std::move(entry);
    }
    platform::logFormat("Stored object for key %@", key);
}

void KZCacheService::removeObjectOfTypeIdentifiedBy(
    const std::string& type, const std::vector<platform::Value>& components)
{
    auto key = constructKeyUsingTypeComponents(type, components);
    std::lock_guard guard(m_lock);
    // Erasing a key that is not there does nothing.
    m_cache.erase(key);
}

void KZCacheService::clearCache()
{
    std::lock_guard guard(m_lock);
    m_cache.clear();
}
