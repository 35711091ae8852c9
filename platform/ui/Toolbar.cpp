/*
 * Turns bar button items into views and places them from left to right. Setting the items builds
 * lists that run parallel to them by index: the views, their own widths and the widths last laid
 * out. Layout measures everything first, then narrows the views or stretches the flexible spaces,
 * and places the views in a second pass.
 */
#include "platform/ui/Toolbar.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BarItemViews.h"
#include "platform/ui/LayoutCoder.h"

#include <algorithm>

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

// Items loaded from a layout wait in m_layoutItems until now. The exchange empties that list, so a
// second call does not build them again, and an empty list leaves items set in code alone.
void Toolbar::awakeFromNib()
{
    if (!m_layoutItems.empty())
        setItems(std::exchange(m_layoutItems, {}));
}

void Toolbar::setItemsAnimated(std::vector<std::shared_ptr<BarButtonItem>> items, bool)
{
    for (auto& view : m_itemViews) {
        // A view that has since been moved to another superview is left there.
        if (view && view->superview().get() == this)
            view->removeFromSuperview();
    }
    m_itemViews.clear();
    m_itemWidths.clear();
    m_laidOutWidths.clear();
    m_items = std::move(items);
    for (auto& item : m_items) {
        bool isSpace = item->systemItem() == BarButtonSystemItem::FlexibleSpace
            || item->systemItem() == BarButtonSystemItem::FixedSpace;
        auto view = isSpace ? nullptr : makeViewForBarButtonItem(item, true);
        if (view)
            addSubview(view);
        // Spaces store a null view and a zero width, so one index fits every list.
        m_itemViews.push_back(view);
        m_itemWidths.push_back(view ? view->frame().width() : 0);
        m_laidOutWidths.push_back(m_itemWidths.back());
    }
    layoutSubviews();
}

void Toolbar::layoutSubviews()
{
    auto area = bounds();
    // Starts with the gap at the left edge; each view then adds the gap after it, so two views
    // take 30.
    double spacing = kItemSpacing;
    double viewsWidth = 0;
    double spacesWidth = 0;
    int flexibleCount = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->systemItem() == BarButtonSystemItem::FlexibleSpace)
            ++flexibleCount;
        else if (m_itemViews[i]) {
            // A view its owner resized since the last layout keeps its new width.
            if (m_itemViews[i]->frame().width() != m_laidOutWidths[i])
                m_itemWidths[i] = m_itemViews[i]->frame().width();
            viewsWidth += m_itemWidths[i];
            spacing += kItemSpacing;
        } else
            spacesWidth += m_items[i]->width();
    }
    // Items that need more than the bar's width share what it has, so none runs past its edge
    // (a wide background picture for every item makes a full bar of them too wide).
    double room = area.width() - spacing - spacesWidth;
    // With a bar 320 wide and two views of 200, the gaps leave 290 for 400, so the factor is 0.725
    // and each view gets 145. The second one ends at 310, a gap short of the edge.
    double narrowing = viewsWidth > room && viewsWidth > 0 ? std::max(0.0, room) / viewsWidth : 1;
    double used = spacing + spacesWidth + viewsWidth * narrowing;
    // With two views of 50 and one flexible space in a bar of 320, 130 is used and the space gets
    // 190.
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
        double width = m_itemWidths[i] * narrowing;
        // Remembered so that the next layout does not take this narrowing for a resize by the
        // owner.
        m_laidOutWidths[i] = width;
        double height = m_itemViews[i]->frame().height();
        m_itemViews[i]->setFrame({ x, area.midY() - height / 2, width, height });
        x += width + kItemSpacing;
    }
}

void Toolbar::drawRect(BitmapContext& context, const Rect&)
{
    // A background image from the resolved style takes the place of both bar style and tint.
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
