/*
 * Keeps the objects of one store in memory, answers fetches and writes changes back. Objects read
 * from rows are registered by entity and key, so a row has one object however often it is fetched;
 * new objects wait in a separate list until a save gives them a key. Fetches combine the
 * database's answer with unsaved changes. A save works out the deletions, writes everything in one
 * transaction, and brings the objects' flags and the two collections up to date only after the
 * commit.
 */
#include "platform/store/ManagedObjectContext.h"

#include "platform/base/Check.h"
#include "platform/base/Format.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/PersistentStoreCoordinator.h"

#include <algorithm>
#include <set>

namespace platform {

namespace {

    // A stored value as the attribute's kind: dates are kept as seconds since 1970.
    Value attributeValue(AttributeType type, const Value& stored)
    {
        if (type == AttributeType::Date && stored.isNumber())
            return Value(Date(*stored.doubleValue()));
        return stored;
    }

} // namespace

// Claims the context for the calling thread. If the exchange fails, `expected` receives the
// present owner, which must be this same thread. Uses nest: a save that reads a to-many holds one
// use for save(), a second for the accessor and a third for the fetch. Only the last to end, when
// the depth returns to 0, frees the context for another thread.
ManagedObjectContext::Use::Use(const ManagedObjectContext& context)
    : m_context(context)
{
    auto current = std::this_thread::get_id();
    auto expected = std::thread::id();
    if (!context.m_owner.compare_exchange_strong(expected, current))
        PLATFORM_CHECK(expected == current);
    ++context.m_useDepth;
}

ManagedObjectContext::Use::~Use()
{
    if (--m_context.m_useDepth == 0)
        m_context.m_owner.store(std::thread::id());
}

// The context must be owned by a shared pointer, as makeObject() hands each object a weak one
// taken from it.
std::shared_ptr<ManagedObjectContext> ManagedObjectContext::create(
    std::shared_ptr<PersistentStoreCoordinator> coordinator)
{
    return std::shared_ptr<ManagedObjectContext>(new ManagedObjectContext(std::move(coordinator)));
}

ManagedObjectContext::ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator)
    : m_coordinator(std::move(coordinator))
{
}

ManagedObjectContext::~ManagedObjectContext() = default;

std::shared_ptr<ManagedObject> ManagedObjectContext::makeObject(const std::string& entityName)
{
    auto* entity = m_coordinator->managedObjectModel().entity(entityName);
    if (!entity)
        return nullptr;
    auto object = std::dynamic_pointer_cast<ManagedObject>(ClassRegistry::shared().create(entity->className));
    // Entities whose class the registry cannot make, or makes as something other than a
    // ManagedObject, still work through the plain base class.
    if (!object)
        object = std::make_shared<ManagedObject>();
    object->m_entity = entity;
    // Weak, because the context owns its objects; a strong pointer back would keep both alive for
    // good.
    object->m_context = weak_from_this();
    return object;
}

