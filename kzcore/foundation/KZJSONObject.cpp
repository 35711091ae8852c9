/*
 * Reads typed values out of parsed JSON and lets callers carry on when an entry is missing or has
 * the wrong type. Lookups go through entryNamed, and each reader then converts what it finds or
 * falls back to an empty container, a default or nothing. Passing no JSON or a null dictionary is
 * a caller's mistake and fails an assertion in the readers that check for it.
 */
#include "kzcore/foundation/KZJSONObject.h"

#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/NumberText.h"

#include <array>

namespace {

// A value that is not a dictionary is treated as one without the entry. The result points into the
// dictionary and must not outlive it.
const platform::Value* entryNamed(const platform::Value& dictionary, std::string_view name)
{
    return dictionary.isDictionary() ? dictionary.find(name) : nullptr;
}

// A missing entry gives an empty container, so callers can loop over it without a check. An entry
// of another type is logged and gives nothing, which keeps the two cases apart.
std::optional<platform::Value> containerUsingKey(
    const platform::Value& json, std::string_view key, platform::Value::Type type, const char* complaint)
{
    auto* entry = entryNamed(json, key);
    if (!entry)
        return type == platform::Value::Type::Array ? platform::Value::makeArray() : platform::Value::makeDictionary();
    if (entry->type() == type)
        return *entry;
    platform::logFormat(complaint, key);
    return std::nullopt;
}

} // namespace

std::optional<platform::Value> KZJSONObject::ensureObjectIsDictionary(const std::optional<platform::Value>& json) const
{
    PLATFORM_ASSERT(json.has_value(), "JSON cannot be nil");
    if (json->isDictionary())
        return json;
    platform::log("Object must be an NSDictionary");
    return std::nullopt;
}

std::optional<platform::Value> KZJSONObject::arrayFromJSONUsingKey(
    const platform::Value& json, std::string_view key) const
{
    return containerUsingKey(json, key, platform::Value::Type::Array, "Expected %@ to be an array");
}

std::optional<platform::Value> KZJSONObject::dictionaryFromJSONUsingKey(
    const platform::Value& json, std::string_view key) const
{
    return containerUsingKey(json, key, platform::Value::Type::Dictionary, "Expected %@ to be a dictionary");
}

std::optional<std::string> KZJSONObject::stringNamedFromDictionary(
    std::string_view name, const platform::Value& dictionary) const
{
    return stringNamedFromDictionaryDefaultValue(name, dictionary, std::nullopt);
}

// Text is trimmed, so " a " gives "a", and a number is returned as its text. Other types give the
// default.
std::optional<std::string> KZJSONObject::stringNamedFromDictionaryDefaultValue(
    std::string_view name, const platform::Value& dictionary, std::optional<std::string> defaultValue) const
{
    PLATFORM_ASSERT(!dictionary.isNull(), "Dictionary cannot be nil");
    auto* entry = entryNamed(dictionary, name);
    if (!entry)
        return defaultValue;
    if (auto* text = entry->string()) {
        // A blank entry says "no value" on purpose, so it wins over the caller's default.
        auto trimmed = platform::trimWhitespaceAndNewlines(*text);
        if (trimmed.empty())
            return std::nullopt;
        return trimmed;
    }
    if (auto number = entry->numberStringValue())
        return number;
    return defaultValue;
}

// A value outside the range is replaced by the default, not moved to the nearest limit: with 0 to
// 47 and default 3, the text "48" gives 3. The default itself is returned as it is, even if it
// lies outside the range.
int32_t KZJSONObject::integerNamedFromDictionaryMinimumMaximumDefaultValue(std::string_view name,
    const platform::Value& dictionary, int32_t minimum, int32_t maximum, int32_t defaultValue) const
{
    PLATFORM_ASSERT(!dictionary.isNull(), "Dictionary cannot be nil");
    auto* entry = entryNamed(dictionary, name);
    if (!entry)
        return defaultValue;
    int32_t result = defaultValue;
    if (auto* text = entry->string())
        result = platform::intValueOfText(*text);
    else if (auto number = entry->int32Value())
        result = *number;
    if (result < minimum) {
        platform::logFormat("Value %i does not meet minimum %i; using default %i", result, minimum, defaultValue);
        return defaultValue;
    }
    if (result > maximum) {
        platform::logFormat("Value %i greater than maximum %i; using default %i", result, maximum, defaultValue);
        return defaultValue;
    }
    return result;
}

// Text is compared without regard to case, and a word outside the list means false, not the
// default: "maybe" gives false even if the default is true. The default is left for missing
// entries and for values with no boolean form.
bool KZJSONObject::booleanNamedFromDictionaryDefaultValue(
    std::string_view name, const platform::Value& dictionary, bool defaultValue) const
{
    PLATFORM_ASSERT(!dictionary.isNull(), "Dictionary cannot be nil");
    auto* entry = entryNamed(dictionary, name);
    if (!entry)
        return defaultValue;
    if (auto* text = entry->string()) {
        static constexpr std::array<std::string_view, 5> trueWords { "true", "yes", "on", "enabled", "1" };
        auto lowered = platform::lowercaseString(*text);
        for (auto word : trueWords) {
            if (lowered == word)
                return true;
        }
        return false;
    }
    if (auto flag = entry->boolValue())
        return *flag;
    return defaultValue;
}

std::optional<platform::URL> KZJSONObject::urlNamedFromDictionary(
    std::string_view name, const platform::Value& dictionary) const
{
    // Goes through the string reader, so a blank entry counts as no address and surrounding spaces
    // are gone before the URL is made.
    auto text = stringNamedFromDictionary(name, dictionary);
    if (!text)
        return std::nullopt;
    return platform::URL::create(*text);
}
