/*
 * Keeps a view's scroll position in its bounds' origin and moves it at once, by an animation or by
 * a simulated finger. Drags, animations and programmatic changes meet in moveContentOffset, which
 * stores the offset, then calls the subclass hook, then the delegate. An animation is a chain of
 * ticks on the main queue, each carrying the generation it was started with; raising
 * m_animationGeneration ends the chain without its completion. Programmatic scrolls, drags and
 * status bar taps share that chain and differ in what their completion reports. Zooming is
 * separate: it resizes the delegate's view and takes the content size from it.
 */
#include "platform/ui/ScrollView.h"

#include "platform/base/Clock.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/LayoutCoder.h"

#include <algorithm>
#include <cmath>

namespace platform {

// A scroll view shows its content through its bounds only, as on the device.
ScrollView::ScrollView()
{
    setClipsToBounds(true);
    registerOutlet("delegate", m_delegate);
}

ScrollView::ScrollView(const Rect& frame)
    : View(frame)
{
    setClipsToBounds(true);
    registerOutlet("delegate", m_delegate);
}

// Leaves the offset alone, so after the content shrinks the offset can lie past
// maximumContentOffset until the next clamped move.
void ScrollView::setContentSize(Size size)
{
    if (m_contentSize == size)
        return;
    m_contentSize = size;
    setNeedsLayout();
}

// A top inset of 44 makes the smallest y offset -44, which leaves that much room above the
// content.
Point ScrollView::minimumContentOffset() const { return { -m_contentInset.left, -m_contentInset.top }; }

Point ScrollView::maximumContentOffset() const
{
    auto minimum = minimumContentOffset();
    // Content smaller than the view would put the maximum below the minimum: 100 points in a 200
    // point view without insets give -100, raised here to 0. std::clamp in clampedOffset needs
    // this order.
    return { std::max(minimum.x, m_contentSize.width + m_contentInset.right - bounds().width()),
        std::max(minimum.y, m_contentSize.height + m_contentInset.bottom - bounds().height()) };
}

Point ScrollView::clampedOffset(Point offset) const
{
    auto minimum = minimumContentOffset();
    auto maximum = maximumContentOffset();
    return { std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y) };
}

void ScrollView::moveContentOffset(Point offset)
{
    auto current = bounds();
    // An unchanged offset makes no call, so an animation tick or drag step that moves nothing
    // isn't reported as a scroll.
    if (current.origin == offset)
        return;
    // The bounds change before the hook and the delegate run, so both read the new offset.
    setBounds({ offset, current.size });
    contentOffsetDidChange();
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidScroll(*this);
}

void ScrollView::stopAnimation() { ++m_animationGeneration; }

// Takes the offset as given, without clamping, so a caller can place the content outside the range
// a drag may reach.
void ScrollView::setContentOffsetAnimated(Point offset, bool animated)
{
    auto self = sharedAs<ScrollView>();
    stopAnimation();
    // Stopping a settling drag drops the completion that would have cleared this flag, so it is
    // cleared here.
    m_isDecelerating = false;
    // An animated request for the current offset also ends here, without
    // scrollViewDidEndScrollingAnimation.
    if (!animated || offset == contentOffset()) {
        moveContentOffset(offset);
        return;
    }
    // The completion holds the view weakly, so a pending animation doesn't keep it alive.
    std::weak_ptr<ScrollView> weakThis = self;
    animateContentOffset(offset, [weakThis] {
        if (auto strongThis = weakThis.lock()) {
            if (auto delegate = strongThis->m_delegate.lock())
                delegate->scrollViewDidEndScrollingAnimation(*strongThis);
        }
    });
}

void ScrollView::animateContentOffset(Point target, std::function<void()> completion)
{
    // Taking a new generation makes the ticks of an earlier animation stale, so two animations
    // can't pull at the offset together.
    auto generation = ++m_animationGeneration;
    animationTick(generation, contentOffset(), target, Clock::current().monotonicNow(), std::move(completion));
}

void ScrollView::animationTick(
    uint64_t generation, Point from, Point to, TimeInterval start, std::function<void()> completion)
{
    // A stale tick neither posts a successor nor calls its completion.
    if (generation != m_animationGeneration)
        return;
    // Progress comes from elapsed time, not from counted ticks, so a late tick catches up, and the
    // clamp keeps it from passing the target. Half the duration gives 0.75 after easing: from 320
    // to 640 the offset is then 560.
    double fraction = std::clamp((Clock::current().monotonicNow() - start) / kAnimationDuration, 0.0, 1.0);
    // Ease out, as a settling scroll does.
    double eased = 1 - (1 - fraction) * (1 - fraction);
    moveContentOffset({ from.x + (to.x - from.x) * eased, from.y + (to.y - from.y) * eased });
    if (fraction >= 1) {
        // The delegate may have started another move from within moveContentOffset; the finished
        // animation must then stay silent.
        if (generation == m_animationGeneration && completion)
            completion();
        return;
    }
    std::weak_ptr<ScrollView> weakThis = sharedAs<ScrollView>();
    DispatchQueue::main()->after(kFrameInterval, [weakThis, generation, from, to, start, completion] {
        if (auto self = weakThis.lock())
            self->animationTick(generation, from, to, start, completion);
    });
}

