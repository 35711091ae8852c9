/*
 * Reads and writes a record's attributes and relationships in memory; the context loads rows and
 * saves changes. Accessors that touch the maps hold the context's use, directly or through the
 * accessor they call, while the private toOneIs leaves that to its caller. A to-one is kept as a
 * link that is looked up by key when first read. A to-many is not kept at all: it is fetched
 * through the inverse to-one, so adding to it changes the other object.
 */
#include "platform/store/ManagedObject.h"

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"

#include <optional>

namespace platform {

namespace {

    // Holds the context's use for the length of one accessor, when the object still has a context.
    class ObjectUse {
    public:
        // The member order matters: the use is destroyed before the shared pointer, so the context
        // is still alive when its use is given back.
        explicit ObjectUse(const std::weak_ptr<ManagedObjectContext>& context)
            : m_context(context.lock())
        {
            if (m_context)
                m_use.emplace(*m_context);
        }
        const std::shared_ptr<ManagedObjectContext>& context() const { return m_context; }

    private:
        std::shared_ptr<ManagedObjectContext> m_context;
        std::optional<ManagedObjectContext::Use> m_use;
    };

} // namespace

Value ManagedObject::valueForKey(const std::string& key) const
{
    ObjectUse use(m_context);
    auto found = m_values.find(key);
    return found == m_values.end() ? Value() : found->second;
}

void ManagedObject::setValueForKey(Value value, const std::string& key)
{
    ObjectUse use(m_context);
    if (!m_entity || !m_entity->attribute(key))
        return;
    m_values[key] = std::move(value);
    // Set without comparing old and new, so writing an equal value still has the row updated at
    // the next save.
    m_isChanged = true;
}

std::optional<std::string> ManagedObject::stringForKey(const std::string& key) const
{
    Value value = valueForKey(key);
    // The text is copied out, as the pointer refers to a local value that ends with this call.
    return value.string() ? std::optional<std::string>(*value.string()) : std::nullopt;
}

void ManagedObject::setStringForKey(const std::optional<std::string>& text, const std::string& key)
{
    setValueForKey(text ? Value(*text) : Value(), key);
}

std::optional<Date> ManagedObject::dateForKey(const std::string& key) const
{
    Value value = valueForKey(key);
    return value.isDate() ? value.dateValue() : std::nullopt;
}

void ManagedObject::setDateForKey(const std::optional<Date>& date, const std::string& key)
{
    setValueForKey(date ? Value(*date) : Value(), key);
}

std::shared_ptr<ManagedObject> ManagedObject::toOneForKey(const std::string& key) const
{
    ObjectUse use(m_context);
    auto found = m_toOne.find(key);
    if (found == m_toOne.end())
        return nullptr;
    // A reference, so that what is found below is remembered in the mutable map even though the
    // method is const.
    ToOne& link = found->second;
    if (auto object = link.object.lock())
        return object;
    // A resolved link is not looked up again: if its object is gone, or the lookup found none, it
    // reads as nothing.
    if (link.isResolved || !link.primaryKey || !use.context() || !m_entity)
        return nullptr;
    auto* relationship = m_entity->relationship(key);
    if (!relationship)
        return nullptr;
    auto object = use.context()->objectForPrimaryKey(relationship->destination, link.primaryKey);
    link.object = object;
    link.isResolved = true;
    return object;
}

void ManagedObject::setToOneForKey(const std::shared_ptr<ManagedObject>& object, const std::string& key)
{
    ObjectUse use(m_context);
    auto* relationship = m_entity ? m_entity->relationship(key) : nullptr;
    if (!relationship || relationship->isToMany)
        return;
    // Objects of another entity are refused. A null object passes and clears the link.
    if (object && (!object->m_entity || object->m_entity->name != relationship->destination))
        return;
    // An unsaved object gives the key 0 here; the context takes the real key from the live object
    // when it saves.
    m_toOne[key] = { object, object ? object->m_primaryKey : 0, true };
    m_isChanged = true;
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObject::toManyForKey(const std::string& key) const
{
    ObjectUse use(m_context);
    auto* relationship = m_entity ? m_entity->relationship(key) : nullptr;
    if (!relationship || !relationship->isToMany || !use.context())
        return {};
    auto self = std::const_pointer_cast<ManagedObject>(sharedAs<ManagedObject>());
    // Every call is a fetch, which also takes in unsaved links. A fetch that fails reads as an
    // empty list.
    auto objects = use.context()->executeFetchRequest(
        { relationship->destination, Predicate::equalObject(relationship->inverse, self) });
    return objects.value_or(std::vector<std::shared_ptr<ManagedObject>>());
}

void ManagedObject::addToManyForKey(const std::shared_ptr<ManagedObject>& object, const std::string& key)
{
    auto* relationship = m_entity ? m_entity->relationship(key) : nullptr;
    if (!object || !relationship || !relationship->isToMany)
        return;
    // Only the added object is marked as changed, since the link is stored in its row.
    object->setToOneForKey(sharedAs<ManagedObject>(), relationship->inverse);
}

bool ManagedObject::toOneIs(const std::string& key, const ManagedObject* object) const
{
    auto found = m_toOne.find(key);
    if (found == m_toOne.end())
        return !object;
    const ToOne& link = found->second;
    if (auto linked = link.object.lock())
        return linked.get() == object;
    if (link.isResolved || !link.primaryKey)
        return !object;
    // Compares keys when the link has not been loaded. With a stored key of 7, an object whose key
    // is 7 matches; an unsaved object, with key 0, cannot, as links with key 0 have returned
    // above.
    return object && object->m_primaryKey == link.primaryKey;
}

} // namespace platform
