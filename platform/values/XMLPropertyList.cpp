/*
 * Parses an XML property list held in memory into a single Value, or gives nothing plus an
 * optional message naming a line and a reason. A recursive-descent Reader walks one cursor over
 * the bytes: readDocument handles the prolog and root, readElement dispatches on the element's
 * kind, and the container readers call back into it through nextElement. Leaf elements have their
 * text gathered by readText and converted by the free functions at the top, which know nothing of
 * the cursor and report bad input as nullopt. Failures go through fail, which keeps the first
 * reason, and that stored reason is also how container loops tell an error from a normal end tag.
 */
#include "platform/values/XMLPropertyList.h"

#include "platform/base/HexDigit.h"
#include "platform/values/UTF8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

namespace platform {

namespace {

    // The four characters XML itself counts as white space, tested directly so that the process
    // locale has no influence.
    bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // Gives a narrower view of the same characters, so the result lives no longer than the text
    // passed in. Text of nothing but white space becomes an empty view.
    std::string_view trimmed(std::string_view text)
    {
        while (!text.empty() && isSpace(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && isSpace(text.back()))
            text.remove_suffix(1);
        return text;
    }

    // Whole digits in a base, without overflow; false for no digits or any other character.
    bool readUnsigned(std::string_view digits, unsigned base, uint64_t& value)
    {
        if (digits.empty())
            return false;
        value = 0;
        for (char c : digits) {
            int digitOf = hexDigitValue(c);
            // A character that is no hexadecimal digit is mapped to the base itself, so the one
            // range test below refuses it together with digits too large for the base, such as '8'
            // in octal.
            auto digit = digitOf < 0 ? base : static_cast<unsigned>(digitOf);
            // The limit is tested before multiplying, since unsigned arithmetic would wrap
            // silently. In base 10 with value 1844674407370955161, a next digit of 5 gives exactly
            // the 64-bit maximum and passes, while 6 lowers the quotient to 1844674407370955160
            // and is refused.
            if (digit >= base || value > (std::numeric_limits<uint64_t>::max() - digit) / base)
                return false;
            value = value * base + digit;
        }
        return true;
    }

    // Optional sign, then "0x" and hexadecimal digits, "0" and octal digits, or decimal digits.
    std::optional<int64_t> integerOfText(std::string_view text)
    {
        text = trimmed(text);
        // The sign comes off before the base prefix is looked at, so "-0x80" reads as -128. White
        // space after the sign is not trimmed again, so "- 5" fails in readUnsigned.
        bool isNegative = !text.empty() && text.front() == '-';
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            text.remove_prefix(1);
        unsigned base = 10;
        // Both prefix tests need more than one character, which keeps a lone "0" decimal. "010"
        // gives 8, "08" fails because 8 is no octal digit, and "0x" fails because no digits are
        // left.
        if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            base = 16;
            text.remove_prefix(2);
        } else if (text.size() > 1 && text[0] == '0') {
            base = 8;
            text.remove_prefix(1);
        }
        uint64_t magnitude = 0;
        if (!readUnsigned(text, base, magnitude))
            return std::nullopt;
        constexpr auto largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        if (!isNegative)
            return magnitude <= largest ? std::optional<int64_t>(static_cast<int64_t>(magnitude)) : std::nullopt;
        // The negative range reaches one further than the positive one: a magnitude of
        // 9223372036854775808 is accepted here but refused without the minus sign.
        if (magnitude > largest + 1)
            return std::nullopt;
        // Negates while still unsigned, because negating the lowest int64_t as a signed value
        // would overflow. For magnitude 5 the subtraction wraps to 2^64 - 5, which converts to -5.
        return static_cast<int64_t>(0 - magnitude);
    }

