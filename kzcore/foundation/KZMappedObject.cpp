/*
 * Moves values between a record and a nested dictionary, following the record's list of mappings.
 * Reading takes two passes: the first looks up and transforms the values into a list, the second
 * stores that list through the record's setter and undoes it if one value is refused. Writing asks
 * the record for its values, reverses the transforms and builds the nested dictionaries as it
 * goes.
 */
#include "kzcore/foundation/KZMappedObject.h"

#include "platform/base/Format.h"

#include <utility>

namespace {

// Splits at each dot and gives at least one component: "current.temp" becomes "current" and
// "temp", and an empty path becomes one empty key. The pieces are views into the path, which must
// outlive them.
std::vector<std::string_view> pathComponents(std::string_view path)
{
    std::vector<std::string_view> components;
    size_t start = 0;
    while (true) {
        auto dot = path.find('.', start);
        components.push_back(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return components;
        start = dot + 1;
    }
}

// A null pointer means the path leads nowhere, either because a key is missing or because
// something on the way is not a dictionary. A JSON null at the end of the path is still a value,
// and that difference decides between clearing a property and leaving it alone.
const platform::Value* valueAtPath(const platform::Value& representation, std::string_view path)
{
    const platform::Value* current = &representation;
    for (auto component : pathComponents(path)) {
        if (!current->isDictionary())
            return nullptr;
        current = current->find(component);
        if (!current)
            return nullptr;
    }
    return current;
}

void setValueAtPath(
    platform::Value& dictionary, const std::vector<std::string_view>& components, size_t index, platform::Value value)
{
    auto key = std::string(components[index]);
    if (index + 1 == components.size()) {
        dictionary.set(key, std::move(value));
        return;
    }
    auto& existing = dictionary[key];
    // Starting from the dictionary already there keeps its other keys, so "text.headline" and
    // "text.body" end up side by side. Anything else at this key is replaced by a dictionary.
    platform::Value child = existing.isDictionary() ? existing : platform::Value::makeDictionary();
    setValueAtPath(child, components, index + 1, std::move(value));
    dictionary.set(key, std::move(child));
}

} // namespace

bool KZMappedObject::setValueForKey(const platform::Value&, const std::string&) { return false; }

platform::Value KZMappedObject::valueForKey(const std::string&) const { return {}; }

bool KZMappedObject::updateWithExternalRepresentation(const platform::Value& representation, std::string* error)
{
    if (!representation.isDictionary()) {
        if (error)
            *error = platform::format("%@ cannot be made from a representation that is not a dictionary", className());
        return false;
    }
    auto mappings = propertyMappings();
    std::vector<std::pair<std::string, platform::Value>> updates;
    for (auto& mapping : mappings) {
        auto* external = valueAtPath(representation, mapping.externalKeyPath);
        if (!external)
            continue;
        platform::Value value = *external;
        // A null skips the transformer and reaches the setter as null, which clears the property.
        if (!value.isNull() && mapping.transformer) {
            auto transformed = mapping.transformer->transformedValue(value);
            if (!transformed) {
                if (error)
                    *error = platform::format("%@: the value at %@ cannot be used for %@", className(),
                        mapping.externalKeyPath, mapping.propertyKey);
                // No setter has run yet, so there is nothing to undo.
                return false;
            }
            value = std::move(*transformed);
        }
        updates.emplace_back(mapping.propertyKey, std::move(value));
    }

    // Setters may still refuse a value; keep the old ones to put back, so a refused update changes nothing.
    std::vector<std::pair<std::string, platform::Value>> previous;
    for (auto& [key, value] : updates) {
        auto old = valueForKey(key);
        if (!setValueForKey(value, key)) {
            // Undoing in reverse order gives a property that was mapped twice its oldest value
            // last. The refused key is not in the list, so a setter that returns false must leave
            // its property as it was.
            for (auto it = previous.rbegin(); it != previous.rend(); ++it)
                setValueForKey(it->second, it->first);
            if (error)
                *error = platform::format("%@ refused the value for %@", className(), key);
            return false;
        }
        previous.emplace_back(key, std::move(old));
    }
    return true;
}

platform::Value KZMappedObject::externalRepresentation() const
{
    auto representation = platform::Value::makeDictionary();
    for (auto& mapping : propertyMappings()) {
        auto value = valueForKey(mapping.propertyKey);
        if (value.isNull())
            continue;
        if (mapping.transformer) {
            auto reversed = mapping.transformer->reverseTransformedValue(value);
            if (!reversed)
                continue;
            value = std::move(*reversed);
        }
        setValueAtPath(representation, pathComponents(mapping.externalKeyPath), 0, std::move(value));
    }
    return representation;
}
