/*
 * Turns JSON text into a list of entity descriptions and refuses lists a store could not be built
 * from. Checking has two stages: `parse` looks at the shape and the names of one text, and
 * `validate` also follows each relationship to its destination and inverse. `modelFromJSON` runs
 * both on a single text. `modelFromFile` stops after `parse`, because a file's relationships may
 * lead to entities of another file; `mergedModelFromBundle` gathers such models and
 * `modelByMergingModels` validates them as a whole. A failure gives back nothing and fills the
 * caller's error when there is one.
 */
#include "platform/store/ManagedObjectModel.h"

#include "platform/base/Format.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/values/JSON.h"

#include <set>

namespace platform {

namespace {

    // The result is false so that functions returning bool can write `return fail(...)`; those
    // returning an optional call it and then return nothing themselves. A null `error` is allowed.
    bool fail(StoreError* error, std::string description)
    {
        if (error)
            *error = { StoreError::InvalidModel, std::move(description) };
        return false;
    }

    // The match is exact: "Text" gives nothing, and so does the empty string `parse` passes when
    // no type is found, which makes it refuse the attribute.
    std::optional<AttributeType> attributeType(const std::string& name)
    {
        if (name == "text")
            return AttributeType::Text;
        if (name == "date")
            return AttributeType::Date;
        if (name == "number")
            return AttributeType::Number;
        if (name == "bytes")
            return AttributeType::Bytes;
        return std::nullopt;
    }

