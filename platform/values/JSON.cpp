#include "platform/values/JSON.h"

#include "platform/base/Format.h"
#include "platform/values/NumberText.h"
#include "platform/values/UTF8.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace platform {

namespace {

    // A number literal as a value: an exact integer when it is one and fits, a real when the double
    // prints back as the same literal, otherwise a decimal that keeps the digits.
    // The kind a number literal reads as. The choice depends on the number, not on how it is laid
    // out, so a value written back and read again keeps its kind:
    // - an integral number that fits in 64 bits is an integer ("42", "1E3");
    // - a number with trailing zeros after the point keeps them as a decimal ("1.10", "2.0");
    // - a plain integer literal beyond 64 bits keeps its digits as a decimal;
    // - otherwise a real when the double is exactly the literal's shortest form, else a decimal
    //   ("0.1" is a real, "0.1000000000000000055511151231257827" a decimal).
    std::optional<Value> numberFromLiteral(std::string_view literal)
    {
        const char* end = literal.data() + literal.size();
        bool hasFraction = false;
        bool hasExponent = false;
        size_t significant = 0;
        for (char c : literal) {
            if (c == '.')
                hasFraction = true;
            else if (c == 'e' || c == 'E')
                hasExponent = true;
            else if (c >= '0' && c <= '9' && !hasExponent && (significant || c != '0'))
                ++significant;
        }
        if (!hasFraction && !hasExponent) {
            int64_t integer = 0;
            auto result = std::from_chars(literal.data(), end, integer);
            if (result.ec == std::errc() && result.ptr == end)
                return Value(integer);
            if (auto decimal = Decimal::fromString(literal))
                return Value(std::move(*decimal));
            return std::nullopt;
        }
        double real = 0;
        auto result = std::from_chars(literal.data(), end, real);
        bool isReal = result.ec == std::errc() && result.ptr == end && std::isfinite(real);
        if (isReal && std::fpclassify(real) == FP_NORMAL && !hasExponent && literal.back() != '0') {
            // Up to 15 significant digits always come back unchanged from a normal double (not from a
            // subnormal one, which holds fewer digits).
            if (significant <= 15)
                return Value(real);
        }
        auto decimal = Decimal::fromString(literal);
        // Beyond the range of a double the reader refuses the number in its written-out form, so
        // it is refused in every form.
        if (!decimal || std::isinf(decimal->doubleValue()))
            return std::nullopt;
        if (decimal->isIntegral() && decimal->isExactInt64())
            return Value(decimal->int64Value());
        if (decimal->hasTrailingZerosInFraction())
            return Value(std::move(*decimal));
        if (isReal && Decimal::fromDouble(real) == *decimal)
            return Value(real);
        return Value(std::move(*decimal));
    }

    // Builds values on one flat stack, as the reader reports them: a container's elements (and an
    // object's keys and values, alternately) sit on the stack until its end, then become one array
    // or dictionary. The stack keeps its room for the whole document.
    class ValueBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ValueBuilder> {
    public:
        bool Null() { return add(Value()); }
        bool Bool(bool value) { return add(Value(value)); }
        bool RawNumber(const char* text, rapidjson::SizeType length, bool)
        {
            auto number = numberFromLiteral(std::string_view(text, length));
            if (!number) {
                m_failure = format("number out of range: %s", std::string(text, length));
                return false;
            }
            return add(std::move(*number));
        }
        // Text is checked here rather than by the reader, because the reader lets a lone "\udc00"
        // escape through as an ill-formed sequence.
        bool String(const char* text, rapidjson::SizeType length, bool)
        {
            if (!checkUTF8(text, length))
                return false;
            return add(Value(std::string(text, length)));
        }
        bool Key(const char* text, rapidjson::SizeType length, bool copy) { return String(text, length, copy); }
        bool StartObject() { return push(); }
        bool EndObject(rapidjson::SizeType count)
        {
            size_t start = m_stack.size() - 2 * static_cast<size_t>(count);
            Value::Dictionary dictionary;
            dictionary.reserve(count);
            for (size_t i = start; i < m_stack.size(); i += 2)
                dictionary.set(std::move(m_stack[i]), std::move(m_stack[i + 1]));
            m_stack.resize(start);
            --m_depth;
            return add(Value(std::move(dictionary)));
        }
        bool StartArray() { return push(); }
        bool EndArray(rapidjson::SizeType count)
        {
            size_t start = m_stack.size() - static_cast<size_t>(count);
            Value::Array array(std::make_move_iterator(m_stack.begin() + static_cast<std::ptrdiff_t>(start)),
                std::make_move_iterator(m_stack.end()));
            m_stack.resize(start);
            --m_depth;
            return add(Value(std::move(array)));
        }

