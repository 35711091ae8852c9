/*
 * Checks scrolling, paging, zooming and pull to refresh by comparing offsets, sizes and the order
 * of delegate calls. Pager supplies a paging scroll view with a recording delegate, and its
 * TestEnvironment moves time by hand, so a test can look at the state before, during and after an
 * animation. Calls made during a gesture are there at once, while those that close an animation
 * need fastForwardBy first.
 */
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Scroll calls are only counted, since their number depends on how many ticks an animation takes;
// the other calls recorded here go into one list, so their order can be compared.
class ScrollLog : public ScrollViewDelegate {
public:
    std::vector<std::string> calls;
    int scrolls { 0 };
    std::shared_ptr<View> zoomingView;

    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool decelerate) override
    {
        calls.push_back(decelerate ? "didEndDragging decelerating" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { calls.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { calls.push_back("didEndScrollingAnimation"); }
    std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomingView; }
    void scrollViewDidEndZoomingWithViewAtScale(ScrollView&, View*, double scale) override
    {
        // Ten times the scale as a whole number gives a short text to compare: scale 2 becomes
        // "didEndZooming 20".
        calls.push_back("didEndZooming " + std::to_string(static_cast<int>(scale * 10)));
    }
};

struct Pager {
    // Declared first, so the environment exists before the scroll view is made and outlives it.
    TestEnvironment env;
    // The scroll view holds its delegate weakly, so this pointer keeps the log alive.
    std::shared_ptr<ScrollLog> log = std::make_shared<ScrollLog>();
    std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(Rect { 0, 0, 320, 200 });
    Pager()
    {
        scroll->setDelegate(log);
        scroll->setPagingEnabled(true);
        // Four pages of 320 in a view of 320 give offsets from 0 to 960.
        scroll->setContentSize({ 320 * 4, 200 });
    }
};

} // namespace

TEST(ScrollView, ProgrammaticOffsetsScrollButNeverEndDecelerating)
{
    Pager p;
    p.scroll->setContentOffset({ 320, 0 });
    EXPECT_EQ(p.log->scrolls, 1);
    // Setting the same offset again must not count as a scroll.
    p.scroll->setContentOffset({ 320, 0 });
    EXPECT_EQ(p.log->scrolls, 1);

    p.scroll->setContentOffsetAnimated({ 640, 0 }, true);
    // No time has passed yet, so the animation has started but not moved the content.
    EXPECT_EQ(p.scroll->contentOffset(), (Point { 320, 0 }));
    p.env.fastForwardBy(ScrollView::kAnimationDuration / 2);
    EXPECT_GT(p.scroll->contentOffset().x, 320);
    EXPECT_LT(p.scroll->contentOffset().x, 640);
    p.env.fastForwardBy(1);
    EXPECT_EQ(p.scroll->contentOffset(), (Point { 640, 0 }));
    // One scroll came from the unanimated move, so the animation must have made at least three.
    EXPECT_GT(p.log->scrolls, 3);
    EXPECT_EQ(p.log->calls, std::vector<std::string> { "didEndScrollingAnimation" });
}

TEST(ScrollView, AUserSwipeSettlesOnAPageAndEndsDecelerating)
{
    Pager p;
    p.scroll->swipeToPage(2);
    // The swipe leaves the finger at 512, short of page 2 at 640, so there is still a distance to
    // settle.
    EXPECT_TRUE(p.scroll->isDecelerating());
    EXPECT_EQ(p.log->calls,
        (std::vector<std::string> { "willBeginDragging", "didEndDragging decelerating", "willBeginDecelerating" }));
    p.env.fastForwardBy(1);
    EXPECT_EQ(p.scroll->contentOffset(), (Point { 640, 0 }));
    EXPECT_EQ(p.scroll->currentPage(), 2);
    EXPECT_EQ(p.log->calls.back(), "didEndDecelerating");

    // A short drag falls back to the page it started on; a quick flick turns the page.
    p.scroll->dragBy({ -100, 0 });
    p.env.fastForwardBy(1);
    // The drag ends at 740, which is 2.31 pages and rounds back to 2.
    EXPECT_EQ(p.scroll->currentPage(), 2);
    p.scroll->dragBy({ -100, 0 }, { -1000, 0 });
    p.env.fastForwardBy(1);
    // The same 100 points now come with a speed above 300, which adds the page that rounding
    // didn't.
    EXPECT_EQ(p.scroll->currentPage(), 3);
    // The content stops at its edge.
    p.scroll->swipeToPage(9);
    p.env.fastForwardBy(1);
    // Page 9 would start at 2880 and is held to 960. The flick before has already brought the view
    // there, so this swipe is an empty drag.
    EXPECT_EQ(p.scroll->contentOffset(), (Point { 960, 0 }));
}

