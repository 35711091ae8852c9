#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct EntityDescription;
class ManagedObjectContext;

// A record of the object-graph store. Entity classes derive from it and are made by the context
// through the class registry under the entity's class name; their properties read and write the
// values kept here. Objects are only touched by the thread that is using their context.
class ManagedObject : public Object {
    PLATFORM_OBJECT(ManagedObject, Object)
public:
    ManagedObject() = default;

    const EntityDescription* entity() const { return m_entity; }
    // The context the object lives in (nothing once it is gone).
    std::shared_ptr<ManagedObjectContext> context() const { return m_context.lock(); }

    // Attributes by name: the null value when unset; a name that is no attribute of the entity
    // reads as null and is not written.
    Value valueForKey(const std::string& key) const;
    void setValueForKey(Value, const std::string& key); // setValue:forKey:
    // Typed forms for entity classes' properties: nothing for an unset value or another kind.
    std::optional<std::string> stringForKey(const std::string& key) const;
    void setStringForKey(const std::optional<std::string>&, const std::string& key);
    std::optional<Date> dateForKey(const std::string& key) const;
    void setDateForKey(const std::optional<Date>&, const std::string& key);

    // Relationships. A to-many is the set of destination objects whose inverse names this one,
    // in storage order; adding to it sets that inverse.
    std::shared_ptr<ManagedObject> toOneForKey(const std::string& key) const;
    void setToOneForKey(const std::shared_ptr<ManagedObject>&, const std::string& key);
    std::vector<std::shared_ptr<ManagedObject>> toManyForKey(const std::string& key) const;
    void addToManyForKey(const std::shared_ptr<ManagedObject>&, const std::string& key);

    // Marked for deletion and not yet saved.
    virtual bool isDeleted() const { return m_isDeleted; }
    bool isInserted() const { return m_isInserted; }
    bool hasChanges() const { return m_isInserted || m_isDeleted || m_isChanged; }
    // The stored row's key; 0 until the object is first saved.
    int64_t primaryKey() const { return m_primaryKey; }

protected:
    // Called once the object's deletion has been saved; the object is no longer in the store.
    virtual void didSaveDeletion() { }

private:
    friend class ManagedObjectContext;
    friend class Predicate;

    struct ToOne {
        std::weak_ptr<ManagedObject> object;
        // The destination's key as stored, or as known when it was set.
        int64_t primaryKey { 0 };
        bool isResolved { false };
    };
    // Whether the to-one `key` names `object`, without loading anything.
    bool toOneIs(const std::string& key, const ManagedObject* object) const;

    std::weak_ptr<ManagedObjectContext> m_context;
    const EntityDescription* m_entity { nullptr };
    int64_t m_primaryKey { 0 };
    uint64_t m_insertionOrder { 0 };
    bool m_isInserted { false };
    bool m_isDeleted { false };
    bool m_isChanged { false };
    std::map<std::string, Value> m_values;
    mutable std::map<std::string, ToOne> m_toOne;
};

} // namespace platform