        Value takeResult() { return m_stack.empty() ? Value() : std::move(m_stack.back()); }
        const std::string& failure() const { return m_failure; }

    private:
        bool checkUTF8(const char* text, rapidjson::SizeType length)
        {
            if (isValidUTF8(std::string_view(text, length)))
                return true;
            m_failure = "text is not valid UTF-8";
            return false;
        }

        bool add(Value value)
        {
            m_stack.push_back(std::move(value));
            return true;
        }

        bool push()
        {
            if (m_depth >= JSON::kMaximumDepth) {
                m_failure = format("nesting deeper than %lu levels", static_cast<unsigned long>(JSON::kMaximumDepth));
                return false;
            }
            ++m_depth;
            return true;
        }

        std::vector<Value> m_stack;
        size_t m_depth { 0 };
        std::string m_failure;
    };

    template <typename Writer> bool writeValue(Writer& writer, const Value& value, std::string& failure, size_t depth)
    {
        if (depth > JSON::kMaximumDepth) {
            failure = "nesting too deep to write";
            return false;
        }
        switch (value.type()) {
        case Value::Type::Null:
            return writer.Null();
        case Value::Type::Boolean:
            return writer.Bool(*value.boolValue());
        case Value::Type::Integer:
            return writer.Int64(*value.int64Value());
        case Value::Type::Real: {
            double real = *value.doubleValue();
            if (!std::isfinite(real)) {
                failure = "a number that is not finite cannot be written as JSON";
                return false;
            }
            auto text = numberTextOfReal(real);
            return writer.RawValue(text.data(), text.size(), rapidjson::kNumberType);
        }
        case Value::Type::Decimal: {
            auto text = *value.numberStringValue();
            return writer.RawValue(text.data(), text.size(), rapidjson::kNumberType);
        }
        case Value::Type::String:
            if (!isValidUTF8(*value.string())) {
                failure = "text that is not UTF-8 cannot be written as JSON";
                return false;
            }
            return writer.String(value.string()->data(), static_cast<rapidjson::SizeType>(value.string()->size()));
        case Value::Type::Data:
        case Value::Type::Date:
            failure = value.isData() ? "data cannot be written as JSON" : "a date cannot be written as JSON";
            return false;
        case Value::Type::Array:
            writer.StartArray();
            for (auto& element : *value.array()) {
                if (!writeValue(writer, element, failure, depth + 1))
                    return false;
            }
            return writer.EndArray();
        case Value::Type::Dictionary:
            writer.StartObject();
            for (auto& [key, element] : *value.dictionary()) {
                auto* text = key.string();
                if (!text) {
                    failure = "a JSON object key must be text";
                    return false;
                }
                if (!isValidUTF8(*text)) {
                    failure = "text that is not UTF-8 cannot be written as JSON";
                    return false;
                }
                writer.Key(text->data(), static_cast<rapidjson::SizeType>(text->size()));
                if (!writeValue(writer, element, failure, depth + 1))
                    return false;
            }
            return writer.EndObject();
        }
        return false;
    }

} // namespace

std::optional<Value> JSON::parse(std::string_view text, std::string* errorDescription)
{
    constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
    if (text.size() > std::numeric_limits<rapidjson::SizeType>::max()) {
        if (errorDescription)
            *errorDescription = "document too large";
        return std::nullopt;
    }
    // Read in place from a private copy: the reader then hands out strings without gathering them
    // on its own stack first. The copy ends at a NUL, so a NUL inside the text is refused here.
    if (auto at = text.find('\0'); at != std::string_view::npos) {
        if (errorDescription)
            *errorDescription = format("invalid JSON at offset %lu: NUL character", static_cast<unsigned long>(at));
        return std::nullopt;
    }
    std::string buffer(text);
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(buffer.data());
    ValueBuilder builder;
    auto result = reader.Parse<flags | rapidjson::kParseInsituFlag>(stream, builder);
    if (result.IsError()) {
        if (errorDescription) {
            std::string reason
                = builder.failure().empty() ? rapidjson::GetParseError_En(result.Code()) : builder.failure();
            *errorDescription
                = format("invalid JSON at offset %lu: %s", static_cast<unsigned long>(result.Offset()), reason);
        }
        return std::nullopt;
    }
    return builder.takeResult();
}

std::optional<std::string> JSON::write(const Value& value, Style style, std::string* errorDescription)
{
    rapidjson::StringBuffer buffer;
    std::string failure;
    bool written;
    if (style == Style::Pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent(' ', 2);
        written = writeValue(writer, value, failure, 0);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        written = writeValue(writer, value, failure, 0);
    }
    if (!written) {
        if (errorDescription)
            *errorDescription = failure.empty() ? "the value cannot be written as JSON" : failure;
        return std::nullopt;
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace platform
