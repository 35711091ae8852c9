/*
 * Shows wrapped text inside a scroll view and ties the keyboard to first responder status. Setting
 * the text asks for layout and drawing; layout measures the text to set the scrollable height, and
 * drawing measures it again with the same width and style.
 */
#include "platform/ui/TextView.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LayoutCoder.h"

namespace platform {

namespace {
    // Kept free on all four sides: a view 320 wide wraps its text at 304, and the content is 16
    // taller than the text.
    constexpr double kTextInset = 8;
}

TextView::TextView()
{
    m_style.font = Font::systemFontOfSize(12);
    m_style.lineBreakMode = LineBreakMode::WordWrap;
    m_style.numberOfLines = 0;
}

TextView::TextView(const Rect& frame)
    : ScrollView(frame)
{
    m_style.font = Font::systemFontOfSize(12);
    m_style.lineBreakMode = LineBreakMode::WordWrap;
    m_style.numberOfLines = 0;
}

void TextView::setText(std::string text)
{
    m_text = std::move(text);
    setNeedsLayout();
    setNeedsDisplay();
}

bool TextView::becomeFirstResponder()
{
    // Read before the base call changes it, so a repeated call on the present first responder does
    // not show the keyboard again.
    bool was = isFirstResponder();
    if (!ScrollView::becomeFirstResponder())
        return false;
    if (!was)
        Keyboard::show();
    return true;
}

bool TextView::resignFirstResponder()
{
    bool was = isFirstResponder();
    if (!ScrollView::resignFirstResponder())
        return false;
    // If another responder has already taken over, the keyboard stays up for it.
    if (was && !currentFirstResponder())
        Keyboard::hide();
    return true;
}

void TextView::layoutSubviews()
{
    double width = bounds().width() - 2 * kTextInset;
    auto size = boundingSizeForText(m_text, m_style, { width, 0 });
    setContentSize({ bounds().width(), size.height + 2 * kTextInset });
}

void TextView::drawRect(BitmapContext& context, const Rect&)
{
    // Must match the width used in layoutSubviews, or the drawn lines would not fit the content
    // size.
    double width = bounds().width() - 2 * kTextInset;
    auto size = boundingSizeForText(m_text, m_style, { width, 0 });
    context.drawText(m_text, { kTextInset, kTextInset, width, size.height }, m_style);
}

bool TextView::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key == "text")
        setText(coder.stringValue(value));
    else if (key == "font")
        setFont(coder.fontValue(value));
    else if (key == "textColor")
        setTextColor(coder.colorValue(value));
    else if (key == "editable")
        setEditable(coder.boolValue(value));
    else
        return ScrollView::setLayoutProperty(key, value, coder);
    return true;
}

} // namespace platform
