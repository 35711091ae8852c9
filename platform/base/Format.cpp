/*
 * Turns a printf-style text and a list of typed arguments into a string. Each argument carries its
 * own kind, and the as...() methods convert it to what a conversion asks for, so a mismatch
 * between the two gives a converted value or zero instead of a misread one. formatArgs walks the
 * text once: it copies plain characters, parses position, flags, width and precision, then lets
 * snprintf write numbers and pads texts itself. A conversion that cannot be carried out is copied
 * as it was written.
 */
#include "platform/base/Format.h"

#include "platform/base/Object.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

std::string formatRealShortest(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // to_chars without a format gives the shortest digits that read back equal. It writes no
    // terminator, so the string's end comes from result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// The description is taken here, so the argument keeps its own text and does not need the object
// afterwards.
FormatArg::FormatArg(const Object& object)
    : m_kind(Kind::String)
    , m_text(object.description())
{
}

FormatArg::FormatArg(const Object* object)
    : m_kind(object ? Kind::String : Kind::Null)
    , m_text(object ? object->description() : std::string())
{
}

std::string FormatArg::description() const
{
    switch (m_kind) {
    case Kind::Null:
        return "(null)";
    case Kind::String:
        return m_text;
    case Kind::Signed:
        return std::to_string(m_signed);
    case Kind::Unsigned:
        return std::to_string(m_unsigned);
    case Kind::Real:
        return formatRealShortest(m_real);
    case Kind::Pointer: {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%p", m_pointer);
        return buffer;
    }
    }
    return {};
}

int64_t FormatArg::asSigned() const
{
    switch (m_kind) {
    case Kind::Signed:
        return m_signed;
    case Kind::Unsigned:
        return static_cast<int64_t>(m_unsigned);
    case Kind::Real:
        if (std::isnan(m_real))
            return 0;
        // Casting a double that int64_t cannot hold is undefined, so values from 9.2e18 on, just
        // inside the limit of about 9.223e18, become the limit itself; the negative side does the
        // same.
        if (m_real >= 9.2e18)
            return INT64_MAX;
        if (m_real <= -9.2e18)
            return INT64_MIN;
        return static_cast<int64_t>(m_real);
    case Kind::Pointer:
        return static_cast<int64_t>(reinterpret_cast<uintptr_t>(m_pointer));
    default:
        return 0;
    }
}

uint64_t FormatArg::asUnsigned() const
{
    if (m_kind == Kind::Unsigned)
        return m_unsigned;
    // Large reals are converted here because asSigned() would cap them at INT64_MAX. From 1.8e19,
    // a little below 2^64, the result is UINT64_MAX.
    if (m_kind == Kind::Real && m_real >= 9.2e18)
        return m_real >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(m_real);
    // Negative numbers wrap as in C: -1 becomes 18446744073709551615.
    return static_cast<uint64_t>(asSigned());
}

double FormatArg::asReal() const
{
    switch (m_kind) {
    case Kind::Real:
        return m_real;
    case Kind::Signed:
        return static_cast<double>(m_signed);
    case Kind::Unsigned:
        return static_cast<double>(m_unsigned);
    default:
        return 0;
    }
}

namespace {

    // Writes one to four bytes by the size of the code point: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9
    // (0x80 | 0x29). A value of 0x110000 or more adds nothing.
    void appendUTF8(std::string& out, uint32_t codePoint)
    {
        if (codePoint < 0x80) {
            out += static_cast<char>(codePoint);
        } else if (codePoint < 0x800) {
            out += static_cast<char>(0xC0 | (codePoint >> 6));
            out += static_cast<char>(0x80 | (codePoint & 0x3F));
        } else if (codePoint < 0x10000) {
            out += static_cast<char>(0xE0 | (codePoint >> 12));
            out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (codePoint & 0x3F));
        } else if (codePoint < 0x110000) {
            out += static_cast<char>(0xF0 | (codePoint >> 18));
            out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (codePoint & 0x3F));
        }
    }

    bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\''; }
    bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Pads a text to a field width the way printf pads `%s`.
    std::string pad(std::string text, int width, bool leftAlign)
    {
        // The width counts bytes, not characters: "ab" in width 5 gets three spaces, while a
        // two-byte "é" gets three as well.
        if (width > 0 && static_cast<int>(text.size()) < width) {
            std::string fill(width - text.size(), ' ');
            text = leftAlign ? text + fill : fill + text;
        }
        return text;
    }

} // namespace

