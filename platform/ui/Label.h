#pragma once

#include "platform/graphics/Text.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace platform {

// Where a single line drawn in a smaller size sits: on the baseline the full size would have, on
// the same centre, or at the same top.
enum class BaselineAdjustment { AlignBaselines = 0, AlignCenters, None };

// Read-only text: one line by default, centred vertically in the bounds. The text is not cut at the
// bounds: a line taller than its label shows whole (its descenders below the box) unless the view
// clips to its bounds.
class Label : public View {
    PLATFORM_OBJECT(Label, View)
public:
    Label();
    explicit Label(const Rect& frame);

    const std::string& text() const { return m_text; }
    void setText(std::string);
    const Font& font() const { return m_style.font; }
    void setFont(const Font&);
    const Color& textColor() const { return m_style.color; }
    void setTextColor(const Color&);
    TextAlignment textAlignment() const { return m_style.alignment; }
    void setTextAlignment(TextAlignment);
    // 0: as many lines as the bounds hold.
    int numberOfLines() const { return m_style.numberOfLines; }
    void setNumberOfLines(int);
    LineBreakMode lineBreakMode() const { return m_style.lineBreakMode; }
    void setLineBreakMode(LineBreakMode);
    const std::optional<Color>& shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<Color> color);
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size offset);
    // A single line too wide for the bounds is drawn in a smaller size, down to the minimum scale
    // (at least a tenth of the font's size).
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSizeToFitWidth; }
    void setAdjustsFontSizeToFitWidth(bool);
    double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double);
    BaselineAdjustment baselineAdjustment() const { return m_baselineAdjustment; }
    void setBaselineAdjustment(BaselineAdjustment);
    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool);
    // The colour of the text while highlighted (in a selected table row); nothing keeps the text
    // colour.
    const std::optional<Color>& highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(std::optional<Color>);
    bool isHighlighted() const { return m_isHighlighted; }
    void setHighlighted(bool);

    // The style the text is drawn with in the present bounds (after shrinking to fit).
    TextStyle effectiveStyle() const;
    // Where the text goes for the bounds: whole lines, so it may reach past a box shorter than a line.
    Rect textRectForBounds(const Rect&) const;

    Size sizeThatFits(Size) const override;
    void drawRect(BitmapContext&, const Rect&) override;
    Rect drawingRectForLayer(const Layer&, const Rect& bounds) const override;
    // text, font, textColor, textAlignment, numberOfLines, lineBreakMode, shadowColor,
    // shadowOffset, adjustsFontSizeToFitWidth, minimumScaleFactor, baselineAdjustment ("alignBaselines",
    // "alignCenters", "none"), enabled, highlightedTextColor,
    // highlighted.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

private:
    // The size a shrinking label draws at, measured once for its text, font and width.
    double fittedPointSize() const;

    struct FittedSize {
        std::string text;
        Font font;
        double width { 0 };
        double minimumScaleFactor { 0 };
        double pointSize { 0 };
    };

    std::string m_text;
    mutable std::optional<FittedSize> m_fittedSize;
    std::optional<Color> m_highlightedTextColor;
    bool m_isHighlighted { false };
    TextStyle m_style;
    std::optional<Color> m_shadowColor;
    Size m_shadowOffset { 0, -1 };
    bool m_adjustsFontSizeToFitWidth { false };
    double m_minimumScaleFactor { 0 };
    BaselineAdjustment m_baselineAdjustment { BaselineAdjustment::AlignBaselines };
    bool m_isEnabled { true };
};

} // namespace platform
