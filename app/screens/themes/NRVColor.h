#pragma once

#include "platform/base/Object.h"
#include "platform/graphics/Color.h"

#include <optional>
#include <string>
#include <string_view>

// One named colour of a theme, as the theme documents write it: components from 0 to 1, or a
// hexadecimal text with red in bits 16-23, green in 8-15 and blue in 0-7. Immutable once made.
class NRVColor : public platform::Object {
    PLATFORM_OBJECT(NRVColor, platform::Object)
public:
    NRVColor() = default;
    NRVColor(float red, float green, float blue, float alpha); // initWithRed:green:blue:alpha:
    NRVColor(std::optional<std::string> name, float red, float green, float blue,
        float alpha); // initWithName:red:green:blue:alpha:

    static std::shared_ptr<NRVColor> initWithHexColorAlpha(
        std::string_view hex, float alpha); // initWithHexColor:alpha:
    static std::shared_ptr<NRVColor> initWithNameHexColorAlpha(
        std::optional<std::string> name, std::string_view hex, float alpha); // initWithName:hexColor:alpha:

    // The platform's hexadecimal scanner: leading white space, an optional "0x" or "0X", then one
    // unsigned number of as many hexadecimal digits as follow (too large a number reads as the
    // largest one). Nothing when no digit follows; a number sign does not scan.
    static std::optional<uint32_t> scanHexInt(std::string_view);

    const std::optional<std::string>& colorName() const { return m_colorName; }
    float redComponent() const { return m_red; }
    float greenComponent() const { return m_green; }
    float blueComponent() const { return m_blue; }
    float alphaComponent() const { return m_alpha; }

    platform::Color platformColor() const { return platform::Color(m_red, m_green, m_blue, m_alpha); }

private:
    std::optional<std::string> m_colorName;
    float m_red { 0 };
    float m_green { 0 };
    float m_blue { 0 };
    float m_alpha { 0 };
};
