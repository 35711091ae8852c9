/*
 * Shows a spinner and keeps three things in step: the animating flag, the view's hidden state and
 * a token that marks content as pending. Starting and stopping change them together, and layout
 * properties go through the same methods. Drawing depends on the style and bounds alone, not on
 * whether the spinner is animating.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/ui/LayoutCoder.h"

#include <cmath>
#include <numbers>

namespace platform {

ActivityIndicatorView::ActivityIndicatorView()
    : View(Rect { 0, 0, 20, 20 })
{
    setHidden(true);
}

ActivityIndicatorView::ActivityIndicatorView(const Rect& frame)
    : View(frame)
{
    setHidden(true);
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : ActivityIndicatorView()
{
    m_style = style;
    // The delegated constructor made a 20 by 20 frame, but WhiteLarge needs 37 by 37. The style
    // must be set first because sizeThatFits reads it.
    setFrame({ { 0, 0 }, sizeThatFits({}) });
}

void ActivityIndicatorView::startAnimating()
{
    m_isAnimating = true;
    if (m_hidesWhenStopped)
        setHidden(false);
    // A repeated start keeps the token it has, so a single stop ends the wait however many starts
    // came before.
    if (!m_loading)
        m_loading = PendingContent::begin(std::static_pointer_cast<View>(weak_from_this().lock()), "a spinner");
}

void ActivityIndicatorView::stopAnimating()
{
    m_isAnimating = false;
    if (m_hidesWhenStopped)
        setHidden(true);
    m_loading.reset();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    if (hides && !m_isAnimating)
        setHidden(true);
}

Size ActivityIndicatorView::sizeThatFits(Size) const
{
    return m_style == ActivityIndicatorViewStyle::WhiteLarge ? Size { 37, 37 } : Size { 20, 20 };
}

Rect ActivityIndicatorView::spinnerRect() const
{
    auto size = sizeThatFits({});
    auto center = bounds().center();
    // In bounds of 100 by 50 from the origin, a 20-point spinner starts at (40, 15). Bounds
    // smaller than the spinner give an origin outside them.
    return { center.x - size.width / 2, center.y - size.height / 2, size.width, size.height };
}

void ActivityIndicatorView::drawRect(BitmapContext& context, const Rect&)
{
    auto area = spinnerRect();
    double radius = std::min(area.width(), area.height()) / 2;
    auto center = area.center();
    Color color = m_style == ActivityIndicatorViewStyle::Gray ? Color::grayColor() : Color::whiteColor();
    context.setLineWidth(std::max(1.0, radius / 5));
    for (int spoke = 0; spoke < 12; ++spoke) {
        double angle = spoke * std::numbers::pi / 6;
        // Spokes stand 30 degrees apart. Dividing by 11 lets the last one reach full opacity:
        // spoke 0 gets 0.25 and spoke 11 gets 1.0.
        context.setStrokeColor(color.colorWithAlphaComponent(0.25 + 0.75 * spoke / 11.0));
        context.beginPath();
        context.moveToPoint({ center.x + std::cos(angle) * radius * 0.5, center.y + std::sin(angle) * radius * 0.5 });
        context.addLineToPoint({ center.x + std::cos(angle) * radius, center.y + std::sin(angle) * radius });
        context.strokePath();
    }
}

bool ActivityIndicatorView::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key == "style") {
        auto name = coder.stringValue(value);
        // A style set here leaves the frame alone; spinnerRect centres the new size in whatever
        // bounds the layout gives.
        if (name == "whiteLarge")
            m_style = ActivityIndicatorViewStyle::WhiteLarge;
        else if (name == "white")
            m_style = ActivityIndicatorViewStyle::White;
        else if (name == "gray")
            m_style = ActivityIndicatorViewStyle::Gray;
        else
            coder.fail("unknown activity indicator style \"" + name + "\"");
    } else if (key == "hidesWhenStopped")
        setHidesWhenStopped(coder.boolValue(value));
    else if (key == "animating") {
        if (coder.boolValue(value))
            startAnimating();
        else
            stopAnimating();
    } else
        return View::setLayoutProperty(key, value, coder);
    return true;
}

} // namespace platform