// Touches no database: the object has key 0 and exists only in the inserted list until save()
// writes it. An unknown entity gives nothing.
std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObjectForEntityForName(const std::string& entityName)
{
    Use use(*this);
    auto object = makeObject(entityName);
    if (!object)
        return nullptr;
    object->m_isInserted = true;
    object->m_insertionOrder = m_nextInsertionOrder++;
    m_inserted.push_back(object);
    return object;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::registerRow(
    const std::string& entityName, const Value::Dictionary& row)
{
    int64_t primaryKey = row["Z_PK"].int64Value().value_or(0);
    auto found = m_registered.find({ entityName, primaryKey });
    // An object already registered is returned as it is and the row's values are ignored, so
    // fetching a row again does not overwrite unsaved edits.
    if (found != m_registered.end())
        return found->second;
    auto object = makeObject(entityName);
    if (!object)
        return nullptr;
    object->m_primaryKey = primaryKey;
    for (auto& attribute : object->m_entity->attributes) {
        // Null columns are left out of the map, where a missing entry reads as null anyway.
        if (auto* stored = row.find(attribute.name); stored && !stored->isNull())
            object->m_values[attribute.name] = attributeValue(attribute.type, *stored);
    }
    for (auto& relationship : object->m_entity->relationships) {
        if (auto* stored = row.find(relationship.name); !relationship.isToMany && stored && stored->isInteger())
            // A new object's link: unresolved, with only the stored key.
            object->m_toOne[relationship.name].primaryKey = *stored->int64Value();
    }
    m_registered.emplace(std::make_pair(entityName, primaryKey), object);
    return object;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::objectForPrimaryKey(
    const std::string& entityName, int64_t primaryKey)
{
    Use use(*this);
    // Looks in memory first, so a known object costs no query and keeps its unsaved state.
    if (auto found = m_registered.find({ entityName, primaryKey }); found != m_registered.end())
        return found->second;
    if (!m_coordinator->hasStore() || !m_coordinator->managedObjectModel().entity(entityName))
        return nullptr;
    std::lock_guard lock(m_coordinator->lock());
    auto rows = m_coordinator->database()->query(
        "SELECT * FROM " + SQLiteDatabase::quotedIdentifier(entityName) + " WHERE Z_PK = ?", { Value(primaryKey) });
    // A failed query and a key with no row both give nothing; the caller cannot tell them apart.
    if (!rows || rows->empty())
        return nullptr;
    return registerRow(entityName, rows->front());
}

// Returns nothing only on failure, with the reason in `error`; a fetch that matches no object
// gives an empty list. Stored objects come first by key, then unsaved ones in the order they were
// inserted.
std::optional<std::vector<std::shared_ptr<ManagedObject>>> ManagedObjectContext::executeFetchRequest(
    const FetchRequest& request, StoreError* error)
{
    Use use(*this);
    auto* entity = m_coordinator->managedObjectModel().entity(request.entityName);
    if (!entity) {
        storeFailure(error, StoreError::UnknownEntity, format("The model has no entity %@.", request.entityName));
        return std::nullopt;
    }
    if (!m_coordinator->hasStore()) {
        storeFailure(error, StoreError::NoStore, "The coordinator has no store.");
        return std::nullopt;
    }
    std::string sql = "SELECT * FROM " + SQLiteDatabase::quotedIdentifier(entity->name);
    std::vector<Value> bindings;
    if (request.predicate) {
        sql += " WHERE ";
        if (!request.predicate->appendSQL(*entity, sql, bindings)) {
            storeFailure(error, StoreError::FetchFailed,
                format("The fetch asks for a key that %@ does not have.", entity->name));
            return std::nullopt;
        }
    }
    sql += " ORDER BY Z_PK";
    std::optional<std::vector<Value::Dictionary>> rows;
    {
        // Held over the error message as well as the query, so that the message read is the one
        // this query left.
        std::lock_guard lock(m_coordinator->lock());
        rows = m_coordinator->database()->query(sql, bindings);
        if (!rows) {
            storeFailure(error, StoreError::FetchFailed, m_coordinator->database()->lastErrorMessage());
            return std::nullopt;
        }
    }
    // The stored rows that matched, and every changed object of the entity, checked again in
    // memory so that unsaved changes decide.
    std::vector<std::shared_ptr<ManagedObject>> stored;
    std::set<const ManagedObject*> seen;
    for (auto& row : *rows) {
        if (auto object = registerRow(entity->name, row); object && seen.insert(object.get()).second)
            stored.push_back(object);
    }
    // The database knows only saved values. If a stored "red" has become "blue" in memory, a
    // search for "blue" misses its row, and this loop adds the object; a search for "red" finds
    // the row, and the check below drops the object again.
    for (auto& [key, object] : m_registered) {
        if (key.first == entity->name && object->m_isChanged && seen.insert(object.get()).second)
            stored.push_back(object);
    }
    // The changed objects were appended after the rows, so key order has to be restored.
    std::sort(stored.begin(), stored.end(), [](auto& a, auto& b) { return a->m_primaryKey < b->m_primaryKey; });
    std::vector<std::shared_ptr<ManagedObject>> result;
    auto matches = [&](const ManagedObject& object) {
        // Objects marked for deletion are left out at once, although their rows remain until the
        // save.
        return !object.m_isDeleted && (!request.predicate || request.predicate->evaluate(object));
    };
    for (auto& object : stored) {
        if (matches(*object))
            result.push_back(object);
    }
    for (auto& object : m_inserted) {
        if (object->m_entity == entity && matches(*object))
            result.push_back(object);
    }
    return result;
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object)
{
    Use use(*this);
    // An object of another context is ignored. For one of this context only the mark is set;
    // related objects are not looked at until the save.
    if (!object || object->m_context.lock().get() != this)
        return;
    object->m_isDeleted = true;
}

bool ManagedObjectContext::hasChanges() const
{
    Use use(*this);
    // An unsaved object counts as a change even when it has since been marked for deletion.
    if (!m_inserted.empty())
        return true;
    return std::any_of(
        m_registered.begin(), m_registered.end(), [](auto& entry) { return entry.second->hasChanges(); });
}

// Follows the delete rules outwards from the marked objects until no new ones turn up. The marked
// objects are copied to a list first, because reading relationships can register further objects
// and so alter the map. With A cascading to B and C, A is taken first, then C and B from the back
// of the list.
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::objectsToDelete()
{
    std::vector<std::shared_ptr<ManagedObject>> pending;
    for (auto& [key, object] : m_registered) {
        if (object->m_isDeleted)
            pending.push_back(object);
    }
    for (auto& object : m_inserted) {
        if (object->m_isDeleted)
            pending.push_back(object);
    }
    std::vector<std::shared_ptr<ManagedObject>> deleted;
    std::set<const ManagedObject*> seen;
    while (!pending.empty()) {
        auto object = pending.back();
        pending.pop_back();
        // Objects that cascade to each other would otherwise be walked forever, and one reached by
        // two paths would be deleted twice.
        if (!seen.insert(object.get()).second)
            continue;
        deleted.push_back(object);
        for (auto& relationship : object->m_entity->relationships) {
            if (relationship.deleteRule == DeleteRule::NoAction)
                continue;
            std::vector<std::shared_ptr<ManagedObject>> related;
            if (relationship.isToMany)
                related = object->toManyForKey(relationship.name);
            else if (auto target = object->toOneForKey(relationship.name))
                related.push_back(target);
            for (auto& other : related) {
                if (relationship.deleteRule == DeleteRule::Cascade) {
                    other->m_isDeleted = true;
                    pending.push_back(other);
                } else if (relationship.isToMany && !relationship.inverse.empty()) {
                    // Clearing the link marks the other object as changed, so writeChanges()
                    // updates its row and no stored key is left naming the deleted one. This is
                    // why the deletions must be worked out before the changed objects are
                    // gathered.
                    other->setToOneForKey(nullptr, relationship.inverse);
                }
            }
        }
    }
    return deleted;
}

// Writes in three steps within one transaction: empty rows for new objects, then the columns of
// new and changed objects, then deletions. Objects both inserted and deleted since the last save
// touch no table.
bool ManagedObjectContext::writeChanges(const std::vector<std::shared_ptr<ManagedObject>>& deleted, StoreError* error)
{
    auto* database = m_coordinator->database();
    std::vector<std::shared_ptr<ManagedObject>> written;
    for (auto& [key, object] : m_registered) {
        if (object->m_isChanged && !object->m_isDeleted)
            written.push_back(object);
    }
    std::vector<std::shared_ptr<ManagedObject>> inserted;
    for (auto& object : m_inserted) {
        if (!object->m_isDeleted)
            inserted.push_back(object);
    }

    std::lock_guard lock(m_coordinator->lock());
    // The rollback takes the new rows away, so the keys they gave are reset to 0 and a later save
    // inserts the objects afresh.
    auto abandon = [&](const std::string& reason) {
        database->rollbackTransaction();
        for (auto& object : inserted)
            object->m_primaryKey = 0;
        return storeFailure(error, StoreError::SaveFailed, reason);
    };
    // Returns directly rather than through abandon(): no transaction has begun and no key has been
    // given out.
    if (!database->beginTransaction())
        return storeFailure(error, StoreError::SaveFailed, database->lastErrorMessage());
    // Rows for new objects first, so that every to-one can name its destination's key.
    for (auto& object : inserted) {
        if (!database->execute(
                "INSERT INTO " + SQLiteDatabase::quotedIdentifier(object->m_entity->name) + " DEFAULT VALUES"))
            return abandon(database->lastErrorMessage());
        // Two new objects that link to each other show why the rows come first: if they receive
        // the keys 8 and 9, the updates below can write 9 into the first and 8 into the second.
        object->m_primaryKey = database->lastInsertRowID();
        written.push_back(object);
    }
    for (auto& object : written) {
        std::string sql = "UPDATE " + SQLiteDatabase::quotedIdentifier(object->m_entity->name) + " SET ";
        std::vector<Value> bindings;
        for (auto& attribute : object->m_entity->attributes) {
            // Each column adds one binding, so empty bindings mean the first column, which takes
            // no comma. Every attribute is written, with null for an unset one.
            sql += (bindings.empty() ? "" : ", ") + SQLiteDatabase::quotedIdentifier(attribute.name) + " = ?";
            auto found = object->m_values.find(attribute.name);
            bindings.push_back(found == object->m_values.end() ? Value() : found->second);
        }
        for (auto& relationship : object->m_entity->relationships) {
            if (relationship.isToMany)
                continue;
            sql += (bindings.empty() ? "" : ", ") + SQLiteDatabase::quotedIdentifier(relationship.name) + " = ?";
            int64_t target = 0;
            if (auto found = object->m_toOne.find(relationship.name); found != object->m_toOne.end()) {
                auto linked = found->second.object.lock();
                // The live object's key comes first, as a link set to a then unsaved object
                // recorded 0 and only the object knows the key it was just given.
                target = linked ? linked->m_primaryKey : found->second.primaryKey;
            }
            bindings.push_back(target ? Value(target) : Value());
        }
        // An entity without columns would leave the SET part empty, which is not valid SQL. A new
        // object's row has been inserted already.
        if (bindings.empty())
            continue;
        bindings.push_back(Value(object->m_primaryKey));
        if (!database->execute(sql + " WHERE Z_PK = ?", bindings))
            return abandon(database->lastErrorMessage());
    }
    for (auto& object : deleted) {
        if (!object->m_primaryKey || object->m_isInserted)
            continue;
        if (!database->execute(
                "DELETE FROM " + SQLiteDatabase::quotedIdentifier(object->m_entity->name) + " WHERE Z_PK = ?",
                { Value(object->m_primaryKey) }))
            return abandon(database->lastErrorMessage());
    }
    if (!database->commitTransaction())
        return abandon(database->lastErrorMessage());
    return true;
}

// Until the commit succeeds the objects keep their inserted, changed and deleted marks, so a
// failed save can be tried again.
bool ManagedObjectContext::save(StoreError* error)
{
    Use use(*this);
    if (!m_coordinator->hasStore())
        return storeFailure(error, StoreError::NoStore, "The coordinator has no store.");
    auto deleted = objectsToDelete();
    if (!writeChanges(deleted, error))
        return false;

    // New objects move to the registered map under their new keys. This comes before the loop over
    // that map, which then settles their flags and links too. Those marked for deletion are
    // skipped and leave the context when the list is cleared.
    for (auto& object : m_inserted) {
        if (object->m_isDeleted)
            continue;
        object->m_isInserted = false;
        m_registered.emplace(std::make_pair(object->m_entity->name, object->m_primaryKey), object);
    }
    m_inserted.clear();
    for (auto& [key, object] : m_registered) {
        object->m_isChanged = false;
        for (auto& [name, link] : object->m_toOne) {
            if (auto linked = link.object.lock())
                link.primaryKey = linked->m_primaryKey;
        }
    }
    for (auto& object : deleted) {
        m_registered.erase({ object->m_entity->name, object->m_primaryKey });
        object->m_isDeleted = false;
        object->m_isChanged = false;
        object->m_isInserted = false;
    }
    // A loop of its own, so that when the first object is told, all the deleted ones have already
    // left the context. The local list keeps them alive until then.
    for (auto& object : deleted)
        object->didSaveDeletion();
    return true;
}

} // namespace platform
