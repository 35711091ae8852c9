#pragma once

#include "platform/graphics/Geometry.h"

#include <memory>

namespace platform {

class ScrollView;
class View;

// What a scroll view tells its delegate. Every operation is optional.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;

    // Every change of the content offset, whoever made it.
    virtual void scrollViewDidScroll(ScrollView&) { }
    virtual void scrollViewWillBeginDragging(ScrollView&) { }
    // The delegate may move where the content comes to rest.
    virtual void scrollViewWillEndDraggingWithVelocityTargetContentOffset(
        ScrollView&, Point /*velocity*/, Point& /*targetContentOffset*/)
    {
    } // scrollViewWillEndDragging:withVelocity:targetContentOffset:
    virtual void scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool /*decelerate*/) {
    } // scrollViewDidEndDragging:willDecelerate:
    virtual void scrollViewWillBeginDecelerating(ScrollView&) { }
    // Only after a user's drag came to rest; never after an offset set by the program.
    virtual void scrollViewDidEndDecelerating(ScrollView&) { }
    // After an animated offset change made by the program.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) { }
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&)
    {
        return nullptr;
    } // viewForZoomingInScrollView:
    virtual void scrollViewWillBeginZoomingWithView(ScrollView&, View*) { } // scrollViewWillBeginZooming:withView:
    virtual void scrollViewDidZoom(ScrollView&) { }
    virtual void scrollViewDidEndZoomingWithViewAtScale(ScrollView&, View*, double /*scale*/) {
    } // scrollViewDidEndZooming:withView:atScale:
    virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(ScrollView&) { }
};

} // namespace platform