// The far edge is tried first and the near edge second, against the offset already moved, so a
// rectangle larger than the view shows its start. In a 200 point view at 0, a rectangle from 100
// to 400 first gives 200, then 100.
void ScrollView::scrollRectToVisibleAnimated(const Rect& rect, bool animated)
{
    auto visible = bounds();
    Point offset = visible.origin;
    if (rect.maxX() > visible.maxX())
        offset.x = rect.maxX() - visible.width();
    if (rect.minX() < offset.x)
        offset.x = rect.minX();
    if (rect.maxY() > visible.maxY())
        offset.y = rect.maxY() - visible.height();
    if (rect.minY() < offset.y)
        offset.y = rect.minY();
    setContentOffsetAnimated(clampedOffset(offset), animated);
}

int ScrollView::currentPage() const
{
    double width = bounds().width();
    // A view without width has no pages, and dividing by it would give no usable number.
    if (width <= 0)
        return 0;
    return static_cast<int>(std::lround(contentOffset().x / width));
}

// The drag and its delegate calls finish before this returns; only the settling waits for the
// clock. A drag during an earlier settling cancels it, and that one's scrollViewDidEndDecelerating
// isn't sent.
void ScrollView::dragBy(Point translation, Point velocity)
{
    if (!m_isScrollEnabled || !isUserInteractionEnabled())
        return;
    // Holds the view for the whole gesture, since a delegate call may drop the last other
    // reference.
    auto self = sharedAs<ScrollView>();
    stopAnimation();
    m_isDecelerating = false;
    m_isDragging = true;
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewWillBeginDragging(*this);

    // The finger moves in a few steps; the content follows it, held inside its edges.
    auto start = contentOffset();
    constexpr int kSteps = 4;
    for (int step = 1; step <= kSteps; ++step) {
        double fraction = static_cast<double>(step) / kSteps;
        // Each step is measured from the start, not from the previous step. A drag of -100 from
        // 640 passes 665, 690, 715 and 740.
        moveContentOffset(clampedOffset({ start.x - translation.x * fraction, start.y - translation.y * fraction }));
    }

    // The release carries the content for half the animation duration at the given speed: -1000
    // points a second adds 150 to the offset.
    Point target = clampedOffset({ contentOffset().x - velocity.x * kAnimationDuration / 2,
        contentOffset().y - velocity.y * kAnimationDuration / 2 });
    if (m_isPagingEnabled) {
        double width = bounds().width();
        double height = bounds().height();
        // A page turns once the drag passed half a page or the flick is quick enough.
        auto settle = [](double offset, double startOffset, double speed, double pageLength) {
            if (pageLength <= 0)
                return offset;
            double startPage = std::round(startOffset / pageLength);
            double page = std::round(offset / pageLength);
            // A quick flick counts only if the drag itself hasn't changed the page, so one gesture
            // doesn't gain an extra page. At 740 with pages of 320, 2.31 rounds to the starting
            // page 2, and a speed of -1000 makes it 3.
            if (page == startPage && std::abs(speed) > 300)
                page += speed < 0 ? 1 : -1;
            return page * pageLength;
        };
        // Paging replaces the projected target and works on each axis separately. The clamp holds
        // a flick beyond the last page at the content's edge.
        target = clampedOffset({ settle(contentOffset().x, start.x, velocity.x, width),
            settle(contentOffset().y, start.y, velocity.y, height) });
    }
    // The delegate may rewrite the target, so whether the content decelerates is decided only
    // after this call.
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewWillEndDraggingWithVelocityTargetContentOffset(*this, velocity, target);
    m_isDragging = false;
    bool decelerate = target != contentOffset();
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidEndDraggingWillDecelerate(*this, decelerate);
    if (!decelerate)
        return;
    m_isDecelerating = true;
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewWillBeginDecelerating(*this);
    std::weak_ptr<ScrollView> weakThis = self;
    animateContentOffset(target, [weakThis] {
        auto strongThis = weakThis.lock();
        if (!strongThis)
            return;
        // Cleared before the delegate is told, so a new drag started from that call keeps its own
        // flag.
        strongThis->m_isDecelerating = false;
        if (auto delegate = strongThis->m_delegate.lock())
            delegate->scrollViewDidEndDecelerating(*strongThis);
    });
}

