#include "platform/values/JSON.h"

#include "platform/base/Format.h"
#include "platform/values/NumberText.h"
#include "platform/values/UTF8.h"
#include "platform/values/ValueStorage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace platform {

namespace {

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

    // A number literal as the reader scanned it: the digits of a plain literal (at most 18, no
    // exponent) are gathered on the way, so the common numbers need no second look.
    struct NumberLiteral {
        std::string_view text;
        bool isNegative { false };
        bool hasFraction { false };
        bool hasExponent { false };
        uint64_t digits { 0 };
        size_t digitCount { 0 };
        size_t fractionLength { 0 };
    };

    // Hands the common literals of a document ("1765000000", "-3.5", "1013.10") to `add` as
    // numberFromLiteral reads them, without its general conversions; false for any other literal. With at most 18 digits
    // and no exponent, an integer fits and no number is out of range. With at most 15 significant
    // digits and 22 after the point, both the digits and the power of ten are exact doubles, so
    // their quotient is the correctly rounded double of the literal.
    bool addPlainNumber(const NumberLiteral& literal, const auto& add)
    {
        constexpr size_t kMaximumDigits = 18;
        constexpr uint64_t kMaximumExactDigits = 1000000000000000; // 15 significant digits
        static constexpr double powersOfTen[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
            1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
        if (literal.hasExponent || literal.digitCount > kMaximumDigits)
            return false;
        if (!literal.hasFraction) {
            auto integer = static_cast<int64_t>(literal.digits);
            add(literal.isNegative ? -integer : integer);
            return true;
        }
        if (literal.text.back() == '0') {
            auto decimal = Decimal::fromString(literal.text);
            if (!decimal)
                return false;
            add(std::move(*decimal));
            return true;
        }
        if (literal.digits >= kMaximumExactDigits || literal.fractionLength >= std::size(powersOfTen))
            return false;
        double real = static_cast<double>(literal.digits) / powersOfTen[literal.fractionLength];
        add(literal.isNegative ? -real : real);
        return true;
    }

    // What a byte means inside a string: most bytes are taken as they are.
    enum class TextByte : uint8_t { Plain, Quote, Escape, Control, NonASCII };
    constexpr std::array<TextByte, 256> textByteKinds = [] {
        std::array<TextByte, 256> kinds {};
        for (size_t byte = 0; byte < 0x20; ++byte)
            kinds[byte] = TextByte::Control;
        kinds['"'] = TextByte::Quote;
        kinds['\\'] = TextByte::Escape;
        for (size_t byte = 0x80; byte < 0x100; ++byte)
            kinds[byte] = TextByte::NonASCII;
        return kinds;
    }();

    // Whether one of the eight bytes at `bytes` may end a plain run of text: a quote, a backslash,
    // a control character or a byte past ASCII (never a miss; rarely a plain byte, which the byte
    // loop then takes).
    inline bool endsPlainRun(const char* bytes)
    {
        constexpr uint64_t ones = 0x0101010101010101ULL;
        constexpr uint64_t highBits = 0x8080808080808080ULL;
        uint64_t word;
        std::memcpy(&word, bytes, sizeof(word));
        uint64_t quotes = word ^ (ones * '"');
        uint64_t backslashes = word ^ (ones * '\\');
        uint64_t marks = ((quotes - ones) & ~quotes) | ((backslashes - ones) & ~backslashes)
            | ((word - ones * 0x20) & ~word) | word;
        return marks & highBits;
    }

    // Reads a document (RFC 8259) straight from the caller's bytes into values, in one pass and
    // without recursion, so hostile nesting cannot exhaust the stack. Texts without escapes are
    // taken from the bytes as they stand; text is checked for UTF-8 only where a string holds a
    // byte past ASCII.
    //
    // Each element is made in place in the storage its array or dictionary keeps. Every open
    // container has a frame per depth; a frame remembers the size of the last container closed at
    // its depth, because siblings (the hours of a forecast) mostly have the same size, so the
    // storage is reserved once and handed over without moving.
    class DocumentReader {
    public:
        explicit DocumentReader(std::string_view text)
            : m_begin(text.data())
            , m_position(text.data())
            , m_end(text.data() + text.size())
        {
        }

        std::optional<Value> read()
        {
            skipSpace();
            if (m_position == m_end)
                return fail("The document is empty.");
            for (;;) {
                auto step = readValue();
                if (step == Step::Failed)
                    return std::nullopt;
                if (step == Step::Opened) {
                    skipSpace();
                    continue;
                }
                // A value is complete: close what ends here and find where the next value starts.
                for (;;) {
                    skipSpace();
                    if (!m_depth) {
                        if (m_position != m_end)
                            return fail("The document root must not be followed by other values.");
                        return std::move(m_result);
                    }
                    Frame& frame = m_frames[m_depth - 1];
                    char next = m_position == m_end ? '\0' : *m_position;
                    if (next == ',') {
                        ++m_position;
                        skipSpace();
                        if (frame.isObject && !readKey())
                            return std::nullopt;
                        break;
                    }
                    if (next != (frame.isObject ? '}' : ']')) {
                        return fail(frame.isObject ? "Missing a comma or '}' after an object member."
                                                   : "Missing a comma or ']' after an array element.");
                    }
                    ++m_position;
                    close();
                }
            }
        }

        const std::string& failure() const { return m_failure; }
        size_t failureOffset() const { return m_failureOffset; }

    private:
        enum class Step { Done, Opened, Failed };

        // A text as read: its bytes, or none when the text is invalid. Two words come back in registers,
        // where an optional view came back through memory and cost a stalled load for every key and text.
        struct Text {
            const char* bytes { nullptr };
            size_t size { 0 };
            explicit operator bool() const { return bytes; }
            std::string_view view() const { return std::string_view(bytes, size); }
        };

        struct Frame {
            bool isObject { false };
            std::vector<Value> elements;
            std::vector<Value::Dictionary::Entry> entries;
            // The key waiting for its value: a view of the document, or of `decodedKey` when the key
            // held escapes (a view is taken only when the value is added, as frames may move).
            // Kept as two words and set one by one: a view copied whole is loaded right after its halves
            // were stored, which stalls.
            Text key;
            bool keyIsDecoded { false };
            std::string decodedKey;
            size_t expectedElements { 0 };
            size_t expectedEntries { 0 };
            // The keys are checked for repeats as they are read, while they are at hand, so most
            // objects are handed over as known to have no repeated key.
            Value::Dictionary::KeyFilter keyFilter;
            bool hasRepeatedKey { false };
        };

        std::nullopt_t fail(std::string reason) { return failAt(m_position, std::move(reason)); }
        std::nullopt_t failAt(const char* at, std::string reason)
        {
            m_failure = std::move(reason);
            m_failureOffset = static_cast<size_t>(at - m_begin);
            return std::nullopt;
        }

        void skipSpace()
        {
            while (m_position != m_end
                && (*m_position == ' ' || *m_position == '\n' || *m_position == '\r' || *m_position == '\t'))
                ++m_position;
        }

        Step readValue()
        {
            if (m_position == m_end) {
                fail("Invalid value.");
                return Step::Failed;
            }
            switch (*m_position) {
            case '{':
                ++m_position;
                if (!open(true))
                    return Step::Failed;
                skipSpace();
                if (m_position != m_end && *m_position == '}') {
                    ++m_position;
                    close();
                    return Step::Done;
                }
                return readKey() ? Step::Opened : Step::Failed;
            case '[':
                ++m_position;
                if (!open(false))
                    return Step::Failed;
                skipSpace();
                if (m_position != m_end && *m_position == ']') {
                    ++m_position;
                    close();
                    return Step::Done;
                }
                return Step::Opened;
            case '"': {
                auto text = readString(m_scratch);
                if (!text)
                    return Step::Failed;
                add(text.view());
                return Step::Done;
            }
            case 't':
                return readWord("true", true);
            case 'f':
                return readWord("false", false);
            case 'n':
                return readWord("null", nullptr);
            default:
                return readNumber() ? Step::Done : Step::Failed;
            }
        }

        template <typename Literal> Step readWord(std::string_view word, Literal value)
        {
            if (static_cast<size_t>(m_end - m_position) < word.size()
                || std::string_view(m_position, word.size()) != word) {
                fail("Invalid value.");
                return Step::Failed;
            }
            m_position += word.size();
            add(value);
            return Step::Done;
        }

        // A key, the colon after it and the space before its value.
        bool readKey()
        {
            if (m_position == m_end || *m_position != '"') {
                fail("Missing a name for object member.");
                return false;
            }
            Frame& frame = m_frames[m_depth - 1];
            auto text = readString(frame.decodedKey);
            if (!text)
                return false;
            std::string_view key = text.view();
            frame.keyIsDecoded = key.data() == frame.decodedKey.data();
            frame.key.bytes = text.bytes;
            frame.key.size = text.size;
            if (!frame.hasRepeatedKey && frame.entries.size() < Value::Dictionary::kIndexThreshold
                && frame.keyFilter.add(Value::Dictionary::KeyFilter::signature(key))) {
                frame.hasRepeatedKey = std::any_of(frame.entries.begin(), frame.entries.end(),
                    [&](const Value::Dictionary::Entry& entry) { return *entry.first.string() == key; });
            }
            skipSpace();
            if (m_position == m_end || *m_position != ':') {
                fail("Missing a colon after a name of object member.");
                return false;
            }
            ++m_position;
            skipSpace();
            return true;
        }

        // The text of the string starting at the current quote: the document's bytes, or those of
        // `decoded` when the string holds escapes.
        Text readString(std::string& decoded)
        {
            const char* start = ++m_position;
            const char* character = start;
            // With escapes, the text is gathered in `decoded`, from `run` on once the run ends.
            const char* run = start;
            bool hasNonASCII = false;
            bool hasEscapes = false;
            for (;;) {
                while (m_end - character >= 8 && !endsPlainRun(character))
                    character += 8;
                while (character != m_end && textByteKinds[static_cast<uint8_t>(*character)] == TextByte::Plain)
                    ++character;
                if (character == m_end)
                    return failAt(start - 1, "Missing a closing quotation mark in string."), Text {};
                TextByte kind = textByteKinds[static_cast<uint8_t>(*character)];
                if (kind == TextByte::Quote)
                    break;
                if (kind == TextByte::NonASCII) {
                    hasNonASCII = true;
                    ++character;
                    continue;
                }
                if (kind == TextByte::Control)
                    return failAt(character, *character ? "Invalid encoding in string." : "NUL character"), Text {};
                if (!hasEscapes)
                    decoded.clear();
                hasEscapes = true;
                decoded.append(run, character);
                if (!readEscape(character, decoded))
                    return {};
                run = character;
            }
            m_position = character + 1;
            // Escapes are ASCII, so the raw bytes are well-formed exactly when every sequence they
            // hold is whole; what the escapes give is well-formed as decoded.
            if (hasNonASCII && !isValidUTF8(std::string_view(start, static_cast<size_t>(character - start))))
                return fail("text is not valid UTF-8"), Text {};
            if (!hasEscapes)
                return { start, static_cast<size_t>(character - start) };
            decoded.append(run, character);
            return { decoded.data(), decoded.size() };
        }

        // The escape at `character` (a backslash) onto `decoded`; `character` then follows it.
        bool readEscape(const char*& character, std::string& decoded)
        {
            const char* escape = character;
            if (m_end - character < 2) {
                failAt(escape, "Invalid escape character in string.");
                return false;
            }
            char kind = character[1];
            character += 2;
            static constexpr std::string_view kEscapes = "\"\\/bfnrt";
            static constexpr std::string_view kEscaped = "\"\\/\b\f\n\r\t";
            if (auto at = kEscapes.find(kind); at != std::string_view::npos) {
                decoded.push_back(kEscaped[at]);
                return true;
            }
            if (kind != 'u') {
                failAt(escape, "Invalid escape character in string.");
                return false;
            }
            auto first = readHex(character);
            if (!first) {
                failAt(escape, "Incorrect hex digit after \\u escape in string.");
                return false;
            }
            uint32_t codepoint = *first;
            if (codepoint >= 0xd800 && codepoint <= 0xdfff) {
                std::optional<uint32_t> second;
                if (codepoint <= 0xdbff && m_end - character >= 2 && character[0] == '\\' && character[1] == 'u') {
                    character += 2;
                    second = readHex(character);
                }
                if (!second || *second < 0xdc00 || *second > 0xdfff) {
                    failAt(escape, "The surrogate pair in string is invalid.");
                    return false;
                }
                codepoint = 0x10000 + ((codepoint - 0xd800) << 10) + (*second - 0xdc00);
            }
            appendUTF8(decoded, codepoint);
            return true;
        }

        std::optional<uint32_t> readHex(const char*& character)
        {
            if (m_end - character < 4)
                return std::nullopt;
            uint32_t value = 0;
            for (int i = 0; i < 4; ++i, ++character) {
                char c = *character;
                uint32_t digit;
                if (c >= '0' && c <= '9')
                    digit = static_cast<uint32_t>(c - '0');
                else if (c >= 'a' && c <= 'f')
                    digit = static_cast<uint32_t>(c - 'a' + 10);
                else if (c >= 'A' && c <= 'F')
                    digit = static_cast<uint32_t>(c - 'A' + 10);
                else
                    return std::nullopt;
                value = value * 16 + digit;
            }
            return value;
        }

        bool readNumber()
        {
            constexpr size_t kMaximumGatheredDigits = 19;
            auto isDigit = [this](const char* at) { return at != m_end && *at >= '0' && *at <= '9'; };
            NumberLiteral literal;
            const char* start = m_position;
            const char* character = start;
            auto gather = [&] {
                if (++literal.digitCount <= kMaximumGatheredDigits)
                    literal.digits = literal.digits * 10 + static_cast<uint64_t>(*character - '0');
                ++character;
            };
            if (*character == '-') {
                literal.isNegative = true;
                ++character;
            }
            if (!isDigit(character)) {
                fail("Invalid value.");
                return false;
            }
            if (*character == '0')
                gather();
            else {
                while (isDigit(character))
                    gather();
            }
            if (character != m_end && *character == '.') {
                literal.hasFraction = true;
                ++character;
                if (!isDigit(character)) {
                    failAt(character, "Missing fraction part in number.");
                    return false;
                }
                while (isDigit(character)) {
                    gather();
                    ++literal.fractionLength;
                }
            }
            if (character != m_end && (*character == 'e' || *character == 'E')) {
                literal.hasExponent = true;
                ++character;
                if (character != m_end && (*character == '+' || *character == '-'))
                    ++character;
                if (!isDigit(character)) {
                    failAt(character, "Missing exponent in number.");
                    return false;
                }
                while (isDigit(character))
                    ++character;
            }
            m_position = character;
            literal.text = std::string_view(start, static_cast<size_t>(character - start));
            if (addPlainNumber(literal, [this](auto&& value) { add(std::forward<decltype(value)>(value)); }))
                return true;
            auto number = numberFromLiteral(literal.text);
            if (!number) {
                fail(format("number out of range: %s", std::string(literal.text)));
                return false;
            }
            add(std::move(*number));
            return true;
        }

        // A container keeps no more room than its elements need, as if it had been made at its size.
        template <typename Element> static std::vector<Element> takeExact(std::vector<Element>& storage)
        {
            std::vector<Element> taken = std::move(storage);
            storage = {};
            if (taken.capacity() != taken.size())
                taken.shrink_to_fit();
            return taken;
        }
        // Entries move into exact storage that an earlier dictionary left, and the roomier block is left
        // for a later one.
        static std::vector<Value::Dictionary::Entry> takeExact(std::vector<Value::Dictionary::Entry>& storage)
        {
            std::vector<Value::Dictionary::Entry> taken = std::move(storage);
            storage = {};
            if (taken.capacity() == taken.size())
                return taken;
            auto exact = valueStorage::takeEntries(taken.size());
            std::move(taken.begin(), taken.end(), std::back_inserter(exact));
            valueStorage::giveBackEntries(std::move(taken));
            return exact;
        }

        template <typename... Arguments> void add(Arguments&&... arguments)
        {
            if (!m_depth) {
                m_result = Value(std::forward<Arguments>(arguments)...);
                return;
            }
            auto& frame = m_frames[m_depth - 1];
            if (frame.isObject) {
                std::string_view key = frame.keyIsDecoded ? std::string_view(frame.decodedKey) : frame.key.view();
                frame.entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                    std::forward_as_tuple(std::forward<Arguments>(arguments)...));
            } else
                frame.elements.emplace_back(std::forward<Arguments>(arguments)...);
        }

        bool open(bool isObject)
        {
            if (m_depth >= JSON::kMaximumDepth) {
                fail(format("nesting deeper than %lu levels", static_cast<unsigned long>(JSON::kMaximumDepth)));
                return false;
            }
            if (m_frames.size() == m_depth)
                m_frames.emplace_back();
            auto& frame = m_frames[m_depth++];
            frame.isObject = isObject;
            if (isObject) {
                frame.entries = valueStorage::takeEntries(frame.expectedEntries);
                frame.keyFilter.clear();
                frame.hasRepeatedKey = false;
            }
            else
                frame.elements.reserve(frame.expectedElements);
            return true;
        }

        void close()
        {
            auto& frame = m_frames[m_depth - 1];
            if (frame.isObject) {
                frame.expectedEntries = frame.entries.size();
                // Past the threshold the dictionary indexes its keys by hash and finds repeats on the way.
                bool keysAreUnique = !frame.hasRepeatedKey && frame.entries.size() <= Value::Dictionary::kIndexThreshold;
                Value::Dictionary dictionary = keysAreUnique
                    ? Value::Dictionary(takeExact(frame.entries), Value::Dictionary::UniqueKeys {})
                    : Value::Dictionary(takeExact(frame.entries));
                --m_depth;
                add(std::move(dictionary));
            } else {
                frame.expectedElements = frame.elements.size();
                Value::Array array = takeExact(frame.elements);
                --m_depth;
                add(std::move(array));
            }
        }

        const char* m_begin;
        const char* m_position;
        const char* m_end;
        std::vector<Frame> m_frames;
        size_t m_depth { 0 };
        // The decoded text of a string value with escapes, until it is added.
        std::string m_scratch;
        Value m_result;
        std::string m_failure;
        size_t m_failureOffset { 0 };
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
    DocumentReader reader(text);
    auto value = reader.read();
    if (!value && errorDescription) {
        *errorDescription = format(
            "invalid JSON at offset %lu: %s", static_cast<unsigned long>(reader.failureOffset()), reader.failure());
    }
    return value;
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
