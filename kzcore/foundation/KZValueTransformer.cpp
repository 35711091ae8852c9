/*
 * Wraps a forward and an optional reverse function behind one interface and supplies two
 * ready-made pairs, one for Unix times and one for fixed word lists. An empty optional marks a
 * value that cannot be used, which differs from a null value given as the result. The ready-made
 * functions hold what they need themselves, so their transformers are handed out as shared const
 * objects.
 */
#include "kzcore/foundation/KZValueTransformer.h"

#include "platform/intl/UnicodeText.h"
#include "platform/values/NumberText.h"

#include <cctype>
#include <cmath>

KZValueTransformer::KZValueTransformer(Function forward, Function reverse)
    : m_forward(std::move(forward))
    , m_reverse(std::move(reverse))
{
}

std::optional<platform::Value> KZValueTransformer::transformedValue(const platform::Value& value) const
{
    return m_forward ? m_forward(value) : std::optional<platform::Value>(value);
}

std::optional<platform::Value> KZValueTransformer::reverseTransformedValue(const platform::Value& value) const
{
    if (!m_reverse)
        return std::nullopt;
    return m_reverse(value);
}

std::shared_ptr<const KZValueTransformer> KZValueTransformer::unixTimeDateTransformer()
{
    // Built on the first call and shared by later ones; its functions capture nothing.
    static auto transformer = std::make_shared<const KZValueTransformer>(
        [](const platform::Value& value) -> std::optional<platform::Value> {
            if (auto* text = value.string()) {
                auto trimmed = platform::trimWhitespace(*text);
                // Steps over one sign and then insists on a digit, so "-5" is read, but "-" and
                // "abc" give nothing instead of the date at 0 seconds.
                size_t digit = (!trimmed.empty() && (trimmed[0] == '-' || trimmed[0] == '+')) ? 1 : 0;
                if (digit >= trimmed.size() || !std::isdigit(static_cast<unsigned char>(trimmed[digit])))
                    return std::nullopt;
                return platform::Value(platform::Date(static_cast<double>(platform::longLongValueOfText(trimmed))));
            }
            // Booleans are kept out so that true does not become one second after 1970.
            if (value.isNumber() && !value.isBoolean())
                return platform::Value(platform::Date(static_cast<double>(*value.int64Value())));
            return std::nullopt;
        },
        [](const platform::Value& value) -> std::optional<platform::Value> {
            auto date = value.dateValue();
            if (!date || !std::isfinite(date->timeIntervalSince1970()))
                return std::nullopt;
            return platform::Value(platform::int64OfReal(date->timeIntervalSince1970()));
        });
    return transformer;
}

std::shared_ptr<const KZValueTransformer> KZValueTransformer::valueMappingTransformer(
    platform::Value::Dictionary map, platform::Value unknownValue)
{
    // Both functions hold this one map, which keeps it alive after this call returns.
    auto shared = std::make_shared<const platform::Value::Dictionary>(std::move(map));
    return std::make_shared<const KZValueTransformer>(
        [shared, unknownValue](const platform::Value& value) -> std::optional<platform::Value> {
            if (auto* found = shared->find(value))
                return *found;
            // By default this is a null value inside a filled optional, so the caller sees a
            // result and not a failure.
            return unknownValue;
        },
        [shared](const platform::Value& value) -> std::optional<platform::Value> {
            // Searches entry by entry; when two words map to equal values, the first one met wins.
            for (auto& [key, mapped] : *shared) {
                if (mapped == value)
                    return key;
            }
            return std::nullopt;
        });
}
