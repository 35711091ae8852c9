/*
 * Measures text by laying it out with Pango and reading back the layout's size; nothing is drawn.
 * Both font-based functions only build a TextStyle and pass it to boundingSizeForText, which holds
 * the Pango lock while the layout exists.
 */
#include "platform/graphics/Text.h"

#include "platform/graphics/PangoSupport.h"

#include <algorithm>
#include <cmath>

namespace platform {

Size boundingSizeForText(const std::string& text, const TextStyle& style, Size box)
{
    if (text.empty())
        return {};
    std::lock_guard guard(pango::lock());
    auto layout = pango::createLayout(pango::measuringContext(), text, style, box.width, box.height);
    Size size = pango::layoutSize(layout.get());
    if (box.width > 0)
        size.width = std::min(size.width, box.width);
    // Whole lines only: if two 16-point lines were asked to fit 40, the answer would be 32, not
    // 40.
    if (box.height > 0)
        size.height = std::min(pango::wholeLinesHeight(layout.get(), box.height), box.height);
    return size;
}

Size sizeWithFont(const std::string& text, const Font& font)
{
    TextStyle style;
    style.font = font;
    style.lineBreakMode = LineBreakMode::Clip;
    // The empty box is 0 by 0, so neither clamp applies.
    return boundingSizeForText(text, style, {});
}

Size sizeWithFontConstrainedToSize(const std::string& text, const Font& font, Size box, LineBreakMode mode)
{
    TextStyle style;
    style.font = font;
    style.lineBreakMode = mode;
    style.numberOfLines = 0;
    return boundingSizeForText(text, style, box);
}

} // namespace platform
