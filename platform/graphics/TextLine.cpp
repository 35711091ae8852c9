/*
 * Shapes a string into one line of glyphs through Pango, keeps what is needed to draw them later,
 * and draws them one at a time through cairo. The constructor lays the text out once and copies
 * out each glyph's measurements, along with a reference to its font; the layout itself is not
 * kept. Drawing reads only those copies, and both shaping and drawing a glyph take the Pango lock.
 */
#include "platform/graphics/TextLine.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/PangoSupport.h"

using platform::drawing::cairoLibrary;
using platform::drawing::pangoLibrary;

namespace platform {

// What drawing needs from Pango for each glyph. The constructor appends to `refs` and `m_glyphs`
// together, so one index serves both and they must stay the same length.
struct TextLine::Shaping {
    struct GlyphRef {
        PangoFont* font;
        PangoGlyph glyph;
    };
    std::vector<GlyphRef> refs;
    size_t runCount { 0 };

    ~Shaping()
    {
        // Each entry holds its own reference, even when neighbours share a font, so each is
        // released once.
        for (auto& ref : refs)
            pangoLibrary().g_object_unref(ref.font);
    }
};

TextLine::TextLine(const std::string& text, const Font& font)
    : m_font(font)
    , m_text(text)
    , m_shaping(std::make_unique<Shaping>())
{
    std::lock_guard guard(pango::lock());
    TextStyle style;
    style.font = font;
    style.lineBreakMode = LineBreakMode::Clip;
    auto layout = pango::createLayout(pango::measuringContext(), text, style, 0, 0);
    PangoLayoutLine* line = pangoLibrary().pango_layout_get_line_readonly(layout.get(), 0);
    // Without a line the object stays valid but empty: no glyphs, no runs and zero metrics.
    if (!line)
        return;
    PangoRectangle logical;
    pangoLibrary().pango_layout_line_get_extents(line, nullptr, &logical);
    m_width = static_cast<double>(logical.width) / PANGO_SCALE;
    // Pango measures y downwards from the baseline, so the top of the line is negative. With y
    // -14336 and height 19456, at 1024 units a point, the ascent is 14 and the descent 5.
    m_ascent = static_cast<double>(-logical.y) / PANGO_SCALE;
    m_descent = static_cast<double>(logical.height + logical.y) / PANGO_SCALE;

    std::string wantedFamily = font.familyName();
    for (GSList* item = line->runs; item; item = item->next) {
        auto* run = static_cast<PangoGlyphItem*>(item->data);
        PangoFont* runFont = run->item->analysis.font;
        PangoFontDescription* description = pangoLibrary().pango_font_describe(runFont);
        // The family name belongs to the description, so compare before freeing it.
        bool substituted = wantedFamily != pangoLibrary().pango_font_description_get_family(description);
        pangoLibrary().pango_font_description_free(description);
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
            PangoGlyphInfo& info = run->glyphs->glyphs[i];
            PangoRectangle ink;
            pangoLibrary().pango_font_get_glyph_extents(runFont, info.glyph, &ink, nullptr);
            Glyph glyph;
            glyph.width = static_cast<double>(info.geometry.width) / PANGO_SCALE;
            glyph.imageBounds = Rect(static_cast<double>(ink.x) / PANGO_SCALE, static_cast<double>(ink.y) / PANGO_SCALE,
                static_cast<double>(ink.width) / PANGO_SCALE, static_cast<double>(ink.height) / PANGO_SCALE);
            glyph.runIndex = m_shaping->runCount;
            glyph.isSubstituted = substituted;
            m_glyphs.push_back(glyph);
            // The reference keeps the font alive after the layout goes at the end of this
            // constructor. The parentheses round g_object_ref stop GLib's macro of that name from
            // expanding, so the library table's member is called.
            m_shaping->refs.push_back({ static_cast<PangoFont*>((pangoLibrary().g_object_ref)(runFont)), info.glyph });
        }
        ++m_shaping->runCount;
    }
}

TextLine::~TextLine() = default;

size_t TextLine::runCount() const { return m_shaping->runCount; }

void TextLine::drawGlyph(BitmapContext& context, size_t index, Point origin, const Color& color) const
{
    if (index >= m_glyphs.size())
        return;
    std::lock_guard guard(pango::lock());
    auto* cr = static_cast<cairo_t*>(context.nativeContext());
    PangoGlyphString* glyphs = pangoLibrary().pango_glyph_string_new();
    pangoLibrary().pango_glyph_string_set_size(glyphs, 1);
    glyphs->glyphs[0].glyph = m_shaping->refs[index].glyph;
    // This gives back the advance in whole Pango units exactly, as dividing by 1024 and
    // multiplying again loses nothing in a double.
    glyphs->glyphs[0].geometry = { static_cast<int>(m_glyphs[index].width * PANGO_SCALE), 0, 0 };
    glyphs->glyphs[0].attr.is_cluster_start = 1;
    glyphs->log_clusters[0] = 0;
    // Saving and restoring keeps the glyph's colour out of whatever the context draws next.
    cairoLibrary().cairo_save(cr);
    cairoLibrary().cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
    cairoLibrary().cairo_move_to(cr, origin.x, origin.y);
    pangoLibrary().pango_cairo_show_glyph_string(cr, m_shaping->refs[index].font, glyphs);
    cairoLibrary().cairo_restore(cr);
    pangoLibrary().pango_glyph_string_free(glyphs);
}

void TextLine::draw(BitmapContext& context, Point origin, const Color& color) const
{
    // Each origin is the sum of the advances before it: from x 10, advances of 5 and 7 put the
    // glyphs at 10, 15 and 22.
    double x = origin.x;
    for (size_t i = 0; i < m_glyphs.size(); ++i) {
        drawGlyph(context, i, { x, origin.y }, color);
        x += m_glyphs[i].width;
    }
}

} // namespace platform
