/*
 * Turns loosely typed JSON values into optional texts, numbers and flags, and walks the members of
 * a dictionary. An empty result means the value was unusable, which leaves the choice of a default
 * to the caller.
 */
#include "app/ads/NRVAdConfigValues.h"

#include "platform/intl/UnicodeText.h"

#include <cmath>
#include <cstdlib>

namespace NRVAdConfigValues {

std::optional<std::string> text(const platform::Value& value)
{
    if (auto* string = value.string())
        return *string;
    return std::nullopt;
}

std::optional<double> number(const platform::Value& value)
{
    if (value.isNumber())
        return value.doubleValue();
    auto* string = value.string();
    if (!string)
        return std::nullopt;
    auto trimmed = platform::trimWhitespaceAndNewlines(*string);
    if (trimmed.empty())
        return std::nullopt;
    char* end = nullptr;
    double parsed = std::strtod(trimmed.c_str(), &end);
    // The whole text has to be used up, so "30s" is refused, and so are "inf" and "1e999".
    if (end != trimmed.c_str() + trimmed.size() || !std::isfinite(parsed))
        return std::nullopt;
    return parsed;
}

std::optional<bool> boolean(const platform::Value& value)
{
    if (value.isNumber())
        return value.boolValue();
    auto* string = value.string();
    if (!string)
        return std::nullopt;
    auto trimmed = platform::trimWhitespaceAndNewlines(*string);
    // An empty text is a definite no, not a missing value.
    if (trimmed.empty())
        return false;
    char first = trimmed.front();
    // Only the first character counts: "12" is yes, "01" and "-1" are no.
    return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
}

void forEachMember(
    const platform::Value& dictionary, const std::function<void(const platform::Value&, const std::string& key)>& body)
{
    auto* members = dictionary.dictionary();
    if (!members)
        return;
    for (auto& [key, value] : *members) {
        if (auto* name = key.string())
            body(value, *name);
    }
}

} // namespace NRVAdConfigValues
