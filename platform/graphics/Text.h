#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

#include <string>

namespace platform {

enum class TextAlignment { Left, Center, Right, Justified };

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// How a block of text is laid out and drawn.
struct TextStyle {
    Font font;
    Color color { Color::blackColor() };
    TextAlignment alignment { TextAlignment::Left };
    LineBreakMode lineBreakMode { LineBreakMode::TruncateTail };
    // 0 means as many lines as the box holds.
    int numberOfLines { 1 };
};

// Text measurement. Hinting is off and glyph positions are not rounded, so a text measures the same
// in every run and at every scale; compare results with these functions, not with literal numbers.

// The size of the text on one line, not wrapped.
Size sizeWithFont(const std::string& text, const Font&); // sizeWithFont:
// The size the text takes when wrapped into a box of the given width, at most the box's height
// (a height of 0 or less means no limit).
Size sizeWithFontConstrainedToSize(const std::string& text, const Font&, Size box,
    LineBreakMode = LineBreakMode::WordWrap); // sizeWithFont:constrainedToSize:lineBreakMode:
// The same for a style that may limit the number of lines.
Size boundingSizeForText(const std::string& text, const TextStyle&, Size box);

} // namespace platform
