/*
 * Opens a SQLite file and brings its tables in line with the model before the file is accepted as
 * the store. The model is flattened into a set of records (entity, property, kind), and the table
 * Z_MODEL holds the same records for the file. Comparing the two sets tells whether the file is
 * new, up to date, extendable or incompatible. Missing tables, columns and records are written in
 * one transaction. The coordinator takes over the database as the last step, so after a failure it
 * has no store and `addSQLiteStore` may be called again.
 */
#include "platform/store/PersistentStoreCoordinator.h"

#include "platform/base/Format.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace platform {

namespace {

    // The presence of this table marks a file as written by this store. The statements below spell
    // the name out, so it has to be changed there as well.
    constexpr const char* kModelTable = "Z_MODEL";

    // One property as the file records it: entity, property and kind ("text", "to-one:Entity" ...).
    using PropertyRecord = std::tuple<std::string, std::string, std::string>;

    // These words are written to the file as property kinds. Changing one would make existing
    // files differ from the model and be refused.
    const char* typeName(AttributeType type)
    {
        switch (type) {
        case AttributeType::Text:
            return "text";
        case AttributeType::Date:
            return "date";
        case AttributeType::Number:
            return "number";
        case AttributeType::Bytes:
            return "bytes";
        }
        return "text";
    }

    // The declared type sets SQLite's column affinity: numeric-looking text stays text in a TEXT
    // column but becomes a number in a NUMERIC one, and a BLOB column converts nothing.
    const char* columnType(AttributeType type)
    {
        switch (type) {
        case AttributeType::Text:
            return "TEXT";
        case AttributeType::Date:
            return "REAL";
        case AttributeType::Number:
            return "NUMERIC";
        case AttributeType::Bytes:
            return "BLOB";
        }
        return "TEXT";
    }

    // An entity Item with a text "title" and a to-many "parts" to Part gives (Item, "", entity),
    // (Item, title, text) and (Item, parts, to-many:Part). Class names, inverses and delete rules
    // are not recorded, so changing those does not affect whether a file fits.
    std::set<PropertyRecord> recordsOfModel(const ManagedObjectModel& model)
    {
        std::set<PropertyRecord> records;
        for (auto& entity : model.entities()) {
            records.insert({ entity.name, "", "entity" });
            for (auto& attribute : entity.attributes)
                records.insert({ entity.name, attribute.name, typeName(attribute.type) });
            for (auto& relationship : entity.relationships) {
                records.insert({ entity.name, relationship.name,
                    (relationship.isToMany ? "to-many:" : "to-one:") + relationship.destination });
            }
        }
        return records;
    }

    // The column a property adds to its entity's table, or nothing for a to-many.
    std::optional<std::string> columnDefinition(const EntityDescription& entity, const std::string& property)
    {
        // Columns carry no NOT NULL, which lets them be added to a table that already has rows;
        // those rows then read as null.
        if (auto* attribute = entity.attribute(property))
            return SQLiteDatabase::quotedIdentifier(attribute->name) + " " + columnType(attribute->type);
        if (auto* relationship = entity.relationship(property); relationship && !relationship->isToMany)
            return SQLiteDatabase::quotedIdentifier(relationship->name) + " INTEGER";
        return std::nullopt;
    }

} // namespace

PersistentStoreCoordinator::PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model)
    : m_model(std::move(model))
{
}

