/*
 * Builds the view a bar shows for an item and draws the default look of bars and their buttons. A
 * button is put together in a fixed order: picture and title, then font and colours, then the
 * measured frame, and last the background, which is drawn for that frame. Afterwards the item
 * knows its button and the button taps the item, both through weak pointers, so neither keeps the
 * other alive. Shapes and bar backgrounds come from a tint, or from one shared default colour
 * without it.
 */
#include "platform/ui/BarItemViews.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BarItemGlyphs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <cmath>

namespace platform {

std::shared_ptr<View> makeViewForBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool isOnToolbar)
{
    if (!item)
        return nullptr;
    // Handed out as it is: this function gives a custom view no frame and no tap handler, and does
    // not tie it to the item's enabled state.
    if (item->customView())
        return item->customView();
    auto button = std::make_shared<Button>();
    auto style = item->resolvedStyle();
    std::shared_ptr<Image> glyph;
    // An image or a title set on a system item wins over its glyph. For a space the glyph comes
    // back null and the button stays bare.
    if (!item->image() && item->title().empty() && item->systemItem())
        glyph = makeSystemItemGlyph(*item->systemItem(), Color::whiteColor());
    if (item->image() || glyph)
        button->setImageForState(item->image() ? item->image() : glyph, ControlStateNormal);
    // The glyph brings its own dimmed picture for the disabled state; an image given by the
    // application gets none here.
    if (glyph)
        button->setImageForState(
            makeSystemItemGlyph(*item->systemItem(), Color::whiteColor().colorWithAlphaComponent(0.35)),
            ControlStateDisabled);
    if (!item->title().empty())
        button->setTitleForState(item->title(), ControlStateNormal);
    // A system Play item has the Bordered style, so it gets a border on a navigation bar but none
    // on a toolbar; Done has a word instead of a glyph and keeps its border on both.
    bool isBordered = item->itemStyle() != BarButtonItemStyle::Plain && !(glyph && isOnToolbar);
    // The bordered title look comes before the measuring, so an item with a background picture of
    // its own is as wide as its title in the bar's face, not in a button's larger one.
    if (isBordered)
        applyBarItemTitleLook(*button);
    // Applied after the default title look so that the application's font and colour win, and
    // before measuring so that the width suits the font.
    if (auto attributes = style.titleTextAttributesForState(ControlStateNormal)) {
        if (attributes->font)
            button->titleLabel()->setFont(*attributes->font);
        if (attributes->textColor)
            button->setTitleColorForState(*attributes->textColor, ControlStateNormal);
    }
    button->setEnabled(item->isEnabled());
    // As wide as its title or picture; a background picture is stretched to that width, whatever
    // the width it was drawn at.
    double width = item->width() > 0 ? item->width() : std::ceil(button->sizeThatFits({}).width) + 16;
    // A title measuring 40.2 gives 41 + 16 = 57. A measured 10 gives 26, which is raised to 30, as
    // is a width of 20 set on the item.
    button->setFrame({ 0, 0, std::max(width, 30.0), 30 });
    // Has to come before applyBorderedBarItemLook(), which leaves a button alone once it has a
    // background.
    if (auto background = style.backgroundImageForStateBarMetrics(ControlStateNormal, BarMetrics::Default))
        button->setBackgroundImageForState(background, ControlStateNormal);
    if (isBordered) {
        std::optional<Color> tint;
        if (item->itemStyle() == BarButtonItemStyle::Done)
            tint = Color::fromBytes(40, 100, 220);
        applyBorderedBarItemLook(*button, false, tint);
    }
    item->setShownView(button);
    // Held weakly, so a button that outlives its item does nothing when tapped.
    std::weak_ptr<BarButtonItem> weakItem = item;
    button->addTargetActionForControlEvents(
        button,
        [weakItem](const std::shared_ptr<Control>&) {
            if (auto strongItem = weakItem.lock())
                strongItem->tap();
        },
        ControlEventTouchUpInside);
    return button;
}

std::shared_ptr<Image> makeBarItemShape(Size size, bool pointsLeft, std::optional<Color> tint)
{
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    BitmapContext context(size, 2);
    // The half-point inset keeps the whole 1-point outline inside the bitmap: a 57 by 30 size is
    // outlined from 0.5 to 56.5 across and 0.5 to 29.5 down.
    Rect area = Rect { 0, 0, size.width, size.height }.insetBy(0.5, 0.5);
    double radius = 5;
    // The depth of the arrow point, at most 12: a height of 30 leaves 29 and half of that is 14.5,
    // cut to 12; a height of 20 gives 9.5.
    double point = pointsLeft ? std::min(12.0, area.height() / 2) : 0;
    auto addOutline = [&] {
        context.beginPath();
        if (!pointsLeft) {
            context.addRoundedRect(area, radius);
            return;
        }
        // From the tip at the left, halfway down, clockwise along the top, round the two right
        // corners and back along the bottom.
        context.moveToPoint({ area.minX(), area.midY() });
        context.addLineToPoint({ area.minX() + point, area.minY() });
        context.addArc({ area.maxX() - radius, area.minY() + radius }, radius, -M_PI / 2, 0, true);
        context.addArc({ area.maxX() - radius, area.maxY() - radius }, radius, 0, M_PI / 2, true);
        context.addLineToPoint({ area.minX() + point, area.maxY() });
        context.closePath();
    };
    addOutline();
    auto color = tint.value_or(Color::fromBytes(109, 132, 162));
    // The clip is for the gradient alone. Left in place, it would cut off the outer half of the
    // outline stroked below.
    context.saveGState();
    context.clip();
    context.drawLinearGradient({ color.colorWithAlphaComponent(0.75), color.colorWithAlphaComponent(0.95) }, { 0, 1 },
        { 0, 0 }, { 0, size.height });
    context.restoreGState();
    // The outline again, stroked in a darker shade.
    addOutline();
    context.setStrokeColor(Color::fromBytes(40, 50, 70, 0.7));
    context.setLineWidth(1);
    context.strokePath();
    return context.makeImage();
}

void applyBarItemTitleLook(Button& button)
{
    button.setTitleColorForState(Color::whiteColor(), ControlStateNormal);
    button.titleLabel()->setFont(Font::boldSystemFontOfSize(12));
}

void applyBorderedBarItemLook(Button& button, bool pointsLeft, std::optional<Color> tint)
{
    // Keeps a picture from the application's style. It also means that a second call, say after a
    // resize, does not redraw the shape made by the first.
    if (button.backgroundImageForState(ControlStateNormal))
        return;
    button.setBackgroundImageForState(makeBarItemShape(button.bounds().size, pointsLeft, tint), ControlStateNormal);
}

void drawBarBackground(BitmapContext& context, const Rect& bounds, std::optional<Color> tint)
{
    auto color = tint.value_or(Color::fromBytes(109, 132, 162));
    // Spans from y = 0 to the height of the bounds; their origin is not used.
    context.drawLinearGradient(
        { color.colorWithAlphaComponent(0.8), color }, { 0, 1 }, { 0, 0 }, { 0, bounds.height() });
}

} // namespace platform