    // `parse` passes "nullify" when it finds no rule, so leaving the rule out is accepted while a
    // misspelt one is refused.
    std::optional<DeleteRule> deleteRule(const std::string& name)
    {
        if (name == "nullify")
            return DeleteRule::Nullify;
        if (name == "cascade")
            return DeleteRule::Cascade;
        if (name == "noAction")
            return DeleteRule::NoAction;
        return std::nullopt;
    }

} // namespace

// The pointer leads into `attributes`; it is valid only as long as this description lives and that
// vector is not changed.
const AttributeDescription* EntityDescription::attribute(std::string_view name) const
{
    for (auto& attribute : attributes) {
        if (attribute.name == name)
            return &attribute;
    }
    return nullptr;
}

const RelationshipDescription* EntityDescription::relationship(std::string_view name) const
{
    for (auto& relationship : relationships) {
        if (relationship.name == name)
            return &relationship;
    }
    return nullptr;
}

// The pointer leads into `m_entities` and must not outlive the model. Names are unique once
// `validateNames` has passed, so the first hit is the only one.
const EntityDescription* ManagedObjectModel::entity(std::string_view name) const
{
    for (auto& entity : m_entities) {
        if (entity.name == name)
            return &entity;
    }
    return nullptr;
}

std::optional<ManagedObjectModel> ManagedObjectModel::modelFromJSON(std::string_view text, StoreError* error)
{
    auto model = parse(text, error);
    if (!model || !model->validate(error))
        return std::nullopt;
    return model;
}

std::optional<ManagedObjectModel> ManagedObjectModel::parse(std::string_view text, StoreError* error)
{
    std::string parseError;
    auto document = JSON::parse(text, &parseError);
    // Well-formed JSON with another top level, such as `[]`, is refused too.
    if (!document || !document->isDictionary()) {
        fail(error, "The model is not a JSON object. " + parseError);
        return std::nullopt;
    }
    auto* entities = document->find("entities");
    if (!entities || !entities->isArray()) {
        fail(error, "The model has no list of entities.");
        return std::nullopt;
    }
    ManagedObjectModel model;
    for (auto& item : *entities->array()) {
        auto name = item.optionalString("name");
        if (!name) {
            fail(error, "An entity has no name.");
            return std::nullopt;
        }
        EntityDescription entity { *name, item.optionalString("class").value_or(*name), {}, {} };
        // A list that is not found counts as empty, so an entity with only a name is accepted.
        for (auto& attribute : item.optionalArray("attributes").value_or(Value::Array())) {
            auto attributeName = attribute.optionalString("name");
            auto type = attributeType(attribute.optionalString("type").value_or(""));
            if (!attributeName || !type) {
                fail(error, format("An attribute of %@ has no name or no known type.", *name));
                return std::nullopt;
            }
            entity.attributes.push_back({ *attributeName, *type });
        }
        for (auto& relationship : item.optionalArray("relationships").value_or(Value::Array())) {
            auto relationshipName = relationship.optionalString("name");
            auto destination = relationship.optionalString("destination");
            auto rule = deleteRule(relationship.optionalString("deleteRule").value_or("nullify"));
            if (!relationshipName || !destination || !rule) {
                fail(error, format("A relationship of %@ has no name, destination or known delete rule.", *name));
                return std::nullopt;
            }
            // With just a name "owner" and a destination "Person" this gives a to-one relationship
            // with the rule Nullify and an empty inverse, which `validate` takes to mean that
            // there is none.
            entity.relationships.push_back(
                { *relationshipName, *destination, relationship.optionalString("inverse").value_or(""),
                    relationship.optionalBool("toMany").value_or(false), *rule });
        }
        model.m_entities.push_back(std::move(entity));
    }
    // Checking names here reports a bad or repeated name for the file that holds it; a name
    // repeated across files shows only after merging.
    if (!validateNames(model.m_entities, error))
        return std::nullopt;
    return model;
}

std::optional<ManagedObjectModel> ManagedObjectModel::modelFromFile(
    const std::filesystem::path& path, StoreError* error)
{
    // The size is tested before the contents are loaded, so an oversized file is never read into
    // memory. A file of exactly the maximum is accepted. When no size can be had, the read below
    // decides.
    auto size = FileManager::defaultManager()->fileSizeAtPath(path);
    if (size && *size > kMaximumFileSize) {
        fail(error, format("The model file %@ is too large.", path.string()));
        return std::nullopt;
    }
    auto contents = FileManager::defaultManager()->contentsAtPath(path);
    if (!contents) {
        fail(error, format("The model file %@ cannot be read.", path.string()));
        return std::nullopt;
    }
    // The view borrows the bytes of `contents`, which has to live until `parse` returns. The
    // length is passed along, so the file needs no terminating zero.
    return parse(std::string_view(reinterpret_cast<const char*>(contents->data()), contents->size()), error);
}

std::optional<ManagedObjectModel> ManagedObjectModel::modelByMergingModels(
    const std::vector<ManagedObjectModel>& models, StoreError* error)
{
    ManagedObjectModel merged;
    // Every entity has to be in before `validate` runs, since a relationship in the first model
    // may lead to an entity in the last.
    for (auto& model : models)
        merged.m_entities.insert(merged.m_entities.end(), model.m_entities.begin(), model.m_entities.end());
    if (!merged.validate(error))
        return std::nullopt;
    return merged;
}

std::optional<ManagedObjectModel> ManagedObjectModel::mergedModelFromBundle(const Bundle& bundle, StoreError* error)
{
    std::vector<ManagedObjectModel> models;
    // One unusable file fails the whole bundle, and no partial model is returned. A bundle without
    // model files gives an empty model and no error.
    for (auto& path : bundle.pathsForResourcesOfType(kResourceType)) {
        auto model = modelFromFile(path, error);
        if (!model)
            return std::nullopt;
        models.push_back(std::move(*model));
    }
    return modelByMergingModels(models, error);
}

bool ManagedObjectModel::validate(StoreError* error) const
{
    // Names go first, because the lookups below rely on each entity name standing for one entity.
    if (!validateNames(m_entities, error))
        return false;
    for (auto& entity : m_entities) {
        for (auto& relationship : entity.relationships) {
            auto* destination = this->entity(relationship.destination);
            if (!destination)
                return fail(error, format("%@.%@ leads to no entity.", entity.name, relationship.name));
            auto* inverse = relationship.inverse.empty() ? nullptr : destination->relationship(relationship.inverse);
            // The two sides must name each other: if Item.parts leads to Part with the inverse
            // "item", then Part.item must lead to Item with the inverse "parts". A to-one
            // relationship may do without an inverse.
            if (!relationship.inverse.empty()
                && (!inverse || inverse->destination != entity.name || inverse->inverse != relationship.name))
                return fail(error, format("%@.%@ and its inverse do not meet.", entity.name, relationship.name));
            // A to-many has no column, so its objects can be found only through the to-one column
            // on the other side. Two to-many sides would leave neither with a column and are
            // refused.
            if (relationship.isToMany && (!inverse || inverse->isToMany))
                return fail(error, format("The to-many %@.%@ needs a to-one inverse.", entity.name, relationship.name));
        }
    }
    return true;
}

// These names become table and column names in the SQLite file. The prefix "Z_" is kept for the
// store's own table Z_MODEL and key column Z_PK.
bool ManagedObjectModel::validateNames(const std::vector<EntityDescription>& entities, StoreError* error)
{
    std::set<std::string> entityNames;
    for (auto& entity : entities) {
        if (!SQLiteDatabase::isPlainIdentifier(entity.name) || entity.name.starts_with("Z_"))
            return fail(error, format("\"%@\" cannot name an entity.", entity.name));
        if (!entityNames.insert(entity.name).second)
            return fail(error, format("The entity %@ is named twice.", entity.name));
        // Attributes and relationships of one entity share this set, so an attribute and a
        // relationship cannot both be called "owner". Each entity starts a new set, so two
        // entities may each have a "title".
        std::set<std::string> propertyNames;
        auto checkName = [&](const std::string& name) {
            if (!SQLiteDatabase::isPlainIdentifier(name) || name.starts_with("Z_"))
                return fail(error, format("\"%@\" cannot name a property of %@.", name, entity.name));
            if (!propertyNames.insert(name).second)
                return fail(error, format("%@ has two properties named %@.", entity.name, name));
            return true;
        };
        for (auto& attribute : entity.attributes) {
            if (!checkName(attribute.name))
                return false;
        }
        for (auto& relationship : entity.relationships) {
            if (!checkName(relationship.name))
                return false;
        }
    }
    return true;
}

} // namespace platform
