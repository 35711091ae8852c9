/*
 * Keeps a refresh control above a scroll view's content and makes room for it while refreshing.
 * Beginning adds the control's height to the top inset and ending takes it away; the refreshing
 * flag guards both, so repeated calls do not add or remove it twice. A user's pull goes through
 * the same beginning and then tells the targets.
 */
#include "platform/ui/RefreshControl.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/ui/ScrollView.h"

#include <cmath>
#include <numbers>

namespace platform {

std::shared_ptr<RefreshControl> RefreshControl::createInScrollView(const std::shared_ptr<ScrollView>& scrollView)
{
    auto control = std::make_shared<RefreshControl>();
    // Spans y from -60 to 0, so it is out of sight while the content offset is 0 or more.
    control->setFrame({ 0, -kHeight, scrollView->bounds().width(), kHeight });
    control->setAutoresizingMask(AutoresizingFlexibleWidth);
    scrollView->addSubview(control);
    return control;
}

std::shared_ptr<ScrollView> RefreshControl::scrollView() const
{
    return std::dynamic_pointer_cast<ScrollView>(superview());
}

void RefreshControl::beginRefreshing()
{
    if (m_isRefreshing)
        return;
    m_isRefreshing = true;
    if (auto scroll = scrollView()) {
        auto inset = scroll->contentInset();
        inset.top += kHeight;
        scroll->setContentInset(inset);
    }
    setNeedsDisplay();
}

void RefreshControl::endRefreshing()
{
    if (!m_isRefreshing)
        return;
    m_isRefreshing = false;
    if (auto scroll = scrollView()) {
        auto inset = scroll->contentInset();
        inset.top = std::max(0.0, inset.top - kHeight);
        scroll->setContentInset(inset);
        // With the inset back from 60 to 0, an offset of -60 would leave a gap, so it scrolls to
        // 0.
        if (scroll->contentOffset().y < -inset.top)
            scroll->setContentOffsetAnimated({ scroll->contentOffset().x, -inset.top }, true);
    }
    setNeedsDisplay();
}

void RefreshControl::pullToRefresh()
{
    if (m_isRefreshing || !isEnabled())
        return;
    // Keeps the control alive if a handler drops its last other reference.
    auto self = sharedAs<RefreshControl>();
    if (auto scroll = scrollView())
        scroll->dragBy({ 0, 0 });
    ++m_pullCount;
    // Must precede the action: a handler may call endRefreshing at once, which does nothing unless
    // refreshing has begun.
    beginRefreshing();
    sendActionsForControlEvents(ControlEventValueChanged);
}

void RefreshControl::drawRect(BitmapContext& context, const Rect&)
{
    if (!m_isRefreshing)
        return;
    auto center = bounds().center();
    context.setStrokeColor(Color::grayColor());
    context.setLineWidth(2);
    context.beginPath();
    context.addArc(center, 10, 0, 1.5 * std::numbers::pi, false);
    context.strokePath();
}

} // namespace platform