std::string formatArgs(std::string_view format, std::span<const FormatArg> args)
{
    std::string out;
    out.reserve(format.size() + 16);
    size_t nextArg = 0;
    size_t i = 0;
    // Positional arguments do not move the running index: "%2$@ %@" with a and b gives "b a". An
    // index past the list gives null, which the conversions answer by keeping their text.
    auto takeArg = [&](std::optional<size_t> position) -> const FormatArg* {
        size_t index = position ? *position : nextArg++;
        return index < args.size() ? &args[index] : nullptr;
    };

    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        // Remembers the '%' so that the whole conversion can be copied back if it cannot be
        // carried out.
        size_t start = i++;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }

        // Positional argument: digits followed by '$'.
        std::optional<size_t> position;
        {
            // Digits here may be a position or a width, and only a '$' after them decides. "%2$d"
            // takes index 1; for "%12d" `i` stays put and the 12 is read again below as the width.
            size_t j = i;
            while (j < format.size() && isDigit(format[j]))
                ++j;
            if (j > i && j < format.size() && format[j] == '$') {
                position = std::strtoul(std::string(format.substr(i, j - i)).c_str(), nullptr, 10) - 1;
                i = j + 1;
            }
        }

        std::string flags;
        while (i < format.size() && isFlag(format[i]))
            flags += format[i++];

        bool missing = false;
        int width = -1;
        if (i < format.size() && format[i] == '*') {
            ++i;
            // A `*` takes its argument before the value does: "%*d" with 5 and 42 gives 42 in a
            // field of five.
            const FormatArg* w = takeArg(std::nullopt);
            if (w)
                width = static_cast<int>(w->asSigned());
            else
                missing = true;
        } else {
            size_t j = i;
            while (j < format.size() && isDigit(format[j]))
                ++j;
            if (j > i)
                width = std::atoi(std::string(format.substr(i, j - i)).c_str());
            i = j;
        }
        // A negative `*` width means left alignment, as in printf: -6 becomes the flag '-' and
        // width 6. The value -1 stands for no width.
        if (width < 0 && flags.find('-') == std::string::npos && width != -1) {
            flags += '-';
            width = -width;
        }

        int precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i < format.size() && format[i] == '*') {
                ++i;
                const FormatArg* p = takeArg(std::nullopt);
                if (p)
                    precision = static_cast<int>(p->asSigned());
                else
                    missing = true;
            } else {
                size_t j = i;
                while (j < format.size() && isDigit(format[j]))
                    ++j;
                // A dot without digits means precision 0, so "%.f" writes 3.7 as "4".
                precision = j > i ? std::atoi(std::string(format.substr(i, j - i)).c_str()) : 0;
                i = j;
            }
        }

        // Length modifiers only say how wide the C argument was; every argument here knows its own kind.
        while (i < format.size() && std::string_view("hlqLzjt").find(format[i]) != std::string_view::npos)
            ++i;

        // The text ended inside a conversion, so its beginning is kept: "50%" stays "50%".
        if (i >= format.size()) {
            out.append(format.substr(start));
            break;
        }
        char conversion = format[i++];
        std::string_view written = format.substr(start, i - start);

        // Bounded so one conversion always fits the buffer below.
        width = std::min(width, 400);
        // The largest double in `%f` has 309 digits before the point; with a sign, the point and
        // 100 decimals that makes 411 characters.
        precision = std::min(precision, 100);
        std::string spec = "%" + flags;
        if (width >= 0)
            spec += std::to_string(width);
        if (precision >= 0)
            spec += "." + std::to_string(precision);

        bool leftAlign = flags.find('-') != std::string::npos;
        char buffer[512];
        switch (conversion) {
        case '@':
        case 's':
        case 'S': {
            const FormatArg* arg = takeArg(position);
            if (!arg || missing) {
                out.append(written);
                break;
            }
            std::string text = arg->description();
            // Precision cuts `%s` and `%S` but not `%@`, and it does so before padding: "%.2s"
            // writes "hello" as "he".
            if (conversion != '@' && precision >= 0 && static_cast<int>(text.size()) > precision)
                text.resize(precision);
            out += pad(std::move(text), width, leftAlign);
            break;
        }
        case 'd':
        case 'i': {
            const FormatArg* arg = takeArg(position);
            if (!arg || missing) {
                out.append(written);
                break;
            }
            // The value is always passed as 64 bits, so "lld" replaces whatever length was
            // written; "%05d" with 42 becomes "%05lld" and gives "00042".
            std::snprintf(buffer, sizeof(buffer), (spec + "lld").c_str(), static_cast<long long>(arg->asSigned()));
            out += buffer;
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            const FormatArg* arg = takeArg(position);
            if (!arg || missing) {
                out.append(written);
                break;
            }
            // As with `%d`, the length is fixed at 64 bits, so -1 in `%x` gives sixteen f's.
            std::snprintf(buffer, sizeof(buffer), (spec + "ll" + conversion).c_str(),
                static_cast<unsigned long long>(arg->asUnsigned()));
            out += buffer;
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            const FormatArg* arg = takeArg(position);
            if (!arg || missing) {
                out.append(written);
                break;
            }
            int n = std::snprintf(buffer, sizeof(buffer), (spec + conversion).c_str(), arg->asReal());
            // snprintf returns the length the full text needs. If that exceeds the buffer, the
            // text is written again into a string with one extra byte for the terminator, which
            // resize then cuts off.
            if (n >= static_cast<int>(sizeof(buffer))) {
                std::string big(n + 1, '\0');
                std::snprintf(big.data(), big.size(), (spec + conversion).c_str(), arg->asReal());
                big.resize(n);
                out += big;
            } else {
                out += buffer;
            }
            break;
        }
        case 'c':
        case 'C': {
            const FormatArg* arg = takeArg(position);
            if (!arg || missing) {
                out.append(written);
                break;
            }
            // The argument is a code point, which may need several bytes, while snprintf's `%c`
            // writes just one.
            std::string text;
            appendUTF8(text, static_cast<uint32_t>(arg->asUnsigned()));
            out += pad(std::move(text), width, leftAlign);
            break;
        }
        case 'p': {
            const FormatArg* arg = takeArg(position);
            if (!arg || missing) {
                out.append(written);
                break;
            }
            std::snprintf(buffer, sizeof(buffer), "%p", arg->pointer());
            // C libraries differ in how they write a null pointer, so it gets a fixed text. Width
            // and alignment are applied here because the call above passes a bare "%p".
            out += pad(arg->kind() == FormatArg::Kind::Null ? "0x0" : buffer, width, leftAlign);
            break;
        }
        default:
            // An unknown conversion takes no value, so later ones keep theirs: "%y %d" with 7
            // gives "%y 7".
            out.append(written);
            break;
        }
    }
    return out;
}

} // namespace platform
