#pragma once

#include "kzcore/cache/KZCacheableObject.h"
#include "kzcore/foundation/KZObject.h"
#include "kzcore/services/KZService.h"
#include "platform/base/KeyedHash.h"
#include "platform/values/Value.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The core library's in-memory cache of data records. A record is filed under a key made of a
// type name and the components that identify it ("KZLocation:1:USGA0028") and stays valid until its
// stale-after date; a lookup that finds it expired drops it.
//
// Components are texts or numbers. As in a list closed by an absent value, a null component ends
// the list: what follows it is not part of the key.
class KZCacheService : public KZService {
    PLATFORM_OBJECT(KZCacheService, KZService)
public:
    static constexpr const char* kInvalidComponentException = "Invalid Component";

    static std::shared_ptr<KZCacheService> sharedInstance();

    KZCacheService() = default;

    std::string name() const override { return "KZ Cache Service"; }

    // The stored record, or nothing when none is stored or the stored one is stale.
    std::shared_ptr<KZObject> objectOfTypeIdentifiedBy(
        const std::string& type, const std::vector<platform::Value>& components); // objectOfType:identifiedBy:
    // Replaces any entry under the same key; the record's stale-after date becomes the entry's expiry.
    void setObjectForTypeIdentifiedBy(const std::shared_ptr<KZObject>&, const std::string& type,
        const std::vector<platform::Value>& components); // setObject:forType:identifiedBy:
    void removeObjectOfTypeIdentifiedBy(
        const std::string& type, const std::vector<platform::Value>& components); // removeObjectOfType:identifiedBy:
    void clearCache();

    // The type, then ":" and the text of each component. An empty type, no component or a component
    // that has no text form fail.
    static std::string constructKeyUsingTypeComponents(
        const std::string& type, const std::vector<platform::Value>& components); // constructKeyUsingType:components:

private:
    // Records are stored from network completions and looked up from anywhere.
    std::mutex m_lock;
    platform::KeyedStringMap<std::shared_ptr<KZCacheableObject>> m_cache;
};
