#include "platform/ui/BarItemViews.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <cmath>

namespace platform {

std::shared_ptr<View> makeViewForBarButtonItem(const std::shared_ptr<BarButtonItem>& item)
{
    if (!item)
        return nullptr;
    if (item->customView())
        return item->customView();
    auto button = std::make_shared<Button>();
    auto style = item->resolvedStyle();
    if (auto background = style.backgroundImageForStateBarMetrics(ControlStateNormal, BarMetrics::Default))
        button->setBackgroundImageForState(background, ControlStateNormal);
    if (item->image())
        button->setImageForState(item->image(), ControlStateNormal);
    if (!item->title().empty())
        button->setTitleForState(item->title(), ControlStateNormal);
    if (auto attributes = style.titleTextAttributesForState(ControlStateNormal)) {
        if (attributes->font)
            button->titleLabel()->setFont(*attributes->font);
        if (attributes->textColor)
            button->setTitleColorForState(*attributes->textColor, ControlStateNormal);
    }
    button->setEnabled(item->isEnabled());
    double width = item->width() > 0 ? item->width() : std::ceil(button->sizeThatFits({}).width) + 16;
    button->setFrame({ 0, 0, std::max(width, 30.0), 30 });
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

void drawBarBackground(BitmapContext& context, const Rect& bounds, std::optional<Color> tint)
{
    auto color = tint.value_or(Color::fromBytes(109, 132, 162));
    context.drawLinearGradient(
        { color.colorWithAlphaComponent(0.8), color }, { 0, 1 }, { 0, 0 }, { 0, bounds.height() });
}

} // namespace platform
