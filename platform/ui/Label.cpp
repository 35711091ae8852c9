/*
 * Measures, places and draws a label's text. Setters store a property and ask for a redraw, and
 * what is drawn is worked out from that state each time: effectiveStyle settles colour and font
 * size, textRectForBounds places the text vertically, and drawRect paints the shadow and then the
 * text there. The shrunken size is kept in a cache that const methods fill in. drawingRectForLayer
 * reports how far the drawing may reach past the bounds, and setLayoutProperty feeds values from
 * layouts into the same setters.
 */
#include "platform/ui/Label.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/ui/LayoutCoder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace platform {

// The height of one line in a font, measured once per font and size; labels ask it at every drawing
// (on the main thread, as all view drawing).
static double lineHeightOf(const Font& font)
{
    // Entries stay for the life of the process, and two fonts with the same name and size share
    // one height.
    static std::map<std::pair<std::string, double>, double> heights;
    auto key = std::pair { font.fontName(), font.pointSize() };
    auto found = heights.find(key);
    if (found == heights.end())
        found = heights.emplace(key, font.lineHeight()).first;
    return found->second;
}

Label::Label()
    : Label(Rect {})
{
}

Label::Label(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
    m_style.font = Font::systemFontOfSize(17);
}

void Label::setText(std::string text)
{
    m_text = std::move(text);
    setNeedsDisplay();
}

void Label::setFont(const Font& font)
{
    m_style.font = font;
    setNeedsDisplay();
}

void Label::setTextColor(const Color& color)
{
    m_style.color = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    m_style.alignment = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines)
{
    // Negative counts are stored as 0, which stands for as many lines as the bounds hold.
    m_style.numberOfLines = std::max(lines, 0);
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    m_style.lineBreakMode = mode;
    setNeedsDisplay();
}

void Label::setShadowColor(std::optional<Color> color)
{
    m_shadowColor = color;
    setNeedsDisplay();
}

void Label::setShadowOffset(Size offset)
{
    m_shadowOffset = offset;
    setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjustsFontSizeToFitWidth = adjusts;
    setNeedsDisplay();
}

void Label::setMinimumScaleFactor(double factor)
{
    // A factor of 0 is kept as given; fittedPointSize raises it to a tenth when it works out the
    // smallest size.
    m_minimumScaleFactor = std::clamp(factor, 0.0, 1.0);
    setNeedsDisplay();
}

void Label::setBaselineAdjustment(BaselineAdjustment adjustment)
{
    m_baselineAdjustment = adjustment;
    setNeedsDisplay();
}

void Label::setEnabled(bool enabled)
{
    m_isEnabled = enabled;
    setNeedsDisplay();
}

void Label::setHighlightedTextColor(std::optional<Color> color)
{
    m_highlightedTextColor = color;
    setNeedsDisplay();
}

void Label::setHighlighted(bool highlighted)
{
    m_isHighlighted = highlighted;
    setNeedsDisplay();
}

// Expects a non-empty text and a positive width, which effectiveStyle checks before it calls.
double Label::fittedPointSize() const
{
    double width = bounds().width();
    double size = m_style.font.pointSize();
    // The cached entry is compared with every input of the result, so no setter has to clear it: a
    // new text, font, width or scale simply fails to match.
    if (m_fittedSize && m_fittedSize->text == m_text && m_fittedSize->font == m_style.font
        && m_fittedSize->width == width && m_fittedSize->minimumScaleFactor == m_minimumScaleFactor)
        return m_fittedSize->pointSize;
    // Text is measured without hinting, so its width grows in proportion to the size: one
    // measurement gives the size that fits (kept to a hundredth of a point, rounded down).
    double textWidth = sizeWithFont(m_text, m_style.font).width;
    double fitted = size;
    // For size 20, a text 150 wide and a box of 120, the ratio gives 16, and the tiny subtraction
    // before rounding down turns that into 15.99, so an exact fit still lands just under the
    // width. With a minimum scale of 0.9 the smallest size, 18, wins instead, and the text stays
    // wider than the box.
    if (textWidth > width) {
        double smallest = size * std::max(m_minimumScaleFactor, 0.1);
        fitted = std::max(smallest, std::floor(size * width / textWidth * 100 - 1e-6) / 100);
    }
    // Stored even when nothing had to shrink, so a text that fits is not measured again at the
    // next drawing.
    m_fittedSize = FittedSize { m_text, m_style.font, width, m_minimumScaleFactor, fitted };
    return fitted;
}

TextStyle Label::effectiveStyle() const
{
    TextStyle style = m_style;
    if (m_isHighlighted && m_highlightedTextColor)
        style.color = *m_highlightedTextColor;
    // Comes after the highlight colour is chosen, so a disabled label dims whichever colour
    // applies: alpha 0.8 becomes 0.4.
    if (!m_isEnabled)
        style.color = style.color.colorWithAlphaComponent(style.color.alpha() * 0.5);
    double width = bounds().width();
    if (!m_adjustsFontSizeToFitWidth || style.numberOfLines != 1 || m_text.empty() || width <= 0)
        return style;
    if (double fitted = fittedPointSize(); fitted != m_style.font.pointSize())
        style.font = m_style.font.fontWithSize(fitted);
    return style;
}

