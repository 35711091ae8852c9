/*
 * Draws the markers that stand on the map and the callout box above a selected one. The base view
 * paints a picture and takes its size from it; the pin and the user's dot set a fixed size and
 * paint themselves from circles and lines. The callout measures its texts once, in its
 * constructor, and drawRect relies on the same paddings and row heights that sizeThatFits used, so
 * the two must change together.
 */
#include "platform/map/MapAnnotationView.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"

#include <algorithm>
#include <cmath>

namespace platform {

MapAnnotationView::MapAnnotationView() { setBackgroundColor(std::nullopt); }

MapAnnotationView::MapAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier)
    : m_annotation(std::move(annotation))
    , m_reuseIdentifier(std::move(reuseIdentifier))
{
    setBackgroundColor(std::nullopt);
}

void MapAnnotationView::setImage(std::shared_ptr<Image> image)
{
    m_image = std::move(image);
    // Only the size changes and the origin of the bounds is kept. A null image gives the view a
    // zero size, so nothing of the former picture's area remains.
    Rect bounds = this->bounds();
    bounds.size = m_image ? m_image->size() : Size {};
    setBounds(bounds);
    setNeedsDisplay();
}

void MapAnnotationView::drawRect(BitmapContext& context, const Rect&)
{
    if (m_image)
        context.drawImage(*m_image, bounds());
}

static Color colorOfPin(MapPinColor color)
{
    switch (color) {
    case MapPinColor::Green:
        return Color(0.16, 0.68, 0.22);
    case MapPinColor::Purple:
        return Color(0.58, 0.27, 0.76);
    case MapPinColor::Red:
        // Red leaves the switch for the return below it, which also serves a number cast to the
        // enum that matches no case.
        break;
    }
    return Color(0.86, 0.13, 0.12);
}

MapPinAnnotationView::MapPinAnnotationView()
    : MapPinAnnotationView(nullptr, {})
{
}

MapPinAnnotationView::MapPinAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier)
    : MapAnnotationView(std::move(annotation), std::move(reuseIdentifier))
{
    // The view is centred on its point, so moving it up by half of its height of 40, an offset of
    // -20, brings its bottom edge onto the point.
    setBounds(Rect({ 0, 0 }, kPinSize));
    // The needle's tip, at the bottom middle, marks the point.
    setCenterOffset({ 0, -kPinSize.height / 2 });
}

void MapPinAnnotationView::drawRect(BitmapContext& context, const Rect&)
{
    // The needle is drawn first, from y 14 down to 40. The head then covers y 1 to 17 and hides
    // the needle's upper end.
    double middle = kPinSize.width / 2;
    context.setStrokeColor(Color(0.35, 0.35, 0.35));
    context.setLineWidth(2);
    context.beginPath();
    context.moveToPoint({ middle, 14 });
    context.addLineToPoint({ middle, kPinSize.height });
    context.strokePath();
    Rect head(1, 1, kPinSize.width - 2, kPinSize.width - 2);
    context.setFillColor(colorOfPin(m_pinColor));
    context.fillEllipseInRect(head);
    context.setFillColor(Color(1, 1, 1, 0.6));
    context.fillEllipseInRect(Rect(5, 4, 5, 5));
}

MapUserLocationView::MapUserLocationView()
    : MapUserLocationView(nullptr)
{
}

MapUserLocationView::MapUserLocationView(std::shared_ptr<MapAnnotation> annotation)
    : MapAnnotationView(std::move(annotation), {})
{
    setBounds(Rect(0, 0, 22, 22));
    setCanShowCallout(true);
}

void MapUserLocationView::drawRect(BitmapContext& context, const Rect&)
{
    // Both circles have their centre at (11, 11) in the 22 by 22 view. The blue one, drawn second,
    // leaves a white ring 3 points wide.
    context.setFillColor(Color::whiteColor());
    context.fillEllipseInRect(Rect(2, 2, 18, 18));
    context.setFillColor(Color(0.10, 0.45, 0.95));
    context.fillEllipseInRect(Rect(5, 5, 12, 12));
}

static TextStyle calloutTitleStyle()
{
    TextStyle style;
    style.font = Font::boldSystemFontOfSize(15);
    style.color = Color::whiteColor();
    return style;
}

static TextStyle calloutSubtitleStyle()
{
    TextStyle style;
    style.font = Font::systemFontOfSize(12);
    style.color = Color::whiteColor();
    return style;
}

static constexpr double kCalloutPadding = 10;
static constexpr double kCalloutMaximumTextWidth = 260;

MapCalloutView::MapCalloutView() { setBackgroundColor(std::nullopt); }

MapCalloutView::MapCalloutView(std::string title, std::string subtitle)
    : m_title(std::move(title))
    , m_subtitle(std::move(subtitle))
{
    setBackgroundColor(std::nullopt);
    // The member initialisers have stored both texts by now, which sizeThatFits needs in order to
    // measure them.
    setBounds(Rect({ 0, 0 }, sizeThatFits({})));
}

Size MapCalloutView::sizeThatFits(Size) const
{
    // The proposed size is ignored; the texts alone decide. A title 100.3 wide without a subtitle
    // gives 101 + 20 = 121 by 30 + 8 = 38. Wide texts stop at 260, which makes the box at most 280
    // wide, and short ones still get 40.
    double textWidth = sizeWithFont(m_title, calloutTitleStyle().font).width;
    double height = 30;
    if (!m_subtitle.empty()) {
        textWidth = std::max(textWidth, sizeWithFont(m_subtitle, calloutSubtitleStyle().font).width);
        height = 44;
    }
    textWidth = std::min(std::ceil(textWidth), kCalloutMaximumTextWidth);
    return { std::max(textWidth + 2 * kCalloutPadding, 40.0), height + kPointerHeight };
}

void MapCalloutView::drawRect(BitmapContext& context, const Rect&)
{
    Rect box(0, 0, bounds().width(), bounds().height() - kPointerHeight);
    context.setFillColor(Color(0.08, 0.10, 0.14, 0.88));
    context.beginPath();
    context.addRoundedRect(box, 7);
    context.fillPath();
    // The pointer is a triangle 16 wide and 8 high under the box, its tip on the bottom edge of
    // the bounds, where placeCalloutView in the map view expects it.
    double middle = box.midX();
    context.beginPath();
    context.moveToPoint({ middle - kPointerHeight, box.maxY() });
    context.addLineToPoint({ middle, box.maxY() + kPointerHeight });
    context.addLineToPoint({ middle + kPointerHeight, box.maxY() });
    context.closePath();
    context.fillPath();

    double textWidth = box.width() - 2 * kCalloutPadding;
    // A lone title takes the row from 6 to 26 of a box 30 high. With a subtitle the rows are 4 to
    // 24 and 24 to 40 of 44.
    if (m_subtitle.empty()) {
        context.drawText(m_title, Rect(kCalloutPadding, 6, textWidth, 20), calloutTitleStyle());
        return;
    }
    context.drawText(m_title, Rect(kCalloutPadding, 4, textWidth, 20), calloutTitleStyle());
    context.drawText(m_subtitle, Rect(kCalloutPadding, 24, textWidth, 16), calloutSubtitleStyle());
}

} // namespace platform