bool PersistentStoreCoordinator::addSQLiteStore(
    const std::filesystem::path& path, const PersistentStoreOptions& options, StoreError* error)
{
    // Held to the end, so contexts that use `lock()` never meet a half-prepared store. The mutex
    // is not recursive: a caller already holding it must not call this.
    std::lock_guard lock(m_lock);
    if (m_database)
        return storeFailure(error, StoreError::StoreOpenFailed, "The coordinator already has a store.");
    std::string message;
    auto database = SQLiteDatabase::open(path, SQLiteDatabase::Mode::ReadWriteCreate, &message);
    if (!database)
        return storeFailure(
            error, StoreError::StoreOpenFailed, format("The store %@ cannot be opened: %@", path.string(), message));

    // Names as SQLite compares them, without regard to case.
    auto tables = database->query(
        "SELECT name = ? COLLATE NOCASE AS isModel FROM sqlite_master WHERE type = 'table'", { Value(kModelTable) });
    // SQLite can open a file without reading it, so one that is no database may show up only at
    // this first query.
    if (!tables)
        return storeFailure(error, StoreError::StoreOpenFailed,
            format("The file %@ is not a readable store: %@", path.string(), database->lastErrorMessage()));
    bool hasModelTable = false;
    for (auto& row : *tables)
        hasModelTable = hasModelTable || row["isModel"] == Value(int64_t(1));
    // A file without tables counts as new. One with tables but no Z_MODEL belongs to something
    // else and is refused before anything is written.
    if (!tables->empty() && !hasModelTable)
        return storeFailure(
            error, StoreError::IncompatibleStore, format("The file %@ was not written by this store.", path.string()));

    std::set<PropertyRecord> stored;
    if (hasModelTable) {
        auto rows = database->query("SELECT entity, property, kind FROM Z_MODEL");
        if (!rows)
            return storeFailure(error, StoreError::StoreOpenFailed, database->lastErrorMessage());
        for (auto& row : *rows) {
            stored.insert({ row["entity"].stringValue().value_or(""), row["property"].stringValue().value_or(""),
                row["kind"].stringValue().value_or("") });
        }
    }
    auto wanted = recordsOfModel(*m_model);
    std::vector<PropertyRecord> added;
    for (auto& record : wanted) {
        if (!stored.contains(record))
            added.push_back(record);
    }
    // Everything the file records must still be in the model. If "title" was stored as text and is
    // now a number, the old record is missing from `wanted` and the file is refused whatever the
    // options say. `std::includes` needs both ranges sorted alike, which the two sets are.
    bool isSubset = std::includes(wanted.begin(), wanted.end(), stored.begin(), stored.end());
    bool mayMigrate = options.migratePersistentStoresAutomatically && options.inferMappingModelAutomatically;
    // A new file also has records to add, but it needs neither option because there is nothing to
    // migrate.
    if (!isSubset || (hasModelTable && !added.empty() && !mayMigrate))
        return storeFailure(error, StoreError::IncompatibleStore,
            "The model used to open the store is incompatible with the one used to create the store.");

    if (!added.empty()) {
        if (!database->beginTransaction())
            return storeFailure(error, StoreError::StoreOpenFailed, database->lastErrorMessage());
        // `isWritten` turns false at the first failed statement and later ones are then skipped,
        // so the error message read at the end is still that of the failure.
        bool isWritten = database->execute(
            "CREATE TABLE IF NOT EXISTS Z_MODEL (entity TEXT NOT NULL, property TEXT NOT NULL, kind TEXT NOT NULL)");
        // New entities first, so that their tables exist before any of their columns is added.
        for (auto& [entityName, property, kind] : added) {
            if (!isWritten || kind != "entity")
                continue;
            // Never null, since the records in `added` were made from this same model.
            auto* entity = m_model->entity(entityName);
            std::string sql = "CREATE TABLE " + SQLiteDatabase::quotedIdentifier(entity->name)
                + " (Z_PK INTEGER PRIMARY KEY AUTOINCREMENT";
            for (auto& attribute : entity->attributes)
                sql += ", " + *columnDefinition(*entity, attribute.name);
            for (auto& relationship : entity->relationships) {
                if (auto column = columnDefinition(*entity, relationship.name))
                    sql += ", " + *column;
            }
            isWritten = database->execute(sql + ")");
        }
        for (auto& [entityName, property, kind] : added) {
            if (!isWritten)
                break;
            // A new entity got all its columns from CREATE TABLE above, and adding them again
            // would fail as duplicates. Only a property new to an already stored entity needs
            // ALTER TABLE; a to-many has no column and is just recorded.
            bool isNewEntity = stored.empty() || !stored.contains({ entityName, "", "entity" });
            if (kind != "entity" && !isNewEntity) {
                if (auto column = columnDefinition(*m_model->entity(entityName), property))
                    isWritten = database->execute(
                        "ALTER TABLE " + SQLiteDatabase::quotedIdentifier(entityName) + " ADD COLUMN " + *column);
            }
            isWritten = isWritten
                && database->execute("INSERT INTO Z_MODEL (entity, property, kind) VALUES (?, ?, ?)",
                    { Value(entityName), Value(property), Value(kind) });
        }
        if (!isWritten || !database->commitTransaction()) {
            // Copied before the rollback, which is a database call of its own and may replace the
            // message.
            std::string reason = database->lastErrorMessage();
            database->rollbackTransaction();
            return storeFailure(error, StoreError::StoreOpenFailed,
                format("The store %@ cannot be prepared: %@", path.string(), reason));
        }
    }
    m_database = std::move(database);
    return true;
}

} // namespace platform
