#include "kzcore/ui/KZCurvedTextView.h"

#include "platform/base/Exception.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/TextLine.h"

namespace {

constexpr double kPi = 3.141592653589793;

const platform::Color kDimmedGlyphColor { 0.25, 0.25, 0.25, 0.5 };
const platform::Color kGlyphBoundsColor { 0, 0, 1, 1 };
const platform::Color kLineMetricsColor { 0, 1, 0, 1 };

} // namespace

KZCurvedTextView::KZCurvedTextView() { setupInstance(); }

KZCurvedTextView::KZCurvedTextView(const platform::Rect& frame)
    : platform::View(frame)
{
    setupInstance();
}

void KZCurvedTextView::setupInstance()
{
    m_font = platform::Font::systemFontOfSize(17);
    m_text = kDefaultText;
    m_color = platform::Color::blackColor();
    m_radius = 150;
    setRotation(90);
    setArcSize(190);
    m_shiftH = 0;
    m_shiftV = 0;
    m_showsGlyphBounds = false;
    m_showsLineMetrics = false;
    m_dimsSubstitutedGlyphs = false;
}

void KZCurvedTextView::setText(std::optional<std::string> text)
{
    m_text = std::move(text);
    setNeedsDisplay();
}

float KZCurvedTextView::arcSize() const { return static_cast<float>(m_arcSize * 180.0 / kPi); }

void KZCurvedTextView::setArcSize(double degrees) { m_arcSize = static_cast<float>(degrees * kPi / 180.0); }

float KZCurvedTextView::rotation() const { return static_cast<float>(m_rotation * 180.0 / kPi); }

void KZCurvedTextView::setRotation(double degrees) { m_rotation = static_cast<float>(degrees * kPi / 180.0); }

KZCurvedTextView::AttributedString KZCurvedTextView::attributedString() const
{
    PLATFORM_ASSERT(m_font, "self.font != nil");
    PLATFORM_ASSERT(m_text, "self.text != nil");
    return { *m_text, platform::Font(m_font->fontName(), m_font->pointSize()), m_color };
}

std::vector<KZCurvedTextView::GlyphRecord> KZCurvedTextView::measureGlyphs(
    const platform::TextLine& line, float arcSize)
{
    auto& glyphs = line.glyphs();
    std::vector<GlyphRecord> records(glyphs.size());
    for (size_t index = 0; index < glyphs.size(); ++index)
        records[index].width = static_cast<float>(glyphs[index].width);
    double lineLength = line.typographicWidth();
    if (records.empty() || lineLength <= 0)
        return records;
    // Each turn covers the half of the previous glyph and the half of this one, so the centre of a
    // glyph sits as far along the arc as it sits along the straight line.
    records[0].angle = static_cast<float>(records[0].width / 2.0 / lineLength * arcSize);
    for (size_t index = 1; index < records.size(); ++index) {
        double distance = records[index - 1].width / 2.0 + records[index].width / 2.0;
        records[index].angle = static_cast<float>(distance / lineLength * arcSize);
    }
    return records;
}

void KZCurvedTextView::drawRect(platform::BitmapContext& context, const platform::Rect& rect)
{
    if (!m_font || !m_text)
        return;
    auto attributed = attributedString();
    platform::TextLine line(attributed.string, attributed.font);
    if (line.glyphs().empty())
        return;
    auto records = measureGlyphs(line, m_arcSize);

    context.saveGState();
    // The arc is worked out with the y axis up from the view's bottom-left corner, where turning
    // by a positive angle is counterclockwise.
    auto bounds = this->bounds();
    context.translateCTM(0, 2 * bounds.origin.y + bounds.size.height);
    context.scaleCTM(1, -1);
    context.translateCTM(rect.midX() + m_shiftH, rect.midY() + m_shiftV - m_radius / 2.0);
    context.rotateCTM(m_rotation);

    auto& glyphs = line.glyphs();
    for (size_t index = 0; index < glyphs.size(); ++index) {
        auto& glyph = glyphs[index];
        auto& record = records[index];
        // The turns add up: each glyph is placed on the vertical axis of a frame turned clockwise
        // by the arc covered so far.
        context.rotateCTM(-record.angle);
        double halfWidth = record.width / 2.0;
        platform::Point origin { -halfWidth, m_radius };
        const auto& color
            = m_dimsSubstitutedGlyphs && glyph.isSubstituted ? kDimmedGlyphColor : attributed.foregroundColor;
        // Glyphs are drawn with the y axis down, upright in the turned frame.
        context.saveGState();
        context.translateCTM(origin.x, origin.y);
        context.scaleCTM(1, -1);
        line.drawGlyph(context, index, { 0, 0 }, color);
        context.restoreGState();

        if (m_showsGlyphBounds) {
            auto& ink = glyph.imageBounds;
            context.setStrokeColor(kGlyphBoundsColor);
            context.strokeRect({ origin.x + ink.origin.x, origin.y - ink.maxY(), ink.size.width, ink.size.height });
        }
        if (m_showsLineMetrics) {
            context.setStrokeColor(kLineMetricsColor);
            context.strokeRect({ -halfWidth, origin.y - line.descent(), record.width, line.ascent() + line.descent() });
        }
    }
    context.restoreGState();
}