void ScrollView::swipeToPage(int page)
{
    double width = bounds().width();
    double target = std::clamp(page * width, minimumContentOffset().x, maximumContentOffset().x);
    double distance = target - contentOffset().x;
    if (distance == 0) {
        // Already on the page: an empty drag still brings the begin and end calls of a gesture.
        dragBy({ 0, 0 });
        return;
    }
    // Drag past the middle of the last page and let the paging settle the rest.
    double dragged = m_isPagingEnabled ? distance - std::copysign(width * 0.4, distance) : distance;
    // From 0 to page 2 with a width of 320, the finger covers 640 - 128 = 512 points; 1.6 pages
    // round to 2 and the settling does the last 128.
    dragBy({ -dragged, 0 });
}

void ScrollView::setZoomScaleAnimated(double scale, bool)
{
    auto self = sharedAs<ScrollView>();
    auto delegate = m_delegate.lock();
    auto zoomingView = delegate ? delegate->viewForZoomingInScrollView(*this) : nullptr;
    if (!zoomingView)
        return;
    // A maximum below the minimum is raised to it, so the minimum wins and std::clamp gets an
    // ordered range.
    scale = std::clamp(scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    // A view that has just become the zooming one shows at its own size, whatever the last scale.
    if (m_zoomedView.lock() != zoomingView) {
        m_zoomedView = zoomingView;
        m_zoomBaseSize = zoomingView->frame().size;
    } else if (m_zoomScale == 1 || m_zoomBaseSize == Size {})
        m_zoomBaseSize = { zoomingView->frame().width() / m_zoomScale, zoomingView->frame().height() / m_zoomScale };
    // Stored only now, because the base size above is divided by the old scale.
    m_zoomScale = scale;
    auto frame = zoomingView->frame();
    zoomingView->setFrame({ frame.origin, { m_zoomBaseSize.width * scale, m_zoomBaseSize.height * scale } });
    m_contentSize = zoomingView->frame().size;
    if (auto current = m_delegate.lock())
        current->scrollViewDidZoom(*this);
}

void ScrollView::pinchToScale(double scale)
{
    auto self = sharedAs<ScrollView>();
    auto delegate = m_delegate.lock();
    auto zoomingView = delegate ? delegate->viewForZoomingInScrollView(*this) : nullptr;
    if (!zoomingView || !isUserInteractionEnabled())
        return;
    m_isZooming = true;
    delegate->scrollViewWillBeginZoomingWithView(*this, zoomingView.get());
    setZoomScale(scale);
    m_isZooming = false;
    // Zooming out shrinks the content and can leave the offset past its new edge.
    moveContentOffset(clampedOffset(contentOffset()));
    // Looked up again because the earlier calls may have replaced the delegate.
    if (auto current = m_delegate.lock())
        current->scrollViewDidEndZoomingWithViewAtScale(*this, zoomingView.get(), m_zoomScale);
}

void ScrollView::tapStatusBar()
{
    auto self = sharedAs<ScrollView>();
    if (!m_scrollsToTop)
        return;
    if (auto delegate = m_delegate.lock(); delegate && !delegate->scrollViewShouldScrollToTop(*this))
        return;
    std::weak_ptr<ScrollView> weakThis = self;
    stopAnimation();
    // A view already at the top still runs the full duration and then reports
    // scrollViewDidScrollToTop.
    animateContentOffset({ contentOffset().x, minimumContentOffset().y }, [weakThis] {
        if (auto strongThis = weakThis.lock()) {
            if (auto delegate = strongThis->m_delegate.lock())
                delegate->scrollViewDidScrollToTop(*strongThis);
        }
    });
}

bool ScrollView::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    // The contentOffset key sets the bounds directly, bypassing moveContentOffset and so its hook
    // and delegate call.
    if (key == "pagingEnabled")
        setPagingEnabled(coder.boolValue(value));
    else if (key == "scrollEnabled")
        setScrollEnabled(coder.boolValue(value));
    else if (key == "bounces")
        setBounces(coder.boolValue(value));
    else if (key == "contentSize")
        setContentSize(coder.sizeValue(value));
    else if (key == "contentOffset")
        setBounds({ coder.pointValue(value), bounds().size });
    else if (key == "contentInset") {
        auto numbers = coder.rectValue(value);
        setContentInset({ numbers.x(), numbers.y(), numbers.width(), numbers.height() });
    } else if (key == "minimumZoomScale")
        setMinimumZoomScale(coder.doubleValue(value));
    else if (key == "maximumZoomScale")
        setMaximumZoomScale(coder.doubleValue(value));
    else if (key == "showsHorizontalScrollIndicator")
        setShowsHorizontalScrollIndicator(coder.boolValue(value));
    else if (key == "showsVerticalScrollIndicator")
        setShowsVerticalScrollIndicator(coder.boolValue(value));
    else if (key == "scrollsToTop")
        setScrollsToTop(coder.boolValue(value));
    else
        return View::setLayoutProperty(key, value, coder);
    return true;
}

} // namespace platform
