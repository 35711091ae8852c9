#pragma once

#include "platform/store/Predicate.h"
#include "platform/store/StoreError.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class ManagedObject;
class ManagedObjectModel;
class PersistentStoreCoordinator;

// A scratch pad of store objects: objects are inserted, fetched, changed and deleted here and
// written to the store by `save`, in one transaction. Each stored row is one object per context.
// A context is used by one thread at a time; using it from two at once stops the program.
class ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext> {
public:
    static std::shared_ptr<ManagedObjectContext> create(std::shared_ptr<PersistentStoreCoordinator>);
    ~ManagedObjectContext();

    const std::shared_ptr<PersistentStoreCoordinator>& persistentStoreCoordinator() const { return m_coordinator; }

    // A new object of the entity, made through the class registry under the entity's class name;
    // nothing for an entity the model does not have.
    std::shared_ptr<ManagedObject> insertNewObjectForEntityForName(
        const std::string& entityName); // insertNewObjectForEntityForName:inManagedObjectContext:
    // The matching objects, stored ones in storage order and then inserted ones in the order they
    // were inserted; unsaved changes count, objects marked for deletion do not. Nothing on failure.
    std::optional<std::vector<std::shared_ptr<ManagedObject>>> executeFetchRequest(
        const FetchRequest&, StoreError* = nullptr); // executeFetchRequest:error:
    // Marks the object for deletion; `save` removes it (and applies its relationships' delete
    // rules). An object that was never saved is simply dropped.
    void deleteObject(const std::shared_ptr<ManagedObject>&); // deleteObject:
    bool hasChanges() const;
    // Writes every change in one transaction. On failure nothing of it reaches the file and the
    // objects keep their unsaved changes.
    bool save(StoreError* = nullptr); // save:

    // The registered object of a stored row, loading it when needed.
    std::shared_ptr<ManagedObject> objectForPrimaryKey(const std::string& entityName, int64_t primaryKey);

    // Guards one use of the context by the current thread.
    class Use {
    public:
        explicit Use(const ManagedObjectContext&);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        const ManagedObjectContext& m_context;
    };

private:
    explicit ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator>);
    friend class ManagedObject;

    std::shared_ptr<ManagedObject> makeObject(const std::string& entityName);
    std::shared_ptr<ManagedObject> registerRow(const std::string& entityName, const Value::Dictionary& row);
    void markChanged(ManagedObject&);
    // The objects that `save` removes: those marked, and those their cascade rules reach.
    std::vector<std::shared_ptr<ManagedObject>> objectsToDelete();
    bool writeChanges(const std::vector<std::shared_ptr<ManagedObject>>& deleted, StoreError*);

    std::shared_ptr<PersistentStoreCoordinator> m_coordinator;
    // Stored objects by entity and key, and objects inserted since the last save.
    std::map<std::pair<std::string, int64_t>, std::shared_ptr<ManagedObject>> m_registered;
    std::vector<std::shared_ptr<ManagedObject>> m_inserted;
    uint64_t m_nextInsertionOrder { 1 };

    mutable std::atomic<std::thread::id> m_owner {};
    mutable int m_useDepth { 0 };
};

} // namespace platform
