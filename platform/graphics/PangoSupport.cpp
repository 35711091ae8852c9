/*
 * Lays out text with Pango and reports its size in points. A context comes from the shared font
 * map and font options; createLayout puts text, a cached font description, alignment, wrapping and
 * truncation on it, and layoutSize and wholeLinesHeight read the result. The font map, the
 * options, the measuring context and the description cache are function statics without locking of
 * their own, so callers hold lock() across these calls.
 */
#include "platform/graphics/PangoSupport.h"

#include <cmath>
#include <map>
#include <string>
#include <tuple>

using platform::drawing::cairoLibrary;
using platform::drawing::pangoLibrary;

namespace platform::pango {

void GObjectDeleter::operator()(void* object) const
{
    // Drops one reference; the object itself goes only when no other holder is left.
    if (object)
        pangoLibrary().g_object_unref(object);
}

std::recursive_mutex& lock()
{
    // Never deleted, so code that runs during static destruction can still take it. It is
    // recursive, so a thread that already holds it may lock it again.
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

static PangoFontMap* fontMap()
{
    // One font map for the whole process; it caches the faces fontconfig found.
    static PangoFontMap* map = pangoLibrary().pango_cairo_font_map_new();
    return map;
}

static cairo_font_options_t* fontOptions()
{
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* made = cairoLibrary().cairo_font_options_create();
        cairoLibrary().cairo_font_options_set_hint_style(made, CAIRO_HINT_STYLE_NONE);
        // With metrics hinting off, advances stay fractional instead of being rounded to whole
        // device pixels.
        cairoLibrary().cairo_font_options_set_hint_metrics(made, CAIRO_HINT_METRICS_OFF);
        cairoLibrary().cairo_font_options_set_antialias(made, CAIRO_ANTIALIAS_GRAY);
        return made;
    }();
    return options;
}

GObjectPtr<PangoContext> createContext(cairo_t* cairo)
{
    // The new context arrives with a reference of its own, which the pointer takes over.
    GObjectPtr<PangoContext> context(pangoLibrary().pango_font_map_create_context(fontMap()));
    pangoLibrary().pango_context_set_round_glyph_positions(context.get(), FALSE);
    pangoLibrary().pango_cairo_context_set_font_options(context.get(), fontOptions());
    // Descriptions made here carry absolute sizes, which the resolution does not scale; at 72 a
    // size given in points would also come out one to one.
    pangoLibrary().pango_cairo_context_set_resolution(context.get(), 72);
    if (cairo)
        pangoLibrary().pango_cairo_update_context(cairo, context.get());
    return context;
}

PangoContext* measuringContext()
{
    // Releasing the pointer gives up its reference without dropping it, so the context is never
    // freed.
    static PangoContext* context = createContext().release();
    return context;
}

// The cache owns the result. A later call with a new font may empty the cache and free it, so use
// or copy the pointer before asking for another description.
const PangoFontDescription* fontDescription(const Font& font)
{
    // Screens use a handful of faces and sizes; each description is made once and kept.
    struct Key {
        std::string family;
        Font::Weight weight;
        bool isItalic;
        double size;
        bool operator<(const Key& other) const
        {
            // Sizes compare exactly, so 12 and 12.5 are separate entries.
            return std::tie(family, weight, isItalic, size)
                < std::tie(other.family, other.weight, other.isItalic, other.size);
        }
    };
    static auto* cache = new std::map<Key, PangoFontDescription*>;
    Key key { font.familyName(), font.weight(), font.isItalic(), font.pointSize() };
    auto found = cache->find(key);
    if (found == cache->end()) {
        // Every size a shrinking label tries would stay otherwise; past the limit, start over.
        if (cache->size() >= 512) {
            // The map holds plain pointers, so each description must be freed before the entries
            // are cleared.
            for (auto& [unused, description] : *cache)
                pangoLibrary().pango_font_description_free(description);
            cache->clear();
        }
        found = cache->emplace(std::move(key), createFontDescription(font)).first;
    }
    return found->second;
}

// The caller owns the result and frees it with pango_font_description_free, as the cache does.
PangoFontDescription* createFontDescription(const Font& font)
{
    PangoFontDescription* description = pangoLibrary().pango_font_description_new();
    std::string families = font.familyName();
    // Pango tries a comma-separated list in order, so the fallback serves where the first family
    // is missing or lacks a glyph.
    if (families != font.fallbackFamilyName())
        families += std::string(",") + font.fallbackFamilyName();
    pangoLibrary().pango_font_description_set_family(description, families.c_str());
    switch (font.weight()) {
    case Font::Weight::Light:
        pangoLibrary().pango_font_description_set_weight(description, PANGO_WEIGHT_LIGHT);
        break;
    case Font::Weight::Regular:
        pangoLibrary().pango_font_description_set_weight(description, PANGO_WEIGHT_NORMAL);
        break;
    case Font::Weight::Bold:
        pangoLibrary().pango_font_description_set_weight(description, PANGO_WEIGHT_BOLD);
        break;
    }
    pangoLibrary().pango_font_description_set_style(
        description, font.isItalic() ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
    // Absolute sizes are in Pango units, 1024 to a point: 12.5 becomes 12800. Negative sizes are
    // raised to 0, as Pango rejects them.
    pangoLibrary().pango_font_description_set_absolute_size(description, std::max(font.pointSize(), 0.0) * PANGO_SCALE);
    return description;
}

static PangoWrapMode wrapMode(LineBreakMode mode)
{
    // Word wrapping still breaks inside a word that is too long for a line of its own.
    return mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR;
}

static PangoEllipsizeMode ellipsizeMode(LineBreakMode mode)
{
    switch (mode) {
    case LineBreakMode::TruncateHead:
        return PANGO_ELLIPSIZE_START;
    case LineBreakMode::TruncateMiddle:
        return PANGO_ELLIPSIZE_MIDDLE;
    case LineBreakMode::TruncateTail:
        return PANGO_ELLIPSIZE_END;
    default:
        return PANGO_ELLIPSIZE_NONE;
    }
}

GObjectPtr<PangoLayout> createLayout(
    PangoContext* context, const std::string& text, const TextStyle& style, double width, double height)
{
    GObjectPtr<PangoLayout> layout(pangoLibrary().pango_layout_new(context));
    pangoLibrary().pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
    // The layout copies the description, so emptying the cache later does not affect it.
    pangoLibrary().pango_layout_set_font_description(layout.get(), fontDescription(style.font));

    switch (style.alignment) {
    case TextAlignment::Left:
        pangoLibrary().pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
        break;
    case TextAlignment::Center:
        pangoLibrary().pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
        break;
    case TextAlignment::Right:
        pangoLibrary().pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT);
        break;
    case TextAlignment::Justified:
        // Pango does not stretch the last line of a paragraph, so the left alignment places that
        // one.
        pangoLibrary().pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
        pangoLibrary().pango_layout_set_justify(layout.get(), TRUE);
        break;
    }

    PangoEllipsizeMode ellipsize = ellipsizeMode(style.lineBreakMode);
    bool singleLine = style.numberOfLines == 1;
    // One line without an ellipsis stays unbroken; what overflows is clipped when drawn, and the
    // drawing places the line by the alignment itself.
    if (width > 0 && !(singleLine && ellipsize == PANGO_ELLIPSIZE_NONE)) {
        pangoLibrary().pango_layout_set_width(layout.get(), static_cast<int>(std::lround(width * PANGO_SCALE)));
        pangoLibrary().pango_layout_set_wrap(layout.get(), wrapMode(style.lineBreakMode));
        if (singleLine) {
            // Height 0 asks for exactly one line in the whole layout, even when the text has
            // several paragraphs.
            pangoLibrary().pango_layout_set_height(layout.get(), 0);
            pangoLibrary().pango_layout_set_ellipsize(layout.get(), ellipsize);
        } else if (style.numberOfLines > 1) {
            // A negative height counts lines per paragraph: -3 allows three. Pango heeds it only
            // while ellipsizing is on, hence the end ellipsis for styles that have none. The size
            // is then measured, and a positive height replaces the count if the lines overflow the
            // box.
            pangoLibrary().pango_layout_set_height(layout.get(), -style.numberOfLines);
            pangoLibrary().pango_layout_set_ellipsize(
                layout.get(), ellipsize == PANGO_ELLIPSIZE_NONE ? PANGO_ELLIPSIZE_END : ellipsize);
            // More lines than the box holds: the box decides, so the last line that fits is the
            // one that ends with the truncation.
            if (height > 0 && layoutSize(layout.get()).height > height + 0.01)
                pangoLibrary().pango_layout_set_height(
                    layout.get(), static_cast<int>(std::lround(height * PANGO_SCALE)));
        } else if (height > 0) {
            // For a style without an ellipsis Pango ignores this height and keeps all lines;
            // wholeLinesHeight can then tell how many points of them fit.
            pangoLibrary().pango_layout_set_height(layout.get(), static_cast<int>(std::lround(height * PANGO_SCALE)));
            pangoLibrary().pango_layout_set_ellipsize(layout.get(), ellipsize);
        }
    }
    return layout;
}

double wholeLinesHeight(PangoLayout* layout, double limit)
{
    double height = layoutSize(layout).height;
    // The 0.01 absorbs rounding to 1/1024 point, which could otherwise drop a line that just fits.
    if (limit <= 0 || height <= limit + 0.01)
        return height;
    // The bottom of the last line that fits entirely; at least the first line, cut as it must be.
    double bottom = 0;
    PangoLayoutIter* iterator = pangoLibrary().pango_layout_get_iter(layout);
    do {
        int top = 0, lineBottom = 0;
        pangoLibrary().pango_layout_iter_get_line_yrange(iterator, &top, &lineBottom);
        double lineEnd = static_cast<double>(lineBottom) / PANGO_SCALE;
        if (lineEnd > limit + 0.01)
            break;
        bottom = lineEnd;
    } while (pangoLibrary().pango_layout_iter_next_line(iterator));
    pangoLibrary().pango_layout_iter_free(iterator);
    return bottom > 0 ? bottom : limit;
}

Size layoutSize(PangoLayout* layout)
{
    // The logical rectangle spans advances and line heights, not the inked shapes, so blank text
    // still has a height.
    PangoRectangle logical;
    pangoLibrary().pango_layout_get_extents(layout, nullptr, &logical);
    return { static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE };
}

} // namespace platform::pango

// The font libraries keep their caches for the life of the process and free none of them at exit;
// the leak checker of the sanitizer build is told to overlook them (and only them).
extern "C" const char* __lsan_default_suppressions()
{
    // A pattern matches any frame of an allocation's stack, so an object made through these
    // libraries and never released here goes unreported too.
    return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libpangocairo-1.0.so\n"
           "leak:libharfbuzz.so\nleak:libcairo.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n";
}
