#pragma once

#include "platform/values/Value.h"

#include <functional>
#include <memory>
#include <optional>

// Turns a value of an external (JSON) representation into the value a record keeps, and back.
// Nothing from either direction means the value cannot be used.
class KZValueTransformer {
public:
    using Function = std::function<std::optional<platform::Value>(const platform::Value&)>;

    // Without a reverse function the transformer works one way only.
    explicit KZValueTransformer(Function forward, Function reverse = {});

    std::optional<platform::Value> transformedValue(const platform::Value&) const;
    bool allowsReverseTransformation() const { return static_cast<bool>(m_reverse); }
    // Nothing when the transformer works one way only.
    std::optional<platform::Value> reverseTransformedValue(const platform::Value&) const;

    // Whole seconds since 1970 (a number, or a text that begins with one) to a date, and back to
    // a number.
    static std::shared_ptr<const KZValueTransformer> unixTimeDateTransformer();
    // A closed set of words to the values they stand for ("severe" -> 3), and back; a word outside
    // the map gives `unknownValue`, which reads back as nothing.
    static std::shared_ptr<const KZValueTransformer> valueMappingTransformer(
        platform::Value::Dictionary map, platform::Value unknownValue = {});

private:
    Function m_forward;
    Function m_reverse;
};
