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

    // Hands the common literals of a document ("1765000000", "-3.5", "1013.10") to `add` as
    // numberFromLiteral reads them, without its general conversions; false for any other literal.
    // With at most 18 digits and no exponent, an integer fits and no number is out of range. With at
    // most 15 significant digits and 22 after the point, both the digits and the power of ten are
    // exact doubles, so their quotient is the correctly rounded double of the literal.
    bool addPlainNumber(std::string_view literal, const auto& add)
    {
        constexpr size_t kMaximumDigits = 18;
        constexpr uint64_t kMaximumExactDigits = 1000000000000000; // 15 significant digits
        static constexpr double powersOfTen[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
            1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
        if (literal.empty())
            return false;
        const char* character = literal.data();
        const char* end = character + literal.size();
        bool isNegative = *character == '-';
        if (isNegative)
            ++character;
        uint64_t digits = 0;
        size_t digitCount = 0;
        size_t fractionLength = 0;
        bool hasFraction = false;
        for (; character != end; ++character) {
            char c = *character;
            if (c >= '0' && c <= '9') {
                if (++digitCount > kMaximumDigits)
                    return false;
                digits = digits * 10 + static_cast<uint64_t>(c - '0');
                fractionLength += hasFraction;
            } else if (c == '.' && !hasFraction)
                hasFraction = true;
            else
                return false;
        }
        if (!digitCount)
            return false;
        if (!hasFraction) {
            auto integer = static_cast<int64_t>(digits);
            return add(isNegative ? -integer : integer);
        }
        if (!fractionLength)
            return false;
        if (literal.back() == '0') {
            auto decimal = Decimal::fromString(literal);
            return decimal && add(std::move(*decimal));
        }
        if (digits >= kMaximumExactDigits || fractionLength >= std::size(powersOfTen))
            return false;
        double real = static_cast<double>(digits) / powersOfTen[fractionLength];
        return add(isNegative ? -real : real);
    }

    // The kind a number literal reads as. The choice depends on the number, not on how it is laid
    // out, so a value written back and read again keeps its kind:
    // - an integral number that fits in 64 bits is an integer ("42", "1E3");
    // - a number with trailing zeros after the point keeps them as a decimal ("1.10", "2.0");
    // - a plain integer literal beyond 64 bits keeps its digits as a decimal;
    // - otherwise a real when the literal is exactly the double's written form, else a decimal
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
        // Compared with the text the writer gives the double, so that what is written reads back
        // as the same kind (the platform's shortest text of a large integral double spells out its
        // exact digits, which the writer does not).
        if (isReal && Decimal::fromString(numberTextOfReal(real)) == *decimal)
            return Value(real);
        return Value(std::move(*decimal));
    }

    // Builds values as the reader reports them, each element made in place in the storage that its
    // array or dictionary keeps. Every open container has a frame per depth; a frame remembers the
    // size of the last container closed at its depth, because siblings (the hours of a forecast)
    // mostly have the same size, so the storage is reserved once and handed over without moving.
    class ValueBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ValueBuilder> {
    public:
        explicit ValueBuilder(bool checksEachText)
            : m_checksEachText(checksEachText)
        {
        }

        bool Null() { return add(); }
        bool Bool(bool value) { return add(value); }
        bool RawNumber(const char* text, rapidjson::SizeType length, bool)
        {
            std::string_view literal(text, length);
            if (addPlainNumber(literal, [this](auto&& value) { return add(std::forward<decltype(value)>(value)); }))
                return true;
            auto number = numberFromLiteral(literal);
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
            return add(std::string_view(text, length));
        }
        // The key stays in the document being read in place until its value comes.
        bool Key(const char* text, rapidjson::SizeType length, bool)
        {
            if (!checkUTF8(text, length))
                return false;
            m_frames[m_depth - 1].key = std::string_view(text, length);
            return true;
        }
        bool StartObject() { return push(true); }
        bool EndObject(rapidjson::SizeType)
        {
            auto& frame = m_frames[m_depth - 1];
            frame.expectedEntries = frame.entries.size();
            Value::Dictionary dictionary(takeExact(frame.entries));
            --m_depth;
            return add(std::move(dictionary));
        }
        bool StartArray() { return push(false); }
        bool EndArray(rapidjson::SizeType)
        {
            auto& frame = m_frames[m_depth - 1];
            frame.expectedElements = frame.elements.size();
            Value::Array array = takeExact(frame.elements);
            --m_depth;
            return add(std::move(array));
        }

        Value takeResult() { return std::move(m_result); }
        const std::string& failure() const { return m_failure; }

    private:
        struct Frame {
            bool isObject { false };
            std::vector<Value> elements;
            std::vector<Value::Dictionary::Entry> entries;
            std::string_view key;
            size_t expectedElements { 0 };
            size_t expectedEntries { 0 };
        };

        // A container keeps no more room than its elements need, as if it had been made at its size.
        template <typename Element> static std::vector<Element> takeExact(std::vector<Element>& storage)
        {
            std::vector<Element> taken = std::move(storage);
            storage = {};
            if (taken.capacity() != taken.size())
                taken.shrink_to_fit();
            return taken;
        }

        bool checkUTF8(const char* text, rapidjson::SizeType length)
        {
            if (!m_checksEachText || isValidUTF8(std::string_view(text, length)))
                return true;
            m_failure = "text is not valid UTF-8";
            return false;
        }

        template <typename... Arguments> bool add(Arguments&&... arguments)
        {
            if (!m_depth) {
                m_result = Value(std::forward<Arguments>(arguments)...);
                return true;
            }
            auto& frame = m_frames[m_depth - 1];
            if (frame.isObject) {
                frame.entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(frame.key),
                    std::forward_as_tuple(std::forward<Arguments>(arguments)...));
            } else
                frame.elements.emplace_back(std::forward<Arguments>(arguments)...);
            return true;
        }

        bool push(bool isObject)
        {
            if (m_depth >= JSON::kMaximumDepth) {
                m_failure = format("nesting deeper than %lu levels", static_cast<unsigned long>(JSON::kMaximumDepth));
                return false;
            }
            if (m_frames.size() == m_depth)
                m_frames.emplace_back();
            auto& frame = m_frames[m_depth++];
            frame.isObject = isObject;
            if (isObject)
                frame.entries.reserve(frame.expectedEntries);
            else
                frame.elements.reserve(frame.expectedElements);
            return true;
        }

        std::vector<Frame> m_frames;
        size_t m_depth { 0 };
        Value m_result;
        std::string m_failure;
        bool m_checksEachText;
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
    // The text of a document that is valid UTF-8 as a whole is valid as read, since a string starts
    // and ends at a quote, which is never part of a longer sequence; only an escape can then make it
    // ill-formed ("\udc00"). So texts are checked one by one only when the document has an escape
    // of a code point or is not valid UTF-8, where the check also tells which text is at fault.
    ValueBuilder builder(text.find("\\u") != std::string_view::npos || !isValidUTF8(text));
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
