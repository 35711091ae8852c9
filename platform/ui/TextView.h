/*
 * Declares a scroll view that holds one string in one style. The font, colour and alignment
 * setters all write to that style, which both layout and drawing read, so the measured size and
 * the drawn text agree. Whether the view can take the keyboard depends on its editable flag.
 */
#pragma once

#include "platform/graphics/Text.h"
#include "platform/ui/ScrollView.h"

#include <string>

namespace platform {

// Several lines of text, scrollable, editable unless told otherwise.
class TextView : public ScrollView {
    PLATFORM_OBJECT(TextView, ScrollView)
public:
    TextView();
    explicit TextView(const Rect& frame);

    const std::string& text() const { return m_text; }
    // Unlike the style setters, this also asks for layout and redrawing.
    void setText(std::string);
    const Font& font() const { return m_style.font; }
    void setFont(const Font& font) { m_style.font = font; }
    const Color& textColor() const { return m_style.color; }
    void setTextColor(const Color& color) { m_style.color = color; }
    TextAlignment textAlignment() const { return m_style.alignment; }
    void setTextAlignment(TextAlignment alignment) { m_style.alignment = alignment; }
    bool isEditable() const { return m_isEditable; }
    void setEditable(bool editable) { m_isEditable = editable; }

    // A read-only view, or one with interaction turned off, refuses first responder status.
    bool canBecomeFirstResponder() const override { return m_isEditable && isUserInteractionEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    void layoutSubviews() override;
    void drawRect(BitmapContext&, const Rect&) override;
    // text, font, textColor, editable.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

private:
    std::string m_text;
    TextStyle m_style;
    bool m_isEditable { true };
};

} // namespace platform
