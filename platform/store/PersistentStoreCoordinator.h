#pragma once

#include "platform/store/ManagedObjectModel.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/store/StoreError.h"

#include <filesystem>
#include <memory>
#include <mutex>

namespace platform {

struct PersistentStoreOptions {
    // A store written by an older model is brought up to this one...
    bool migratePersistentStoresAutomatically { false };
    // ...with the mapping worked out from the two models.
    bool inferMappingModelAutomatically { false };
};

// Connects a model to one SQLite file. Each entity is a table of its own with a column per
// attribute and per to-one relationship; the file also records the model it was written with.
// With both options on, entities and attributes that the model has and the file lacks are added;
// any other difference means the file cannot be used.
class PersistentStoreCoordinator {
public:
    explicit PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel>);

    bool addSQLiteStore(const std::filesystem::path&, const PersistentStoreOptions&,
        StoreError* = nullptr); // addPersistentStoreWithType:configuration:URL:options:error:
    bool hasStore() const { return m_database != nullptr; }

    const ManagedObjectModel& managedObjectModel() const { return *m_model; }
    // Contexts run their statements on the database under this lock.
    std::mutex& lock() { return m_lock; }
    SQLiteDatabase* database() { return m_database.get(); }

private:
    std::shared_ptr<const ManagedObjectModel> m_model;
    std::unique_ptr<SQLiteDatabase> m_database;
    std::mutex m_lock;
};

} // namespace platform
