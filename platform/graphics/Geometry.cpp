/*
 * Builds the brace texts for points, sizes and rectangles; the rectangle's text is put together
 * from the other two, so changing either one changes it too.
 */
#include "platform/graphics/Geometry.h"

#include "platform/base/Format.h"

namespace platform {

std::string formatDescription(const Point& point)
{
    return "{" + formatRealShortest(point.x) + ", " + formatRealShortest(point.y) + "}";
}

std::string formatDescription(const Size& size)
{
    return "{" + formatRealShortest(size.width) + ", " + formatRealShortest(size.height) + "}";
}

std::string formatDescription(const Rect& rect)
{
    return "{" + formatDescription(rect.origin) + ", " + formatDescription(rect.size) + "}";
}

} // namespace platform
