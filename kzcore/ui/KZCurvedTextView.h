#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {
class TextLine;
}

// One line of text drawn along a circular arc: the glyphs are laid out as a normal line, then each
// is turned about a common centre so that the line follows the circle, upright along it. The arc
// starts at the point `radius` above the centre in the turned frame and runs clockwise; with the
// default rotation of 90 degrees that is the left end of the horizontal diameter, over the top.
class KZCurvedTextView : public platform::View {
    PLATFORM_OBJECT(KZCurvedTextView, platform::View)
public:
    static constexpr const char* kDefaultText = "Sample Cureved Text";

    // What `attributedString` answers: the text with its font and foreground colour.
    struct AttributedString {
        std::string string;
        platform::Font font;
        platform::Color foregroundColor;
    };

    // One glyph's share of the arc, measured for each drawing.
    struct GlyphRecord {
        // The glyph's typographic width, in points.
        float width { 0 };
        // Radians from the previous glyph's centre to this one's (from the arc's start for the first).
        float angle { 0 };
    };

    KZCurvedTextView();
    explicit KZCurvedTextView(const platform::Rect& frame); // initWithFrame:

    void drawRect(platform::BitmapContext&, const platform::Rect&) override; // drawRect:

    const std::optional<std::string>& text() const { return m_text; }
    // The only setter that asks for a redraw; the others show at the next one.
    void setText(std::optional<std::string>); // setText:
    // Degrees at the interface, radians inside.
    float arcSize() const;
    void setArcSize(double degrees); // setArcSize:
    float rotation() const;
    void setRotation(double degrees); // setRotation:
    AttributedString attributedString() const;
    bool showsGlyphBounds() const { return m_showsGlyphBounds; }
    void setShowsGlyphBounds(bool shows) { m_showsGlyphBounds = shows; } // setShowsGlyphBounds:
    float radius() const { return m_radius; }
    void setRadius(float radius) { m_radius = radius; } // setRadius:
    bool showsLineMetrics() const { return m_showsLineMetrics; }
    void setShowsLineMetrics(bool shows) { m_showsLineMetrics = shows; } // setShowsLineMetrics:
    const platform::Color& color() const { return m_color; }
    void setColor(const platform::Color& color) { m_color = color; } // setColor:
    bool dimsSubstitutedGlyphs() const { return m_dimsSubstitutedGlyphs; }
    void setDimsSubstitutedGlyphs(bool dims) { m_dimsSubstitutedGlyphs = dims; } // setDimsSubstitutedGlyphs:
    const std::optional<platform::Font>& font() const { return m_font; }
    void setFont(std::optional<platform::Font> font) { m_font = std::move(font); } // setFont:
    float shiftH() const { return m_shiftH; }
    void setShiftH(float shift) { m_shiftH = shift; } // setShiftH:
    float shiftV() const { return m_shiftV; }
    void setShiftV(float shift) { m_shiftV = shift; } // setShiftV:

    // Each glyph's width and its turn from the previous glyph's centre, for an arc of `arcSize` radians.
    static std::vector<GlyphRecord> measureGlyphs(const platform::TextLine&, float arcSize);

private:
    void setupInstance();

    std::optional<std::string> m_text;
    float m_arcSize { 0 };
    float m_rotation { 0 };
    bool m_showsGlyphBounds { false };
    float m_radius { 0 };
    bool m_showsLineMetrics { false };
    platform::Color m_color;
    bool m_dimsSubstitutedGlyphs { false };
    std::optional<platform::Font> m_font;
    float m_shiftH { 0 };
    float m_shiftV { 0 };
};
