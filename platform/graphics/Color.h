/*
 * A small colour value that is passed and compared by copy. The named colours and the other
 * factories build through the four-component constructor, which clamps, and no method changes a
 * component afterwards, so readers can rely on the 0 to 1 range.
 */
#pragma once

#include <string>

namespace platform {

// A colour in device RGB with alpha; each component from 0 to 1. Values are clamped when made.
class Color {
public:
    // Transparent black, equal to clearColor().
    constexpr Color() = default;
    Color(double red, double green, double blue, double alpha = 1.0);

    static Color colorWithRedGreenBlueAlpha(
        double red, double green, double blue, double alpha) // colorWithRed:green:blue:alpha:
    {
        return Color(red, green, blue, alpha);
    }
    // Components given as bytes (0 to 255), the way themes and layout files write them.
    static Color fromBytes(int red, int green, int blue, double alpha = 1.0);
    static Color colorWithWhiteAlpha(double white, double alpha)
    {
        return Color(white, white, white, alpha);
    } // colorWithWhite:alpha:
    static Color whiteColor() { return Color(1, 1, 1, 1); }
    static Color blackColor() { return Color(0, 0, 0, 1); }
    static Color clearColor() { return Color(0, 0, 0, 0); }
    static Color grayColor() { return Color(0.5, 0.5, 0.5, 1); }
    static Color redColor() { return Color(1, 0, 0, 1); }
    static Color greenColor() { return Color(0, 1, 0, 1); }
    static Color blueColor() { return Color(0, 0, 1, 1); }
    static Color darkGrayColor() { return Color(1.0 / 3, 1.0 / 3, 1.0 / 3, 1); }
    static Color lightGrayColor() { return Color(2.0 / 3, 2.0 / 3, 2.0 / 3, 1); }

    // Replaces the alpha rather than multiplying it: 0.5 on a colour of alpha 0.5 stays 0.5.
    Color colorWithAlphaComponent(double alpha) const { return Color(m_red, m_green, m_blue, alpha); }

    double red() const { return m_red; }
    double green() const { return m_green; }
    double blue() const { return m_blue; }
    double alpha() const { return m_alpha; }
    // Looks at alpha alone, so a red of alpha 0 is clear yet differs from clearColor().
    bool isClear() const { return m_alpha <= 0; }

    // Compares the doubles exactly: fromBytes(128, 128, 128) is not equal to grayColor(), as 128 /
    // 255 is not 0.5.
    bool operator==(const Color&) const = default;

private:
    double m_red { 0 };
    double m_green { 0 };
    double m_blue { 0 };
    double m_alpha { 0 };
};

// "rgba(1, 0.5, 0, 1)".
std::string formatDescription(const Color&);

} // namespace platform
