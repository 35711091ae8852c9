#include "kzcore/foundation/NSObjectKZ.h"

#include <map>
#include <memory>
#include <mutex>

namespace NSObjectKZ {

namespace {

    // Identifiers attached to objects from outside, as the platform's object associations do. An
    // entry of an object owned through a shared pointer goes when the object goes, so a new object
    // at the same address never inherits it.
    struct Association {
        std::weak_ptr<const platform::Object> owner;
        bool isShared { false };
        std::string identifier;
    };

    struct Associations {
        std::mutex lock;
        std::map<const platform::Object*, Association> entries;
    };

    Associations& associations()
    {
        static auto* shared = new Associations;
        return *shared;
    }

    bool isStale(const Association& association) { return association.isShared && association.owner.expired(); }

} // namespace

std::string className(const platform::Object& object) { return object.className(); }

std::optional<std::string> testAutomationID(const platform::Object& object)
{
    auto& table = associations();
    std::lock_guard lock(table.lock);
    auto found = table.entries.find(&object);
    if (found == table.entries.end())
        return std::nullopt;
    if (isStale(found->second)) {
        table.entries.erase(found);
        return std::nullopt;
    }
    return found->second.identifier;
}

void setTestAutomationID(const platform::Object& object, const std::string& identifier)
{
    auto& table = associations();
    std::lock_guard lock(table.lock);
    std::erase_if(table.entries, [](auto& entry) { return isStale(entry.second); });
    auto& association = table.entries[&object];
    auto owner = object.weak_from_this();
    if (!owner.expired() && association.owner.expired()) {
        association.owner = owner;
        association.isShared = true;
    }
    association.identifier = identifier;
}

} // namespace NSObjectKZ
