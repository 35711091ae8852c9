/*
 * Hands scroll, drag, pinch and rotation gestures to the object that handles them, then moves the
 * platform clock on so the animation they start has run before the caller looks again. A null
 * target is left alone, and no time passes for it. The two waits share one loop, which searches
 * the window, checks that the match is really showing, and steps the clock between looks. The time
 * that passes is the driver's platform clock, moved by advanceTime.
 */
#include "platform/ui/ScreenDriver.h"

#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <functional>

namespace platform {

// The gestures of the driver that go beyond taps and typing, and the waits for what comes later.

namespace {

    // A hidden or fully transparent ancestor hides what lies below it, so the walk goes up to the
    // view that has no superview. Position and covering views play no part in the answer.
    bool isShowing(const View& view)
    {
        for (const View* v = &view; v; v = v->superview().get()) {
            if (v->isHidden() || v->alpha() <= 0)
                return false;
        }
        return true;
    }

} // namespace

void ScreenDriver::scrollBy(const std::shared_ptr<ScrollView>& scrollView, Point offset)
{
    if (!scrollView)
        return;
    // A finger moves against the content: dragging up scrolls further down.
    scrollView->dragBy({ -offset.x, -offset.y });
    advanceTime(ScrollView::kAnimationDuration);
}

// The section is checked before the table is asked for its row count, so a section out of range
// never reaches numberOfRowsInSection.
void ScreenDriver::scrollTableToRow(const std::shared_ptr<TableView>& table, const IndexPath& indexPath)
{
    // A row the table does not have is left for the tap that follows to fail on, with its message.
    if (!table || indexPath.section < 0 || indexPath.section >= table->numberOfSections() || indexPath.row < 0
        || indexPath.row >= table->numberOfRowsInSection(indexPath.section))
        return;
    table->scrollRowToVisible(indexPath);
    advanceTime(ScrollView::kAnimationDuration);
}

bool ScreenDriver::pullToRefresh(const std::shared_ptr<ScrollView>& scrollView)
{
    if (!scrollView)
        return false;
    // Looks at direct subviews only, and the first refresh control found takes the pull.
    for (auto& subview : scrollView->subviews()) {
        if (auto control = std::dynamic_pointer_cast<RefreshControl>(subview)) {
            control->pullToRefresh();
            advanceTime(ScrollView::kAnimationDuration);
            return true;
        }
    }
    return false;
}

void ScreenDriver::commitEditingOfRow(const std::shared_ptr<TableView>& table, const IndexPath& indexPath)
{
    if (!table)
        return;
    table->commitEditingForRowAtIndexPath(indexPath);
    advanceTime(ScrollView::kAnimationDuration);
}

void ScreenDriver::dragRow(const std::shared_ptr<TableView>& table, const IndexPath& from, const IndexPath& to)
{
    if (!table)
        return;
    table->dragRowAtIndexPathToIndexPath(from, to);
    advanceTime(ScrollView::kAnimationDuration);
}

bool ScreenDriver::pinch(const std::shared_ptr<View>& view, double scale)
{
    if (!view)
        return false;
    // A scroll view zooms by itself, so its gesture recognizers are not asked.
    if (auto scrollView = std::dynamic_pointer_cast<ScrollView>(view)) {
        scrollView->pinchToScale(scale);
        advanceTime(ScrollView::kAnimationDuration);
        return true;
    }
    for (auto& recognizer : view->gestureRecognizers()) {
        auto pincher = std::dynamic_pointer_cast<PinchGestureRecognizer>(recognizer);
        // A recognizer may turn the pinch down at the view's centre; the loop then offers it to
        // the next one.
        if (!pincher || !pincher->beginPinchAtPoint(view->bounds().center()))
            continue;
        pincher->changePinchScale(scale);
        pincher->endPinch();
        return true;
    }
    return false;
}

bool ScreenDriver::rotateDevice(DeviceOrientation orientation)
{
    // The device keeps the new orientation even when there is no window or the window refuses to
    // turn.
    Device::setOrientation(orientation);
    auto root = window();
    bool turned = root && root->rotateToDeviceOrientation(orientation);
    if (turned)
        advanceTime(Window::kRotationDuration);
    return turned;
}

// Looks before it tests the limit, so a limit of 0 still gets one look. With a limit of 0.2 and
// steps of 0.1 it looks at 0, 0.1 and 0.2, moving the clock twice. A match that is not showing
// counts as not found yet.
static std::shared_ptr<View> waitFor(
    ScreenDriver& driver, TimeInterval limit, const std::function<std::shared_ptr<View>()>& find)
{
    for (TimeInterval waited = 0;; waited += ScreenDriver::kWaitStep) {
        if (auto view = find(); view && isShowing(*view))
            return view;
        if (waited >= limit)
            return nullptr;
        driver.advanceTime(ScreenDriver::kWaitStep);
    }
}

std::shared_ptr<View> ScreenDriver::waitForIdentifier(const std::string& identifier, TimeInterval limit)
{
    return waitFor(*this, limit, [&] { return findViewByIdentifier(identifier); });
}

std::shared_ptr<View> ScreenDriver::waitForText(const std::string& text, TimeInterval limit)
{
    return waitFor(*this, limit, [&] { return findViewByText(text); });
}

} // namespace platform