// The font size comes from the view's own bounds, not from the area passed in, so an area of
// another width is still laid out at the size chosen for the bounds.
Rect Label::textRectForBounds(const Rect& area) const
{
    TextStyle style = effectiveStyle();
    bool isOneLine = style.numberOfLines == 1;
    // One line is measured without the area's height, so a low box has no influence on it.
    Size used = boundingSizeForText(m_text, style, { area.width(), isOneLine ? 0 : area.height() });
    // Lines are never cut through their glyphs: a box shorter than one line still shows that line.
    double height = isOneLine
        ? used.height
        : std::max(std::min(used.height, area.height()), std::min(used.height, style.font.lineHeight()));
    double y = area.y() + (area.height() - height) / 2;
    if (isOneLine && style.font.pointSize() != m_style.font.pointSize()
        && m_baselineAdjustment != BaselineAdjustment::AlignCenters) {
        // The shrunk line keeps the full-size line's baseline (or its top).
        double fullHeight = sizeWithFont(m_text, m_style.font).height;
        double fullTop = area.y() + (area.height() - fullHeight) / 2;
        // Setting the top plus the small ascender equal to the full-size top plus the full
        // ascender gives this y. With ascenders of 10 and 8 the shrunk line starts 2 points lower
        // than the full one would.
        y = m_baselineAdjustment == BaselineAdjustment::AlignBaselines
            ? fullTop + m_style.font.ascender() - style.font.ascender()
            : fullTop;
    }
    return { area.x(), y, area.width(), height };
}

Rect Label::drawingRectForLayer(const Layer&, const Rect& bounds) const
{
    if (m_text.empty())
        return bounds;
    // A box a line high holds its text (a shrunk line stays within the full one), so only a
    // shorter box needs its text measured; this is asked at every drawing.
    Rect text = bounds.height() >= lineHeightOf(effectiveStyle().font) + 1 ? bounds : textRectForBounds(bounds);
    // The shadow is the same text moved, so the reach grows only towards the offset; the default
    // offset of (0, -1) adds one point at the top.
    if (m_shadowColor && !m_shadowColor->isClear())
        text = text.unionWith(text.offsetBy(m_shadowOffset.width, m_shadowOffset.height));
    // Joined with the bounds so the result always covers at least the layer's own box.
    return text.unionWith(bounds);
}

// Measures with the full-size font, not the shrunken one, so a label resized to this answer has
// room for its text unshrunk. A single line ignores the proposed width.
Size Label::sizeThatFits(Size size) const
{
    if (m_text.empty())
        return {};
    if (m_style.numberOfLines == 1)
        return sizeWithFont(m_text, m_style.font);
    // A width of zero or less counts as no limit, replaced by one so large that in practice only
    // line breaks in the text split it.
    return boundingSizeForText(m_text, m_style, { size.width > 0 ? size.width : 1e6, 0 });
}

void Label::drawRect(BitmapContext& context, const Rect&)
{
    if (m_text.empty())
        return;
    TextStyle style = effectiveStyle();
    Rect area = textRectForBounds(bounds());
    // Painted first so the text lies over it. The shadow colour replaces the style's colour
    // entirely, so highlighting and dimming do not affect it.
    if (m_shadowColor && !m_shadowColor->isClear()) {
        TextStyle shadow = style;
        shadow.color = *m_shadowColor;
        context.drawText(m_text, area.offsetBy(m_shadowOffset.width, m_shadowOffset.height), shadow);
    }
    context.drawText(m_text, area, style);
}

// The position of a name in this table and the two below is cast straight to the enum in
// setLayoutProperty, so their order must follow the enum values.
static const char* const alignmentNames[] = { "left", "center", "right", "justified" };
static const char* const baselineAdjustmentNames[] = { "alignBaselines", "alignCenters", "none" };
static const char* const lineBreakNames[]
    = { "wordWrap", "charWrap", "clip", "truncateHead", "truncateTail", "truncateMiddle" };

// Goes through the public setters, so layout values get the same clamping and redraw as calls from
// code. A key not known here is left to View, whose answer is returned.
bool Label::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key == "text")
        setText(coder.stringValue(value));
    else if (key == "font")
        setFont(coder.fontValue(value));
    else if (key == "textColor")
        setTextColor(coder.colorValue(value));
    else if (key == "textAlignment")
        setTextAlignment(static_cast<TextAlignment>(coder.nameIndex(value, alignmentNames)));
    else if (key == "numberOfLines")
        setNumberOfLines(static_cast<int>(coder.integerValue(value)));
    else if (key == "lineBreakMode")
        setLineBreakMode(static_cast<LineBreakMode>(coder.nameIndex(value, lineBreakNames)));
    else if (key == "shadowColor")
        setShadowColor(coder.colorValue(value));
    else if (key == "shadowOffset")
        setShadowOffset(coder.sizeValue(value));
    else if (key == "adjustsFontSizeToFitWidth")
        setAdjustsFontSizeToFitWidth(coder.boolValue(value));
    else if (key == "minimumScaleFactor")
        setMinimumScaleFactor(coder.doubleValue(value));
    else if (key == "baselineAdjustment")
        setBaselineAdjustment(static_cast<BaselineAdjustment>(coder.nameIndex(value, baselineAdjustmentNames)));
    else if (key == "enabled")
        setEnabled(coder.boolValue(value));
    else if (key == "highlightedTextColor")
        setHighlightedTextColor(coder.colorValue(value));
    else if (key == "highlighted")
        setHighlighted(coder.boolValue(value));
    else
        return View::setLayoutProperty(key, value, coder);
    return true;
}

} // namespace platform
