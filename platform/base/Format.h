#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

class Object;

// The shortest text that reads back as the same double ("1.5", "0.1", "100").
std::string formatRealShortest(double);

// One argument of a formatted text. Anything with a free `formatDescription(const T&)` found by
// argument-dependent look-up can be passed too; it is used for `%@`.
class FormatArg {
public:
    enum class Kind { Null, String, Signed, Unsigned, Real, Pointer };

    FormatArg(std::nullptr_t)
        : m_kind(Kind::Null)
    {
    }
    FormatArg(const char* text)
        : m_kind(text ? Kind::String : Kind::Null)
        , m_text(text ? text : "")
    {
    }
    FormatArg(std::string text)
        : m_kind(Kind::String)
        , m_text(std::move(text))
    {
    }
    FormatArg(std::string_view text)
        : m_kind(Kind::String)
        , m_text(text)
    {
    }
    FormatArg(bool value)
        : m_kind(Kind::Signed)
        , m_signed(value ? 1 : 0)
    {
    }
    FormatArg(char value)
        : m_kind(Kind::Signed)
        , m_signed(value)
    {
    }
    template <typename T>
    requires(std::is_integral_v<T>&& std::is_signed_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>)
        FormatArg(T value)
        : m_kind(Kind::Signed)
        , m_signed(value)
    {
    }
    template <typename T>
    requires(std::is_integral_v<T>&& std::is_unsigned_v<T> && !std::is_same_v<T, bool>) FormatArg(T value)
        : m_kind(Kind::Unsigned)
        , m_unsigned(value)
    {
    }
    template <typename T>
    requires std::is_enum_v<T> FormatArg(T value)
        : FormatArg(static_cast<std::underlying_type_t<T>>(value))
    {
    }
    FormatArg(double value)
        : m_kind(Kind::Real)
        , m_real(value)
    {
    }
    FormatArg(float value)
        : m_kind(Kind::Real)
        , m_real(value)
    {
    }
    FormatArg(const void* pointer)
        : m_kind(pointer ? Kind::Pointer : Kind::Null)
        , m_pointer(pointer)
    {
    }
    FormatArg(const Object& object);
    FormatArg(const Object* object);
    template <typename T>
    requires std::is_base_of_v<Object, T> FormatArg(const std::shared_ptr<T>& object)
        : FormatArg(static_cast<const Object*>(object.get()))
    {
    }
    template <typename T>
    requires(!std::is_base_of_v<Object, T> && !std::is_convertible_v<const T&, std::string_view>
            && !std::is_arithmetic_v<T> && requires(const T& v) { formatDescription(v); })
    FormatArg(const T& value)
        : m_kind(Kind::String)
        , m_text(formatDescription(value))
    {
    }

    Kind kind() const { return m_kind; }
    // The `%@` form: the object's description, the number's text, "(null)" for nothing.
    std::string description() const;
    const std::string& text() const { return m_text; }
    int64_t asSigned() const;
    uint64_t asUnsigned() const;
    double asReal() const;
    const void* pointer() const { return m_pointer; }

private:
    Kind m_kind;
    std::string m_text;
    int64_t m_signed { 0 };
    uint64_t m_unsigned { 0 };
    double m_real { 0 };
    const void* m_pointer { nullptr };
};

// Formats a text written the way the system's texts are: `%@`, `%d`, `%i`, `%u`, `%lu`, `%ld`,
// `%lld`, `%x`, `%f`, `%.1f`, `%02d`, `%e`, `%g`, `%s`, `%c`, `%p`, `%%`, widths, precisions and flags,
// `*` widths, and positional arguments (`%1$@`). A conversion without its argument is kept as written.
std::string formatArgs(std::string_view format, std::span<const FormatArg> args);

template <typename... Args> std::string format(std::string_view text, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        return formatArgs(text, {});
    } else {
        const FormatArg list[] = { FormatArg(args)... };
        return formatArgs(text, list);
    }
}

} // namespace platform
