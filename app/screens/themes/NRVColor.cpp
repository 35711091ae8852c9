/*
 * Builds colours from float components or from hexadecimal text. Both text factories end in one
 * function, which scans the text into a number, cuts three bytes out of it and divides each by
 * 255; alpha comes from the caller alone, not from the text. Text that does not scan still gives a
 * colour, black with the caller's alpha, so no caller has to handle null.
 */
#include "app/screens/themes/NRVColor.h"

#include <cctype>
#include <limits>

NRVColor::NRVColor(float red, float green, float blue, float alpha)
    : NRVColor(std::nullopt, red, green, blue, alpha)
{
}

NRVColor::NRVColor(std::optional<std::string> name, float red, float green, float blue, float alpha)
    : m_colorName(std::move(name))
    , m_red(red)
    , m_green(green)
    , m_blue(blue)
    , m_alpha(alpha)
{
}

std::optional<uint32_t> NRVColor::scanHexInt(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    auto isHexDigit
        = [&](size_t index) { return index < text.size() && std::isxdigit(static_cast<unsigned char>(text[index])); };
    // "0x" counts as a prefix only when a digit follows it; otherwise its "0" is the number.
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') && isHexDigit(at + 2))
        at += 2;
    if (!isHexDigit(at))
        return std::nullopt;
    uint64_t value = 0;
    for (; isHexDigit(at); ++at) {
        char digit = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
        value = value * 16 + static_cast<uint64_t>(digit <= '9' ? digit - '0' : digit - 'a' + 10);
        // Tested after each digit, so value is at most 32 bits wide before it is multiplied again
        // and the 64-bit arithmetic cannot wrap, however long the text is.
        if (value > std::numeric_limits<uint32_t>::max()) {
            // The scanner reads every digit and answers the largest number.
            while (isHexDigit(at))
                ++at;
            return std::numeric_limits<uint32_t>::max();
        }
    }
    return static_cast<uint32_t>(value);
}

std::shared_ptr<NRVColor> NRVColor::initWithHexColorAlpha(std::string_view hex, float alpha)
{
    return initWithNameHexColorAlpha(std::nullopt, hex, alpha);
}

std::shared_ptr<NRVColor> NRVColor::initWithNameHexColorAlpha(
    std::optional<std::string> name, std::string_view hex, float alpha)
{
    auto value = scanHexInt(hex);
    if (!value)
        return std::make_shared<NRVColor>(std::move(name), 0, 0, 0, alpha);
    // Bits 24 to 31 are dropped: "FF8000" gives 255, 128 and 0, and "80FF8000" gives the same
    // three.
    auto component = [&](int shift) { return static_cast<float>((*value >> shift) & 0xFF) / 255.0f; };
    return std::make_shared<NRVColor>(std::move(name), component(16), component(8), component(0), alpha);
}
