/*
 * Maps a requested font name to an installed family, weight and slant by searching the lowercased
 * name for fragments, then asks Pango for the metrics of that face. The choice is made once, in
 * the constructor, while metrics are computed anew on each call from a measuring context shared
 * under a lock.
 */
#include "platform/graphics/Font.h"

#include "platform/base/Format.h"
#include "platform/graphics/PangoSupport.h"

#include <algorithm>
#include <cctype>

using platform::drawing::pangoLibrary;

namespace platform {

static constexpr const char* systemFontName = ".SystemFont";
static constexpr const char* boldSystemFontName = ".SystemFont-Bold";

static std::string lowercase(std::string text)
{
    // The parameter is an unsigned char because tolower is undefined for negative values, which
    // bytes above 127 have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

static bool containsAny(const std::string& text, std::initializer_list<const char*> fragments)
{
    return std::any_of(
        fragments.begin(), fragments.end(), [&](const char* f) { return text.find(f) != std::string::npos; });
}

Font::Font()
    : Font(systemFontName, systemFontSize())
{
}

// A size of zero, a negative one or NaN fails the comparison and becomes 17.
Font::Font(std::string name, double pointSize)
    : m_name(std::move(name))
    , m_pointSize(pointSize > 0 ? pointSize : systemFontSize())
{
    // Reads the member, as the parameter has been moved from.
    std::string key = lowercase(m_name);
    // The order decides: monospaced names are caught first, and a name with both "sans" and
    // "serif", such as "MS Sans Serif", falls through to Liberation Sans.
    if (containsAny(key, { "courier", "menlo", "mono" }))
        m_family = "DejaVu Sans Mono";
    else if (containsAny(key, { "georgia", "times", "serif" }) && key.find("sans") == std::string::npos)
        m_family = "DejaVu Serif";
    else
        m_family = "Liberation Sans";

    // Bold wins when a name has both kinds of fragment; with neither, the weight stays Regular.
    if (containsAny(key, { "bold", "heavy", "black", "semibold" }))
        m_weight = Weight::Bold;
    else if (containsAny(key, { "light", "thin" }))
        m_weight = Weight::Light;
    m_isItalic = containsAny(key, { "italic", "oblique" });
}

const char* Font::fallbackFamilyName() const
{
    if (m_family == "Liberation Sans")
        return "DejaVu Sans";
    // Points into this font's own string, so it must not outlive the font.
    return m_family.c_str();
}

Font Font::systemFontOfSize(double pointSize) { return Font(systemFontName, pointSize); }

Font Font::boldSystemFontOfSize(double pointSize) { return Font(boldSystemFontName, pointSize); }

std::string Font::faceDescription() const
{
    PangoFontDescription* description = pango::createFontDescription(*this);
    // Pango allocates this text, so it is copied before g_free releases it.
    char* text = pangoLibrary().pango_font_description_to_string(description);
    std::string result(text);
    pangoLibrary().g_free(text);
    pangoLibrary().pango_font_description_free(description);
    return result;
}

struct FaceMetrics {
    double ascent;
    double descent;
};

static FaceMetrics metricsOf(const Font& font)
{
    // Held until the return, because the measuring context is shared.
    std::lock_guard guard(pango::lock());
    PangoFontMetrics* metrics
        = pangoLibrary().pango_context_get_metrics(pango::measuringContext(), pango::fontDescription(font), nullptr);
    // Pango counts in 1024ths; converting before the division keeps the fraction, so 14080 gives
    // 13.75.
    FaceMetrics result { static_cast<double>(pangoLibrary().pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE,
        static_cast<double>(pangoLibrary().pango_font_metrics_get_descent(metrics)) / PANGO_SCALE };
    pangoLibrary().pango_font_metrics_unref(metrics);
    return result;
}

double Font::ascender() const { return metricsOf(*this).ascent; }

double Font::descender() const { return -metricsOf(*this).descent; }

double Font::lineHeight() const
{
    // Measures a laid-out line and does not add ascent and descent.
    TextStyle style;
    style.font = *this;
    return boundingSizeForText("X", style, {}).height;
}

std::string formatDescription(const Font& font)
{
    return format("<Font: %@ %@>", font.fontName(), formatRealShortest(font.pointSize()));
}

} // namespace platform