    std::optional<double> realOfText(std::string_view text)
    {
        // The whole text, in the C locale, as a NUL-ended copy (strtod reads up to a NUL); strtod
        // would also pass over form feeds and vertical tabs, which are not white space here.
        std::string copy(trimmed(text));
        // Empty text has to be refused here: strtod would convert nothing and leave `end` at the
        // start, which is also the end of an empty copy, so the test below would let it through as
        // 0.
        if (copy.empty() || copy.front() == '\f' || copy.front() == '\v')
            return std::nullopt;
        // Created once and kept for the life of the process. A fixed locale is needed because
        // plain strtod follows the process locale, where the decimal separator may be a comma.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t {});
        char* end = nullptr;
        double value = strtod_l(copy.c_str(), &end, cLocale);
        // Demands that the number use up the whole copy, which refuses trailing characters as in
        // "1.5x" and an embedded NUL. Forms strtod itself knows, such as "inf", "nan" and
        // hexadecimal floats, are accepted.
        if (end != copy.c_str() + copy.size())
            return std::nullopt;
        return value;
    }

    // Days from 1970-01-01 to a Gregorian date, negative before it. Years are counted from March
    // so that a leap day falls at the very end of a year, and are grouped into eras of 400 years,
    // each 146097 days long. For 1970-01-01 the year becomes 1969, era 4, year of era 369, day of
    // year 306 and day of era 135080; 4 * 146097 + 135080 - 719468 is 0.
    int64_t daysFromCivil(int64_t year, unsigned month, unsigned day)
    {
        year -= month <= 2;
        // Division truncates toward zero, so negative years are shifted to round down instead.
        // January of year 0 arrives here as year -1, which must give era -1 and year of era 399
        // rather than a negative year of era.
        int64_t era = (year >= 0 ? year : year - 399) / 400;
        auto yearOfEra = static_cast<unsigned>(year - era * 400);
        // Months are numbered from March as 0, and (153 * m + 2) / 5 is the number of days before
        // month m: 0 for March, 31 for April, 61 for May.
        unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
        unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
        return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
    }

