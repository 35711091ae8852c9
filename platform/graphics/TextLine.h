#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class BitmapContext;

// One line of text shaped into glyphs, so a caller can place each glyph itself (text along a
// curve). Glyphs are in line order across all runs.
class TextLine {
public:
    struct Glyph {
        // The glyph's advance, in points.
        double width { 0 };
        // The glyph's ink relative to its origin on the baseline (y down).
        Rect imageBounds;
        // The run this glyph belongs to; a run is drawn with one face.
        size_t runIndex { 0 };
        // True when the face that draws the glyph is not the line's font (the text needed another face).
        bool isSubstituted { false };
    };

    TextLine(const std::string& text, const Font&);
    ~TextLine();
    TextLine(const TextLine&) = delete;
    TextLine& operator=(const TextLine&) = delete;

    const Font& font() const { return m_font; }
    const std::vector<Glyph>& glyphs() const { return m_glyphs; }
    size_t runCount() const;
    double typographicWidth() const { return m_width; }
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }

    // Draws one glyph with its origin (on the baseline) at `origin` in the context's current space.
    void drawGlyph(BitmapContext&, size_t index, Point origin, const Color&) const;
    // Draws the whole line with its first baseline origin at `origin`.
    void draw(BitmapContext&, Point origin, const Color&) const;

private:
    struct Shaping;
    Font m_font;
    std::string m_text;
    std::vector<Glyph> m_glyphs;
    std::unique_ptr<Shaping> m_shaping;
    double m_width { 0 };
    double m_ascent { 0 };
    double m_descent { 0 };
};

} // namespace platform
