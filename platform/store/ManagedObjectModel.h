#pragma once

#include "platform/store/StoreError.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Bundle;

enum class AttributeType { Text, Date, Number, Bytes };

struct AttributeDescription {
    std::string name;
    AttributeType type { AttributeType::Text };
};

enum class DeleteRule { Nullify, Cascade, NoAction };

// A to-one relationship is a column of its entity's table; a to-many is the inverse of a to-one
// on its destination, so every to-many names that inverse.
struct RelationshipDescription {
    std::string name;
    std::string destination;
    std::string inverse;
    bool isToMany { false };
    DeleteRule deleteRule { DeleteRule::Nullify };
};

struct EntityDescription {
    std::string name;
    // The class its objects are made of, through the class registry (the entity's name unless
    // the model names another).
    std::string className;
    std::vector<AttributeDescription> attributes;
    std::vector<RelationshipDescription> relationships;

    const AttributeDescription* attribute(std::string_view name) const;
    const RelationshipDescription* relationship(std::string_view name) const;
};

// The entities of the store, read from model resources: JSON files of type "storemodel",
//   {"entities": [{"name": "Item", "class": "Item",
//                  "attributes": [{"name": "title", "type": "text"}],
//                  "relationships": [{"name": "parts", "destination": "Part", "toMany": true,
//                                     "inverse": "item", "deleteRule": "cascade"}]}]}
// with attribute types "text", "date", "number" and "bytes" and delete rules "nullify",
// "cascade" and "noAction".
class ManagedObjectModel {
public:
    static constexpr const char* kResourceType = "storemodel";
    static constexpr size_t kMaximumFileSize = 1024 * 1024;

    static std::optional<ManagedObjectModel> modelFromJSON(std::string_view, StoreError* = nullptr);
    static std::optional<ManagedObjectModel> modelFromFile(const std::filesystem::path&, StoreError* = nullptr);
    // One model of every entity in the given models; an entity named twice is refused.
    static std::optional<ManagedObjectModel> modelByMergingModels(
        const std::vector<ManagedObjectModel>&, StoreError* = nullptr); // modelByMergingModels:
    // Every model file at the top of the bundle, merged.
    static std::optional<ManagedObjectModel> mergedModelFromBundle(
        const Bundle&, StoreError* = nullptr); // mergedModelFromBundles:

    const std::vector<EntityDescription>& entities() const { return m_entities; }
    const EntityDescription* entity(std::string_view name) const;

private:
    // One file's entities, checked on their own (relationships may lead to other files).
    static std::optional<ManagedObjectModel> parse(std::string_view, StoreError*);
    static bool validateNames(const std::vector<EntityDescription>&, StoreError*);
    // Names are plain identifiers, relationships meet their inverses and destinations exist.
    bool validate(StoreError*) const;
    std::vector<EntityDescription> m_entities;
};

} // namespace platform
