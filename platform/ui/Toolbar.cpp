#include "platform/ui/Toolbar.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BarItemViews.h"
#include "platform/ui/LayoutCoder.h"

namespace platform {

namespace {
    constexpr double kItemSpacing = 10;
}

Toolbar::Toolbar()
    : View(Rect { 0, 0, 320, kHeight })
{
    registerOutlet("items", m_layoutItems);
}

Toolbar::Toolbar(const Rect& frame)
    : View(frame)
{
    registerOutlet("items", m_layoutItems);
}

void Toolbar::awakeFromNib()
{
    if (!m_layoutItems.empty())
        setItems(std::exchange(m_layoutItems, {}));
}

void Toolbar::setItemsAnimated(std::vector<std::shared_ptr<BarButtonItem>> items, bool)
{
    for (auto& view : m_itemViews) {
        if (view && view->superview().get() == this)
            view->removeFromSuperview();
    }
    m_itemViews.clear();
    m_items = std::move(items);
    for (auto& item : m_items) {
        bool isSpace = item->systemItem() == BarButtonSystemItem::FlexibleSpace
            || item->systemItem() == BarButtonSystemItem::FixedSpace;
        auto view = isSpace ? nullptr : makeViewForBarButtonItem(item, true);
        if (view)
            addSubview(view);
        m_itemViews.push_back(view);
    }
    layoutSubviews();
}

void Toolbar::layoutSubviews()
{
    auto area = bounds();
    double used = kItemSpacing;
    int flexibleCount = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->systemItem() == BarButtonSystemItem::FlexibleSpace)
            ++flexibleCount;
        else if (m_itemViews[i])
            used += m_itemViews[i]->frame().width() + kItemSpacing;
        else
            used += m_items[i]->width();
    }
    double flexible = flexibleCount ? std::max(0.0, area.width() - used) / flexibleCount : 0;
    double x = kItemSpacing;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->systemItem() == BarButtonSystemItem::FlexibleSpace) {
            x += flexible;
            continue;
        }
        if (!m_itemViews[i]) {
            x += m_items[i]->width();
            continue;
        }
        auto size = m_itemViews[i]->frame().size;
        m_itemViews[i]->setFrame({ x, area.midY() - size.height / 2, size.width, size.height });
        x += size.width + kItemSpacing;
    }
}

void Toolbar::drawRect(BitmapContext& context, const Rect&)
{
    if (auto image = resolvedStyle().backgroundImageForToolbarPositionBarMetrics(m_position, BarMetrics::Default)) {
        context.drawImage(*image, bounds());
        return;
    }
    auto tint = m_tintColor;
    if (!tint && m_barStyle == BarStyle::Black)
        tint = Color(0.08, 0.08, 0.08, 1);
    else if (!tint && m_barStyle == BarStyle::BlackTranslucent)
        tint = Color(0.08, 0.08, 0.08, 0.7);
    drawBarBackground(context, bounds(), tint);
}

bool Toolbar::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key == "barStyle") {
        auto name = coder.stringValue(value);
        if (name == "default")
            m_barStyle = BarStyle::Default;
        else if (name == "black")
            m_barStyle = BarStyle::Black;
        else if (name == "blackTranslucent")
            m_barStyle = BarStyle::BlackTranslucent;
        else
            coder.fail("unknown bar style \"" + name + "\"");
        return true;
    }
    if (key != "tintColor")
        return View::setLayoutProperty(key, value, coder);
    setTintColor(coder.colorValue(value));
    return true;
}

} // namespace platform
