/*
 * Paints a status bar from fixed offsets: the background for the style, then signal dots, carrier
 * name, time and battery on top. A single ink colour, light on the dark styles and dark on the
 * default one, is chosen once and used for all the marks. The time is read while drawing, so it is
 * as fresh as the last redraw.
 */
#include "platform/ui/StatusBarView.h"

#include "platform/base/Clock.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/Device.h"

namespace platform {

StatusBarView::StatusBarView(const Rect& frame, StatusBarStyle style)
    : View(frame)
    , m_style(style)
{
    // The band is display only and takes no touches itself.
    setUserInteractionEnabled(false);
}

std::string StatusBarView::timeText()
{
    DateFormatter formatter;
    formatter.setTimeStyle(DateFormatterStyle::Short);
    // The time comes from the platform's Clock object rather than straight from the system, so
    // whatever clock is current decides what the bar shows.
    return formatter.stringFromDate(Date(Clock::current().now()));
}

void StatusBarView::drawRect(BitmapContext& context, const Rect&)
{
    Rect area = bounds();
    bool isDark = m_style != StatusBarStyle::Default;
    if (m_style == StatusBarStyle::Default) {
        // The clip would otherwise stay in force for the drawing that follows, hence the saved and
        // restored state.
        context.saveGState();
        context.clipToRect(area);
        context.drawLinearGradient({ Color::fromBytes(245, 245, 245), Color::fromBytes(200, 200, 204) }, {},
            { 0, area.minY() }, { 0, area.maxY() });
        context.restoreGState();
    } else {
        context.setFillColor(m_style == StatusBarStyle::BlackOpaque ? Color::blackColor()
                                                                    : Color::blackColor().colorWithAlphaComponent(0.5));
        context.fillRect(area);
    }
    Color ink = isDark ? Color::whiteColor() : Color::fromBytes(30, 30, 30);
    // Signal: five dots, all full.
    context.setFillColor(ink);
    // The dots start at x = 5, 11, 17, 23 and 29, so the last ends at 34, short of the carrier
    // name at 38.
    for (int dot = 0; dot < 5; ++dot)
        context.fillEllipseInRect({ 5.0 + dot * 6, area.midY() - 2.5, 5, 5 });
    TextStyle small;
    small.font = Font::systemFontOfSize(12);
    small.color = ink;
    context.drawText(Device::carrierName(), { 38, area.minY() + 3, 90, 16 }, small);

    TextStyle clock;
    clock.font = Font::boldSystemFontOfSize(13);
    clock.color = ink;
    clock.alignment = TextAlignment::Center;
    context.drawText(timeText(), { area.midX() - 60, area.minY() + 2, 120, 17 }, clock);

    // Battery: an outline with a full charge and the terminal's nub.
    Rect battery { area.maxX() - 32, area.midY() - 5, 24, 10 };
    context.setStrokeColor(ink);
    context.setLineWidth(1);
    context.strokeRect(battery.insetBy(0.5, 0.5));
    // The outline takes the outer unit of the battery, so an inset of 2 leaves a gap one unit wide
    // around the charge.
    context.fillRect(battery.insetBy(2, 2));
    context.fillRect({ battery.maxX(), battery.midY() - 2, 2, 4 });
}

} // namespace platform
