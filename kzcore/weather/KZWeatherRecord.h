#pragma once

#include "kzcore/foundation/KZObject.h"
#include "kzcore/weather/KZRecordField.h"

#include <string>
#include <vector>

// The common part of the weather records: key-value access and the JSON mapping, both worked out
// from the record class's field table (`Record::fields()`, in declaration order).
//
// Every settable field is read from the JSON key of its own name unless the class's key map
// (`Record::externalKeyPathsByPropertyKey`, given the base map and answering the whole map) names
// another; a field's value transformer is the one the class answers for it by name
// (`Record::externalTransformerForKey`), else the one its kind needs (dates).
template <typename Record> class KZWeatherRecord : public KZObject {
public:
    // The base map: empty, so every field keeps its own name as its JSON key.
    static platform::Value::Dictionary externalKeyPathsByPropertyKey(platform::Value::Dictionary base) { return base; }
    static std::shared_ptr<const KZValueTransformer> externalTransformerForKey(const std::string&) { return nullptr; }

    std::vector<KZPropertyMapping> propertyMappings() const override { return mappings(); }

    bool setValueForKey(const platform::Value& value, const std::string& key) override
    {
        auto* field = fieldNamed(key);
        if (!field || !field->set)
            return false;
        return field->set(static_cast<Record&>(*this), value);
    }

    platform::Value valueForKey(const std::string& key) const override
    {
        auto* field = fieldNamed(key);
        return field ? field->get(static_cast<const Record&>(*this)) : platform::Value();
    }

protected:
    // Stores a forecast date unless it equals the stored one; answers whether it stored it. An absent
    // date equals nothing, not even another absent one.
    static bool storeForecastDate(std::optional<platform::Date>& stored, std::optional<platform::Date> date)
    {
        if (stored && date && *stored == *date)
            return false;
        stored = date;
        return true;
    }

private:
    static const KZRecordField<Record>* fieldNamed(const std::string& key)
    {
        for (auto& field : Record::fields()) {
            if (field.name == key)
                return &field;
        }
        return nullptr;
    }

    static const std::vector<KZPropertyMapping>& mappings()
    {
        static const std::vector<KZPropertyMapping> mappings = [] {
            auto keyMap = Record::externalKeyPathsByPropertyKey({});
            std::vector<KZPropertyMapping> list;
            for (auto& field : Record::fields()) {
                if (!field.set)
                    continue;
                auto* mapped = keyMap.find(field.name);
                auto* path = mapped ? mapped->string() : nullptr;
                auto transformer = Record::externalTransformerForKey(field.name);
                list.push_back(
                    { field.name, path ? *path : field.name, transformer ? transformer : field.transformer });
            }
            return list;
        }();
        return mappings;
    }
};
