/*
 * Converts loosely typed values into the field types of weather records, and lists of texts back
 * again. Each read has three outcomes: a converted value, a cleared field for null, or an empty
 * outer optional that makes the record's setter return false and leave the field alone. Numeric
 * fields share numberValue and integerValue, so they accept numbers written as text; decimals have
 * their own path to avoid going through double.
 */
#include "kzcore/weather/KZRecordField.h"

#include "platform/intl/UnicodeText.h"
#include "platform/values/NumberText.h"

#include <cmath>
#include <limits>

namespace KZFieldValues {

std::optional<double> numberValue(const platform::Value& value)
{
    // Booleans are not excluded here, unlike in the text and decimal readers.
    if (value.isNumber())
        return value.doubleValue();
    if (auto* text = value.string()) {
        auto number = platform::Decimal::fromString(platform::trimWhitespaceAndNewlines(*text));
        if (number)
            return number->doubleValue();
    }
    return std::nullopt;
}

platform::Value numberAsValue(double number)
{
    // Beyond 2^53 a double no longer holds every integer, so such numbers stay reals.
    constexpr double kLargestExactInteger = 9007199254740992.0;
    // 21.0 becomes the integer 21 while 21.5 stays a real. The size limit also keeps the cast to
    // int64_t within range.
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) <= kLargestExactInteger)
        return platform::Value(static_cast<int64_t>(number));
    return platform::Value(number);
}

std::optional<int64_t> integerValue(const platform::Value& value, double minimum, double maximum)
{
    auto number = numberValue(value);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // Truncation comes before the range check: with a minimum of 0, -0.7 becomes zero and passes,
    // while -1 is refused. The limits passed in must fit int64_t, or the cast below would be
    // undefined.
    auto truncated = std::trunc(*number);
    if (truncated < minimum || truncated > maximum)
        return std::nullopt;
    return static_cast<int64_t>(truncated);
}

} // namespace KZFieldValues

std::optional<std::optional<std::string>> KZFieldCoding<std::optional<std::string>>::read(const platform::Value& value)
{
    // An engaged outer optional around an empty inner one means "clear the field". Returning
    // std::nullopt here would mean "refused" instead.
    if (value.isNull())
        return std::optional<std::string>();
    if (auto* text = value.string())
        return std::optional<std::string>(*text);
    // A code the service sends as a number ("dma": 524) is still the same code.
    if (auto number = value.numberStringValue(); number && !value.isBoolean())
        return std::optional<std::string>(*number);
    return std::nullopt;
}

std::optional<std::optional<double>> KZFieldCoding<std::optional<double>>::read(const platform::Value& value)
{
    if (value.isNull())
        return std::optional<double>();
    if (auto number = KZFieldValues::numberValue(value))
        return std::optional<double>(*number);
    return std::nullopt;
}

std::optional<std::optional<platform::Decimal>> KZFieldCoding<std::optional<platform::Decimal>>::read(
    const platform::Value& value)
{
    if (value.isNull())
        return std::optional<platform::Decimal>();
    if (value.isNumber() && !value.isBoolean()) {
        if (auto decimal = value.decimalValue())
            return std::optional<platform::Decimal>(*decimal);
        // A number without a decimal form is refused at once, with no attempt to read it as text.
        return std::nullopt;
    }
    if (auto* text = value.string()) {
        if (auto decimal = platform::Decimal::fromString(platform::trimWhitespaceAndNewlines(*text)))
            return std::optional<platform::Decimal>(*decimal);
    }
    return std::nullopt;
}

std::optional<std::optional<platform::Date>> KZFieldCoding<std::optional<platform::Date>>::read(
    const platform::Value& value)
{
    if (value.isNull())
        return std::optional<platform::Date>();
    // Seconds since 1970 are the business of the transformer that externalTransformer names, not
    // of this reader.
    if (auto date = value.dateValue())
        return std::optional<platform::Date>(*date);
    return std::nullopt;
}

std::optional<std::vector<std::string>> KZFieldCoding<std::vector<std::string>>::read(const platform::Value& value)
{
    if (value.isNull())
        return std::vector<std::string>();
    auto* array = value.array();
    if (!array)
        return std::nullopt;
    std::vector<std::string> list;
    list.reserve(array->size());
    for (auto& element : *array) {
        auto* text = element.string();
        // One element that is not text refuses the whole list, so ["a", 5] leaves the field as it
        // was, although a single text field would accept 5.
        if (!text)
            return std::nullopt;
        list.push_back(*text);
    }
    return list;
}

platform::Value KZFieldCoding<std::vector<std::string>>::write(const std::vector<std::string>& field)
{
    // An empty list is written as an empty array, not as null.
    auto array = platform::Value::makeArray();
    for (auto& text : field)
        array.append(text);
    return array;
}

std::optional<bool> KZFieldCoding<bool>::read(const platform::Value& value)
{
    if (value.isNull())
        return false;
    if (value.isNumber())
        return value.boolValue();
    if (auto* text = value.string())
        return platform::boolValueOfText(*text);
    return std::nullopt;
}

std::optional<uint32_t> KZFieldCoding<uint32_t>::read(const platform::Value& value)
{
    if (value.isNull())
        return 0u;
    // 3.9 is stored as 3; -1 and 4294967296 are refused rather than wrapped.
    auto integer = KZFieldValues::integerValue(value, 0, std::numeric_limits<uint32_t>::max());
    if (!integer)
        return std::nullopt;
    return static_cast<uint32_t>(*integer);
}

std::optional<int32_t> KZFieldCoding<int32_t>::read(const platform::Value& value)
{
    if (value.isNull())
        return 0;
    // Truncation goes toward zero on both sides, so -2.9 becomes -2.
    auto integer
        = KZFieldValues::integerValue(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (!integer)
        return std::nullopt;
    return static_cast<int32_t>(*integer);
}

std::optional<double> KZFieldCoding<double>::read(const platform::Value& value)
{
    // Null and a real zero look the same afterwards; a field that must tell them apart needs
    // std::optional<double>.
    if (value.isNull())
        return 0.0;
    return KZFieldValues::numberValue(value);
}
