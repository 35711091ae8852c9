#pragma once

#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// A view that shows a part of a larger content: the content offset is the bounds' origin.
// Programmatic offset changes tell the delegate only that it scrolled (and, when animated, that
// the animation ended); the drag operations stand for a finger and bring the whole sequence of
// dragging and decelerating calls, moving on the platform clock.
class ScrollView : public View {
    PLATFORM_OBJECT(ScrollView, View)
public:
    static constexpr TimeInterval kAnimationDuration = 0.3;
    static constexpr TimeInterval kFrameInterval = 1.0 / 30;

    ScrollView();
    explicit ScrollView(const Rect& frame);

    std::shared_ptr<ScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }

    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset) { setContentOffsetAnimated(offset, false); }
    void setContentOffsetAnimated(Point, bool animated); // setContentOffset:animated:
    EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(EdgeInsets inset) { m_contentInset = inset; }
    // Makes the rectangle of the content visible, moving as little as it can.
    void scrollRectToVisibleAnimated(const Rect&, bool animated); // scrollRectToVisible:animated:

    bool isPagingEnabled() const { return m_isPagingEnabled; }
    void setPagingEnabled(bool enabled) { m_isPagingEnabled = enabled; }
    bool isScrollEnabled() const { return m_isScrollEnabled; }
    void setScrollEnabled(bool enabled) { m_isScrollEnabled = enabled; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool scrolls) { m_scrollsToTop = scrolls; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalScrollIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontalScrollIndicator = shows; }
    bool showsVerticalScrollIndicator() const { return m_showsVerticalScrollIndicator; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVerticalScrollIndicator = shows; }

    bool isDragging() const { return m_isDragging; }
    bool isDecelerating() const { return m_isDecelerating; }
    bool isZooming() const { return m_isZooming; }

    // The offsets a drag may reach: from minus the inset to the content's far edge.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double scale) { m_minimumZoomScale = scale; }
    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double scale) { m_maximumZoomScale = scale; }
    double zoomScale() const { return m_zoomScale; }
    // Scales the delegate's zooming view, clamped to the limits; nothing without such a view.
    void setZoomScale(double scale) { setZoomScaleAnimated(scale, false); }
    void setZoomScaleAnimated(double, bool animated); // setZoomScale:animated:

    // A finger: drags the content by `translation` (content moves opposite to the offset) and
    // lets go with `velocity` in points a second. The content settles (on a page when paging)
    // over kAnimationDuration on the clock; then the delegate hears it ended decelerating.
    void dragBy(Point translation, Point velocity = {});
    // A swipe that settles on page `page` (horizontal pages of the view's width).
    void swipeToPage(int page);
    int currentPage() const;
    // A pinch to the scale, as one gesture.
    void pinchToScale(double scale);
    // A tap on the status bar.
    void tapStatusBar();

    // pagingEnabled, scrollEnabled, bounces, contentSize, contentOffset, contentInset,
    // minimumZoomScale, maximumZoomScale, showsHorizontalScrollIndicator, showsVerticalScrollIndicator,
    // scrollsToTop.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

protected:
    // Subclasses follow the offset here (tables place their rows).
    virtual void contentOffsetDidChange() { }

private:
    void moveContentOffset(Point);
    void animateContentOffset(Point target, std::function<void()> completion);
    void animationTick(uint64_t generation, Point from, Point to, TimeInterval start, std::function<void()> completion);
    void stopAnimation();
    Point clampedOffset(Point) const;

    std::weak_ptr<ScrollViewDelegate> m_delegate;
    Size m_contentSize;
    EdgeInsets m_contentInset;
    bool m_isPagingEnabled { false };
    bool m_isScrollEnabled { true };
    bool m_bounces { true };
    bool m_scrollsToTop { true };
    bool m_showsHorizontalScrollIndicator { true };
    bool m_showsVerticalScrollIndicator { true };
    bool m_isDragging { false };
    bool m_isDecelerating { false };
    bool m_isZooming { false };
    double m_minimumZoomScale { 1 };
    double m_maximumZoomScale { 1 };
    double m_zoomScale { 1 };
    Size m_zoomBaseSize;
    std::weak_ptr<View> m_zoomedView;
    uint64_t m_animationGeneration { 0 };
};

} // namespace platform