TEST(ScrollView, AProgrammaticChangeCancelsTheSettlingOfADrag)
{
    Pager p;
    p.scroll->swipeToPage(1);
    // The swipe stopped at 192 with its settling still pending; this call makes that animation's
    // next tick stale.
    p.scroll->setContentOffset({ 0, 0 });
    p.env.fastForwardBy(1);
    EXPECT_EQ(p.scroll->contentOffset(), (Point { 0, 0 }));
    // Time has run well past the settling, so a completion that survived the change would show up
    // here.
    EXPECT_EQ(std::count(p.log->calls.begin(), p.log->calls.end(), "didEndDecelerating"), 0);
}

TEST(ScrollView, ZoomsTheDelegatesViewWithinTheLimits)
{
    Pager p;
    p.log->zoomingView = std::make_shared<View>(Rect { 0, 0, 320, 200 });
    p.scroll->addSubview(p.log->zoomingView);
    p.scroll->setMinimumZoomScale(1);
    p.scroll->setMaximumZoomScale(3);
    p.scroll->pinchToScale(2);
    EXPECT_EQ(p.scroll->zoomScale(), 2);
    EXPECT_EQ(p.log->zoomingView->frame().size, (Size { 640, 400 }));
    // The zoomed view's size replaces the 1280 by 200 set by Pager.
    EXPECT_EQ(p.scroll->contentSize(), (Size { 640, 400 }));
    p.scroll->setZoomScale(10);
    EXPECT_EQ(p.scroll->zoomScale(), 3);
    // Three times the original 320 by 200, not three times the 640 by 400 it had after the pinch.
    EXPECT_EQ(p.log->zoomingView->frame().size, (Size { 960, 600 }));
    // Only the pinch reports an end; setting the scale directly adds no entry.
    EXPECT_EQ(p.log->calls, std::vector<std::string> { "didEndZooming 20" });
}

// A view that replaces the zooming one is scaled from its own size, not from the old view's.
TEST(ScrollView, ANewZoomingViewScalesFromItsOwnSize)
{
    Pager p;
    p.log->zoomingView = std::make_shared<View>(Rect { 0, 0, 320, 200 });
    // Lowered from the default of 1, which would have held the 0.5 below at 1.
    p.scroll->setMinimumZoomScale(0.1);
    p.scroll->setMaximumZoomScale(3);
    p.scroll->setZoomScale(2);
    p.log->zoomingView = std::make_shared<View>(Rect { 0, 0, 100, 50 });
    p.scroll->setZoomScale(0.5);
    // Half of 100 by 50. Scaling from the first view's size would give 160 by 100.
    EXPECT_EQ(p.log->zoomingView->frame().size, (Size { 50, 25 }));
    p.scroll->setZoomScale(1.5);
    // The base stays 100 by 50 between zooms, so 1.5 isn't applied to the already halved frame.
    EXPECT_EQ(p.log->zoomingView->frame().size, (Size { 150, 75 }));
}

TEST(RefreshControl, AUserPullStartsRefreshingAndSendsValueChangedOnce)
{
    Pager p;
    auto refresh = RefreshControl::createInScrollView(p.scroll);
    int pulls = 0;
    auto owner = std::make_shared<Object>();
    refresh->addTargetActionForControlEvents(
        owner, [&](auto&) { ++pulls; }, ControlEventValueChanged);
    refresh->beginRefreshing();
    // Refreshing begun by the program sends no event; only a user's pull does.
    EXPECT_EQ(pulls, 0);
    refresh->endRefreshing();
    refresh->pullToRefresh();
    refresh->pullToRefresh();
    // The second pull comes while the control is still refreshing and must not send the event
    // again.
    EXPECT_EQ(pulls, 1);
    EXPECT_TRUE(refresh->isRefreshing());
    // The content is held down by the control's height while it refreshes, and endRefreshing takes
    // that inset away again.
    EXPECT_EQ(p.scroll->contentInset().top, RefreshControl::kHeight);
    refresh->endRefreshing();
    EXPECT_FALSE(refresh->isRefreshing());
    EXPECT_EQ(p.scroll->contentInset().top, 0);
}
