#pragma once

#include "kzcore/foundation/KZValueTransformer.h"
#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <memory>
#include <string>
#include <vector>

// One property of a record and where it lives in the record's external representation.
struct KZPropertyMapping {
    std::string propertyKey;
    // Keys joined by "." walk into nested dictionaries ("current.temp").
    std::string externalKeyPath;
    // Applied to every present, non-null value; none keeps the value as it comes.
    std::shared_ptr<const KZValueTransformer> transformer;
};

// The base of records filled from an external (JSON) representation. A record class lists its
// mappings and stores and answers its properties by key; the base reads and writes whole
// representations with them.
class KZMappedObject : public platform::Object {
    PLATFORM_OBJECT(KZMappedObject, platform::Object)
public:
    virtual std::vector<KZPropertyMapping> propertyMappings() const { return {}; }

    // Stores one property; false when the class has no such property or refuses the value. A null
    // value clears the property.
    virtual bool setValueForKey(const platform::Value&, const std::string& key); // setValue:forKey:
    // The property's value, or the null value for an unknown key.
    virtual platform::Value valueForKey(const std::string& key) const;

    // Sets every mapped property present in the representation; properties whose path is missing keep
    // their value. All or nothing: when one value cannot be transformed or is refused, no property
    // changes and `error` (when given) says which.
    bool updateWithExternalRepresentation(
        const platform::Value& representation, std::string* error = nullptr); // updateWithExternalRepresentation:error:
    // The mapped properties written back at their paths; properties that are null or cannot be
    // transformed back are left out.
    platform::Value externalRepresentation() const;

    // A new record of class T filled from the representation, or nothing (with `error`) when it
    // cannot be.
    template <typename T>
    static std::shared_ptr<T> modelOfClassFromExternalRepresentation(const platform::Value& representation,
        std::string* error = nullptr) // modelOfClass:fromExternalRepresentation:error:
    {
        auto model = std::make_shared<T>();
        if (!model->updateWithExternalRepresentation(representation, error))
            return nullptr;
        return model;
    }
};
