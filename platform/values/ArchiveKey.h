#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

namespace platform {

// A key asked of a keyed archive. A key written as a literal is constant text, so where it lies
// names it: a reader asking for the same fields record after record can tell it by its address
// instead of comparing its text again. Keys made at run time are compared by their text.
class ArchiveKey {
public:
    constexpr ArchiveKey() = default;
    // Only text the compiler can read is taken as constant: an array that could change is
    // refused while compiling, because its bytes cannot be read then.
    template <size_t N>
    consteval ArchiveKey(const char (&text)[N])
        : m_data(text)
        , m_size((N - 1) | kConstant)
    {
        if (text[N - 1] != '\0')
            throw "a key literal ends with its terminator";
    }
    template <typename Text>
        requires(!std::is_array_v<Text> && !std::is_same_v<Text, ArchiveKey>
            && std::is_convertible_v<const Text&, std::string_view>)
    ArchiveKey(const Text& text)
        : m_data(std::string_view(text).data())
        , m_size(std::string_view(text).size())
    {
    }

    std::string_view text() const { return std::string_view(m_data, m_size & ~kConstant); }
    operator std::string_view() const { return text(); }
    // Whether the text lies in constant storage for the whole run, so that its address names it.
    bool isConstant() const { return m_size & kConstant; }

private:
    // Kept in two words, so that a key is passed in registers. No text reaches the top bit of a
    // size, which marks constant text.
    static constexpr size_t kConstant = ~(~size_t(0) >> 1);
    const char* m_data { nullptr };
    size_t m_size { 0 };
};

} // namespace platform
