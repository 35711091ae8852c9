#pragma once

#include "platform/base/Object.h"
#include "platform/net/URL.h"
#include "platform/values/Value.h"

#include <optional>
#include <string>
#include <string_view>

// The base of every object filled from one of our JSON documents. The readers take a value of the
// expected type out of a parsed dictionary, tolerate the loose typing of hand-written documents
// (numbers as strings, booleans as words), fall back to the caller's default and log what they
// reject. None of them reads or changes the object.
//
// A dictionary argument that is the null value stands for no dictionary at all. Where a reader
// refuses no dictionary it fails an assertion; where it does not, a missing dictionary reads as a
// missing key.
class KZJSONObject : public platform::Object {
    PLATFORM_OBJECT(KZJSONObject, platform::Object)
public:
    // The value when it is a dictionary, else nothing. No value at all fails an assertion; the JSON
    // null object is a value that is not a dictionary.
    std::optional<platform::Value> ensureObjectIsDictionary(const std::optional<platform::Value>& json) const;

    // The array under the key; an empty array for a missing key; nothing when the value is of
    // another kind, so callers can tell an absent entry from a malformed one.
    std::optional<platform::Value> arrayFromJSONUsingKey(
        const platform::Value& json, std::string_view key) const; // arrayFromJSON:usingKey:
    // The same for a dictionary.
    std::optional<platform::Value> dictionaryFromJSONUsingKey(
        const platform::Value& json, std::string_view key) const; // dictionaryFromJSON:usingKey:

    std::optional<std::string> stringNamedFromDictionary(
        std::string_view name, const platform::Value& dictionary) const; // stringNamed:fromDictionary:
    // A string trimmed of white space and line breaks (nothing when that leaves it empty, whatever the
    // default), a number's text, or the default.
    std::optional<std::string> stringNamedFromDictionaryDefaultValue(std::string_view name,
        const platform::Value& dictionary,
        std::optional<std::string> defaultValue) const; // stringNamed:fromDictionary:defaultValue:
    // The integer value of a string or number, clamped to 32 bits; the default for a missing entry,
    // an entry of another kind, or a value outside the inclusive bounds.
    int32_t integerNamedFromDictionaryMinimumMaximumDefaultValue(std::string_view name,
        const platform::Value& dictionary, int32_t minimum, int32_t maximum,
        int32_t defaultValue) const; // integerNamed:fromDictionary:minimum:maximum:defaultValue:
    // A string is true only for "true", "yes", "on", "enabled" or "1" in any case; a number is true
    // when it is not zero; anything else gives the default.
    bool booleanNamedFromDictionaryDefaultValue(std::string_view name, const platform::Value& dictionary,
        bool defaultValue) const; // booleanNamed:fromDictionary:defaultValue:
    std::optional<platform::URL> urlNamedFromDictionary(
        std::string_view name, const platform::Value& dictionary) const; // urlNamed:fromDictionary:
};