    // "YYYY-MM-DDTHH:MM:SSZ", a real day and time of day in UTC.
    std::optional<Date> dateOfText(std::string_view text)
    {
        text = trimmed(text);
        constexpr std::string_view shape = "0000-00-00T00:00:00Z";
        if (text.size() != shape.size())
            return std::nullopt;
        // Checks every position against the shape first, '0' standing for any digit, so the fixed
        // offsets and digit arithmetic below need no checks of their own.
        for (size_t i = 0; i < shape.size(); ++i) {
            bool matches = shape[i] == '0' ? text[i] >= '0' && text[i] <= '9' : text[i] == shape[i];
            if (!matches)
                return std::nullopt;
        }
        auto number = [&](size_t at, size_t length) {
            unsigned value = 0;
            for (size_t i = at; i < at + length; ++i)
                value = value * 10 + static_cast<unsigned>(text[i] - '0');
            return value;
        };
        unsigned year = number(0, 4), month = number(5, 2), day = number(8, 2);
        unsigned hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
        // February is listed with 29 days; the separate leap year test below refuses the 29th in
        // other years.
        static constexpr unsigned kDaysInMonth[] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
        bool isLeap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        // The month range must be tested before kDaysInMonth is indexed, and short-circuit
        // evaluation guarantees it. A leap second written as 60 is refused. 2000-02-29 passes,
        // 1900-02-29 does not.
        if (month < 1 || month > 12 || day < 1 || day > kDaysInMonth[month - 1] || (month == 2 && day == 29 && !isLeap)
            || hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        int64_t seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
        return Date::fromTimeIntervalSince1970(static_cast<double>(seconds));
    }

    int base64Value(char c)
    {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    }

    // Base64 in groups of four, white space anywhere, padding only at the end.
    std::optional<Value::Data> dataOfText(std::string_view text)
    {
        // An empty or all-white-space text ends with no group begun and gives empty data, not a
        // failure.
        Value::Data bytes;
        bytes.reserve(text.size() / 4 * 3);
        uint32_t group = 0;
        unsigned count = 0;
        unsigned padding = 0;
        for (char c : text) {
            if (isSpace(c))
                continue;
            if (c == '=') {
                // "xx==" or "xxx=": padding only completes a group of at least two characters.
                if (count + padding < 2 || count + padding >= 4)
                    return std::nullopt;
                ++padding;
                continue;
            }
            int value = base64Value(c);
            // Once padding has been seen, no further Base64 character may follow, so two padded
            // runs cannot simply be joined together.
            if (value < 0 || padding)
                return std::nullopt;
            // Each character adds six bits, so four of them fill the 24 bits that are split into
            // three bytes, highest first. `count` holds only the characters of the unfinished
            // group.
            group = (group << 6) | static_cast<uint32_t>(value);
            if (++count == 4) {
                bytes.push_back(static_cast<uint8_t>(group >> 16));
                bytes.push_back(static_cast<uint8_t>(group >> 8));
                bytes.push_back(static_cast<uint8_t>(group));
                group = 0;
                count = 0;
            }
        }
        if (padding) {
            if (count + padding != 4)
                return std::nullopt;
            // Moves the bits to where a full group would have them, so the same shifts extract the
            // bytes. "TQ==" gathers 19 * 64 + 16 = 1232, shifted by 12 to 5046272, whose top byte
            // is 77, the letter M. Bits left below the last whole byte are ignored.
            group <<= 6 * padding;
            bytes.push_back(static_cast<uint8_t>(group >> 16));
            if (padding == 1)
                bytes.push_back(static_cast<uint8_t>(group >> 8));
        } else if (count) {
            // Characters left over without padding are an error: "TWFuTQ" is refused, though its
            // last group could be decoded.
            return std::nullopt;
        }
        return bytes;
    }

    // A single-use parser: the cursor and the first failure are not reset between reads. It keeps
    // pointers into the caller's bytes and does not copy the document, so those bytes must outlive
    // it.
    class Reader {
    public:
        Reader(std::string_view bytes, size_t maximumDepth)
            : m_begin(bytes.data())
            , m_at(bytes.data())
            , m_end(bytes.data() + bytes.size())
            , m_maximumDepth(maximumDepth)
        {
        }

        std::optional<Value> read(std::string* errorDescription)
        {
            auto value = readDocument();
            // Each path that yields no value has recorded a failure first, so m_failureAt is set
            // by the time the line is worked out. On success the caller's string is left
            // untouched.
            if (!value && errorDescription)
                *errorDescription = "XML property list, line " + std::to_string(lineOf(m_failureAt)) + ": " + m_failure;
            return value;
        }

    private:
        enum class Kind { Dict, Array, String, Key, Integer, Real, True, False, Date, Data, Plist, Unknown };
        // `name` views the document itself, so it stays valid while the cursor moves on, and
        // copying a Tag or its name is cheap.
        struct Tag {
            Kind kind { Kind::Unknown };
            std::string_view name;
            bool isEmpty { false };
        };

        // Counts newlines from the start of the document up to `at`. This costs a pass over the
        // text, but runs only once, when a failed read is described.
        size_t lineOf(const char* at) const
        {
            size_t line = 1;
            for (const char* c = m_begin; c < at && c < m_end; ++c)
                line += *c == '\n';
            return line;
        }

        // Only the first reason is kept, because outer methods add broader ones while unwinding. A
        // bad tag after a key, for instance, is not replaced by "a key without its value".
        // Returning false lets callers fail in one statement, and reasons must not be empty, since
        // an empty m_failure means no failure.
        bool fail(const char* at, std::string reason)
        {
            if (m_failure.empty()) {
                m_failure = std::move(reason);
                m_failureAt = at;
            }
            return false;
        }
        bool fail(std::string reason) { return fail(m_at, std::move(reason)); }

        size_t left() const { return static_cast<size_t>(m_end - m_at); }
        bool startsWith(std::string_view marker) const
        {
            return left() >= marker.size() && std::memcmp(m_at, marker.data(), marker.size()) == 0;
        }
        // Moves past the next `marker`; false when there is none.
        bool skipPast(std::string_view marker)
        {
            std::string_view rest(m_at, left());
            size_t found = rest.find(marker);
            if (found == std::string_view::npos)
                return false;
            m_at += found + marker.size();
            return true;
        }
        void skipSpace()
        {
            while (m_at < m_end && isSpace(*m_at))
                ++m_at;
        }

        // Moves to the next `marker` (onto it, or past it with `movePast`) that stands outside double
        // quotes; false when there is none. Tags, processing instructions and the document type
        // declaration may quote a '>'.
        bool skipOutsideQuotes(std::string_view marker, bool movePast)
        {
            while (m_at < m_end) {
                // The marker is tested before the quote is handled, so a marker that is itself a
                // double quote can be found. skipToAnyOutsideQuotes depends on this to reach a
                // closing quote.
                if (startsWith(marker)) {
                    m_at += movePast ? marker.size() : 0;
                    return true;
                }
                if (*m_at == '"') {
                    const char* close = std::find(m_at + 1, m_end, '"');
                    if (close == m_end)
                        break;
                    m_at = close;
                }
                ++m_at;
            }
            // An unclosed quote or an absent marker leaves the cursor at the end, so callers that
            // report a position save their start beforehand.
            m_at = m_end;
            return false;
        }

        // Up to the first of `stops` that stands outside double-quoted text, or the end.
        void skipToAnyOutsideQuotes(std::string_view stops)
        {
            while (m_at < m_end && stops.find(*m_at) == std::string_view::npos) {
                if (*m_at == '"') {
                    // Steps over the opening quote, then onto the closing one; the increment after
                    // this block passes that too. Without a closing quote the cursor is already at
                    // the end and must not be moved further.
                    ++m_at;
                    if (!skipOutsideQuotes("\"", false))
                        break;
                }
                ++m_at;
            }
        }

        // White space, comments and processing instructions, which may stand between any elements.
        bool skipMisc()
        {
            while (true) {
                skipSpace();
                const char* start = m_at;
                if (startsWith("<!--")) {
                    m_at += 4;
                    if (!skipPast("-->"))
                        return fail(start, "a comment without its end");
                } else if (startsWith("<?")) {
                    // The XML declaration is passed over here as well, unread, so an encoding it
                    // names has no effect on how the text is taken.
                    m_at += 2;
                    if (!skipOutsideQuotes("?>", true))
                        return fail(start, "a processing instruction without its end");
                } else {
                    return true;
                }
            }
        }

        // Up to the first '>', or past "]>" when an internal subset ('[') comes first, quotes passed over.
        bool skipDocumentType()
        {
            const char* start = m_at;
            skipToAnyOutsideQuotes(">[");
            if (m_at < m_end && *m_at == '>') {
                ++m_at;
                return true;
            }
            // The cursor is on '[' here, so a '>' ending a declaration within the subset does not
            // stop the search; only "]>" does.
            if (m_at < m_end && skipOutsideQuotes("]>", true))
                return true;
            return fail(start, "a document type declaration without its end");
        }

        static Kind kindOf(std::string_view name)
        {
            // Names are matched exactly and with case, so "Dict" is unknown. Unknown is not an
            // error at this point; readElement refuses it once a value is needed.
            static constexpr std::pair<std::string_view, Kind> kKinds[] = {
                { "dict", Kind::Dict },
                { "array", Kind::Array },
                { "string", Kind::String },
                { "key", Kind::Key },
                { "integer", Kind::Integer },
                { "real", Kind::Real },
                { "true", Kind::True },
                { "false", Kind::False },
                { "date", Kind::Date },
                { "data", Kind::Data },
                { "plist", Kind::Plist },
            };
            for (auto& [text, kind] : kKinds) {
                if (text == name)
                    return kind;
            }
            return Kind::Unknown;
        }

        // At '<' of a start tag: its name and whether it is empty ("<true/>"). Attributes are passed over.
        bool readStartTag(Tag& tag)
        {
            const char* start = m_at;
            const char* name = ++m_at;
            while (m_at < m_end && !isSpace(*m_at) && *m_at != '>' && *m_at != '<')
                ++m_at;
            const char* nameEnd = m_at;
            // Stops at '<' as well, so a tag never closed, as in "<key <string>", is reported as
            // malformed instead of swallowing the next one.
            skipToAnyOutsideQuotes("><");
            if (m_at == m_end || *m_at != '>')
                return fail(start, "a malformed tag");
            tag.isEmpty = m_at[-1] == '/';
            // In "<true/>" the name scan runs up to '>' and takes in the slash, which is dropped
            // here. In "<true />" the name already ended at the space and must stay as it is.
            if (tag.isEmpty && nameEnd == m_at)
                --nameEnd;
            tag.name = std::string_view(name, static_cast<size_t>(nameEnd - name));
            if (tag.name.empty())
                return fail(start, "a malformed tag");
            ++m_at;
            tag.kind = kindOf(tag.name);
            return true;
        }

        // At "</": the end tag of `name`.
        bool readEndTag(std::string_view name)
        {
            const char* start = m_at;
            m_at += 2;
            // A longer name that merely begins with the expected one, such as "</dictionary>" for
            // "dict", passes this comparison and is caught by the test for '>' below.
            if (left() < name.size() || std::memcmp(m_at, name.data(), name.size()) != 0)
                return fail(start, "<" + std::string(name) + "> closed by another element's end tag");
            m_at += name.size();
            skipSpace();
            if (m_at == m_end || *m_at != '>')
                return fail(start, "<" + std::string(name) + "> closed by another element's end tag");
            ++m_at;
            return true;
        }

        // Past white space and comments inside a container: true at the start tag of its next element,
        // false at its own end tag (read) or at a failure (`m_failure` set).
        bool nextElement(std::string_view container, Tag& tag)
        {
            if (!skipMisc())
                return false;
            if (m_at == m_end)
                return fail("the end of the document inside <" + std::string(container) + ">");
            if (startsWith("</")) {
                // The result is dropped on purpose: a matching end tag and a wrong one both return
                // false, and callers look at m_failure to tell them apart.
                readEndTag(container);
                return false;
            }
            if (*m_at != '<')
                return fail("text where an element is expected");
            // skipMisc has already consumed comments, so what is left here is a CDATA section or a
            // declaration, neither of which can hold a value.
            if (startsWith("<!"))
                return fail("markup where an element is expected");
            return readStartTag(tag);
        }

        // Adds a piece of text to what `readText` gathers: a view of the document while the text is one
        // piece of it, else the buffer.
        struct Gathered {
            std::string& buffer;
            std::string_view view;
            bool inBuffer { false };

            void add(std::string_view piece, bool isTransient)
            {
                // A transient piece must be copied at once, since its storage may be gone when the
                // text is used; the encoded character reference in readEntity is a local string.
                if (!inBuffer && view.empty() && !isTransient) {
                    view = piece;
                    return;
                }
                if (!inBuffer) {
                    buffer.assign(view);
                    inBuffer = true;
                }
                buffer.append(piece);
            }
            std::string_view text() const { return inBuffer ? std::string_view(buffer) : view; }
        };

        // At '&': one entity or character reference, added decoded.
        bool readEntity(Gathered& text, const char* limit)
        {
            const char* start = m_at;
            // The search ends at `limit`, the next '<', so a bare ampersand cannot reach a
            // semicolon beyond the following tag.
            const void* semicolon = std::memchr(m_at, ';', static_cast<size_t>(limit - m_at));
            if (!semicolon)
                return fail(start, "an entity reference without its ';'");
            std::string_view name(m_at + 1, static_cast<size_t>(static_cast<const char*>(semicolon) - m_at - 1));
            m_at = static_cast<const char*>(semicolon) + 1;
            static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
                { "amp", "&" }, { "lt", "<" }, { "gt", ">" }, { "quot", "\"" }, { "apos", "'" }
            };
            for (auto& [entity, replacement] : kEntities) {
                if (name == entity) {
                    text.add(replacement, true);
                    return true;
                }
            }
            uint64_t codepoint = 0;
            // "#x41" is read as hexadecimal 41 and gives 65, the letter A; "#65" gives the same in
            // decimal. "#x" without digits fails in readUnsigned. The size test comes first so
            // that name[1] exists.
            bool isNumber = name.size() > 1 && name[0] == '#'
                && (name[1] == 'x' || name[1] == 'X' ? readUnsigned(name.substr(2), 16, codepoint)
                                                     : readUnsigned(name.substr(1), 10, codepoint));
            if (!isNumber)
                return fail(start, "an unknown entity &" + std::string(name.substr(0, 16)) + ";");
            // Refuses zero, values beyond the last Unicode code point, and the surrogate range,
            // which stands for no character. This also makes the narrowing to 32 bits below
            // lossless.
            if (codepoint == 0 || codepoint > 0x10ffff || (codepoint >= 0xd800 && codepoint <= 0xdfff))
                return fail(start, "a character reference to no character");
            std::string encoded;
            appendUTF8(encoded, static_cast<uint32_t>(codepoint));
            text.add(encoded, true);
            return true;
        }

        // The text of the element `name` up to its end tag: character data, CDATA sections, and
        // entity references where `takesEntities`; comments are left out.
        std::optional<std::string_view> readText(std::string_view name, bool takesEntities)
        {
            // The buffer is the member m_text, reused from one element to the next. A returned
            // view may point into it, so it must be used up before readText runs again.
            Gathered text { m_text, {} };
            while (true) {
                const void* found = std::memchr(m_at, '<', left());
                if (!found) {
                    fail("the end of the document inside <" + std::string(name) + ">");
                    return std::nullopt;
                }
                const char* markup = static_cast<const char*>(found);
                // Handles the character data before the next '<' as plain runs alternating with
                // references. Afterwards the cursor is on that '<', where the checks below expect
                // it.
                while (m_at < markup) {
                    const void* ampersand = std::memchr(m_at, '&', static_cast<size_t>(markup - m_at));
                    const char* runEnd = ampersand ? static_cast<const char*>(ampersand) : markup;
                    if (runEnd > m_at)
                        text.add(std::string_view(m_at, static_cast<size_t>(runEnd - m_at)), false);
                    m_at = runEnd;
                    if (m_at == markup)
                        break;
                    if (!takesEntities) {
                        fail("an entity reference inside <" + std::string(name) + ">");
                        return std::nullopt;
                    }
                    if (!readEntity(text, markup))
                        return std::nullopt;
                }
                if (startsWith("<!--")) {
                    const char* start = m_at;
                    m_at += 4;
                    if (!skipPast("-->")) {
                        fail(start, "a comment without its end");
                        return std::nullopt;
                    }
                } else if (startsWith("<![CDATA[")) {
                    const char* start = m_at;
                    m_at += 9;
                    const char* content = m_at;
                    if (!skipPast("]]>")) {
                        fail(start, "a CDATA section without its end");
                        return std::nullopt;
                    }
                    // The cursor is now past "]]>", so three characters are taken off again. The
                    // content is added as it stands, and an ampersand in it is not decoded.
                    text.add(std::string_view(content, static_cast<size_t>(m_at - 3 - content)), false);
                } else if (startsWith("</")) {
                    if (!readEndTag(name))
                        return std::nullopt;
                    return text.text();
                } else {
                    fail("an element inside <" + std::string(name) + ">");
                    return std::nullopt;
                }
            }
        }

        // The text of a number, date, data or boolean element (none for an empty element).
        std::optional<std::string_view> readPlainText(const Tag& tag)
        {
            if (tag.isEmpty)
                return std::string_view();
            return readText(tag.name, false);
        }

        // The cursor is just past the start tag, and on success ends past the end tag, if there is
        // one. `result` is assigned only on success.
        bool readElement(const Tag& tag, size_t depth, Value& result)
        {
            const char* start = m_at;
            // Bounds the recursion, and with it stack use, before anything is read. The root has
            // depth 0 and scalars count too: a maximum of 1 allows an array holding a boolean, but
            // not an array within an array holding one.
            if (depth > m_maximumDepth)
                return fail("property list nested too deeply");
            switch (tag.kind) {
            case Kind::Dict:
                return readDictionary(tag, depth, result);
            case Kind::Array:
                return readArray(tag, depth, result);
            case Kind::String: {
                auto text = tag.isEmpty ? std::optional<std::string_view>(std::string_view()) : readText(tag.name, true);
                if (!text)
                    return false;
                // Checked on the gathered text, so that runs, CDATA content and decoded references
                // are all covered by one test.
                if (!isValidUTF8(*text))
                    return fail(start, "property list text is not UTF-8");
                result = Value(*text);
                return true;
            }
            case Kind::True:
            case Kind::False: {
                auto text = readPlainText(tag);
                if (!text)
                    return false;
                // "<true> </true>" is therefore accepted like "<true/>", whereas "<true>1</true>"
                // is refused.
                if (!trimmed(*text).empty())
                    return fail(start, "text inside <" + std::string(tag.name) + ">");
                result = Value(tag.kind == Kind::True);
                return true;
            }
            case Kind::Integer:
            case Kind::Real:
            case Kind::Date:
            case Kind::Data:
                return readScalar(tag, result);
            case Kind::Key:
                return fail(start, "a key where a value is expected");
            case Kind::Plist:
                return fail(start, "a plist element inside another element");
            case Kind::Unknown:
                break;
            }
            return fail(start, "an unknown element <" + std::string(tag.name.substr(0, 32)) + ">");
        }

        bool readScalar(const Tag& tag, Value& result)
        {
            // Taken before the text is read, so a conversion error is reported at the line where
            // the content begins, not at the one where the end tag stands.
            const char* start = m_at;
            auto text = readPlainText(tag);
            if (!text)
                return false;
            switch (tag.kind) {
            case Kind::Integer:
                if (auto number = integerOfText(*text)) {
                    result = Value(*number);
                    return true;
                }
                return fail(start, "an integer that does not read as one, or out of range");
            case Kind::Real:
                if (auto number = realOfText(*text)) {
                    result = Value(*number);
                    return true;
                }
                return fail(start, "a real that does not read as one");
            case Kind::Date:
                if (auto date = dateOfText(*text)) {
                    result = Value(*date);
                    return true;
                }
                return fail(start, "a date that is not YYYY-MM-DDTHH:MM:SSZ");
            // Only Data arrives here, as readElement passes on just four kinds. An empty element
            // gives empty text, which dataOfText accepts but the integer, real and date readers
            // refuse.
            default:
                if (auto bytes = dataOfText(*text)) {
                    result = Value(std::move(*bytes));
                    return true;
                }
                return fail(start, "data that is not Base64");
            }
        }

        bool readDictionary(const Tag& tag, size_t depth, Value& result)
        {
            std::vector<Value::Dictionary::Entry> entries;
            Tag child;
            // Each round reads a key and its value. An empty tag has no end tag to look for, so
            // nextElement must not be called for it.
            while (!tag.isEmpty && nextElement(tag.name, child)) {
                if (child.kind != Kind::Key)
                    return fail("a dict value without its key");
                auto keyText = child.isEmpty ? std::optional<std::string_view>(std::string_view())
                                             : readText(child.name, true);
                if (!keyText)
                    return false;
                if (!isValidUTF8(*keyText))
                    return fail("property list key is not UTF-8");
                // Made before the value is read, because keyText may view m_text, which the next
                // readText can overwrite.
                Value key(*keyText);
                // When nextElement has already recorded an error, this reason is discarded by
                // fail; it stands only if the dict closed right after the key.
                if (!nextElement(tag.name, child))
                    return fail("a key without its value");
                Value value;
                if (!readElement(child, depth + 1, value))
                    return false;
                // Pairs are kept in document order, and repeated keys are handed to the Dictionary
                // constructor as they come.
                entries.emplace_back(std::move(key), std::move(value));
            }
            // The loop ends both at the end tag and on an error, and only m_failure tells which;
            // without this test a broken dict would be returned cut short.
            if (!m_failure.empty())
                return false;
            result = Value(Value::Dictionary(std::move(entries)));
            return true;
        }

        bool readArray(const Tag& tag, size_t depth, Value& result)
        {
            Value::Array elements;
            Tag child;
            while (!tag.isEmpty && nextElement(tag.name, child)) {
                Value element;
                if (!readElement(child, depth + 1, element))
                    return false;
                elements.push_back(std::move(element));
            }
            if (!m_failure.empty())
                return false;
            result = Value(std::move(elements));
            return true;
        }

        // Prolog, then `<plist>` holding one value or a value on its own, then comments and
        // processing instructions only.
        std::optional<Value> readDocument()
        {
            bool hasDocumentType = false;
            while (true) {
                if (!skipMisc())
                    return std::nullopt;
                // At most one document type declaration is taken, with comments and processing
                // instructions allowed on either side. A second one falls through to the "<!" test
                // below and is refused.
                if (hasDocumentType || !startsWith("<!DOCTYPE"))
                    break;
                hasDocumentType = true;
                if (!skipDocumentType())
                    return std::nullopt;
            }
            Tag tag;
            if (m_at == m_end || *m_at != '<' || startsWith("<!")) {
                fail("no property list element");
                return std::nullopt;
            }
            if (!readStartTag(tag))
                return std::nullopt;
            // Remembered now because nextElement then overwrites `tag` with the tag of the value
            // inside. Passing tag.name along with `tag` is fine, since the view is taken by value
            // and refers to the document.
            bool inPlist = tag.kind == Kind::Plist;
            if (inPlist && (tag.isEmpty || !nextElement(tag.name, tag))) {
                fail("a plist element without a value");
                return std::nullopt;
            }
            Value root;
            // The root may be of any value kind, so a lone "<string>a</string>" is a complete
            // document. Text or another element following the value is refused below.
            if (!readElement(tag, 0, root))
                return std::nullopt;
            if (inPlist) {
                if (!skipMisc())
                    return std::nullopt;
                if (m_at == m_end) {
                    fail("the end of the document inside <plist>");
                    return std::nullopt;
                }
                if (!startsWith("</")) {
                    fail("more than one value in the plist element");
                    return std::nullopt;
                }
                if (!readEndTag("plist"))
                    return std::nullopt;
            }
            if (!skipMisc())
                return std::nullopt;
            if (m_at != m_end) {
                fail("content after the property list");
                return std::nullopt;
            }
            return root;
        }

        const char* m_begin;
        const char* m_at;
        const char* m_end;
        size_t m_maximumDepth;
        // Backing storage for text that is not one piece of the document, as described at
        // readText.
        std::string m_text;
        std::string m_failure;
        const char* m_failureAt { nullptr };
    };

} // namespace

// Gives nullopt on any failure; errorDescription may be null when the reason is not wanted.
std::optional<Value> readXMLPropertyList(std::string_view bytes, size_t maximumDepth, std::string* errorDescription)
{
    return Reader(bytes, maximumDepth).read(errorDescription);
}

} // namespace platform
