/*
 * Clamps colour components to 0 to 1 and writes colours as text.
 */
#include "platform/graphics/Color.h"

#include "platform/base/Format.h"

#include <algorithm>

namespace platform {

static double clampComponent(double value)
{
    // Negated so that NaN, which fails every comparison, becomes 0 as negatives do.
    if (!(value > 0))
        return 0;
    return std::min(value, 1.0);
}

Color::Color(double red, double green, double blue, double alpha)
    : m_red(clampComponent(red))
    , m_green(clampComponent(green))
    , m_blue(clampComponent(blue))
    , m_alpha(clampComponent(alpha))
{
}

Color Color::fromBytes(int red, int green, int blue, double alpha)
{
    // Dividing by 255.0 keeps the fraction: 128 gives about 0.502, where integer division would
    // give 0.
    return Color(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

std::string formatDescription(const Color& color)
{
    return format("rgba(%@, %@, %@, %@)", formatRealShortest(color.red()), formatRealShortest(color.green()),
        formatRealShortest(color.blue()), formatRealShortest(color.alpha()));
}

} // namespace platform
