#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class BitmapContext;
class GestureRecognizer;

// Which of a view's margins and sizes follow its superview's size, with the platform's values.
enum AutoresizingMask : uint32_t {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1 << 0,
    AutoresizingFlexibleWidth = 1 << 1,
    AutoresizingFlexibleRightMargin = 1 << 2,
    AutoresizingFlexibleTopMargin = 1 << 3,
    AutoresizingFlexibleHeight = 1 << 4,
    AutoresizingFlexibleBottomMargin = 1 << 5,
};

// The frame a view gets when its superview's size changes from `oldSize` to `newSize`. On each axis
// the change is shared among the flexible parts (left margin, width, right margin) in proportion to
// their present sizes, or evenly when those are all zero; with no flexible part the frame stays.
Rect autoresizedFrame(const Rect& frame, uint32_t mask, Size oldSize, Size newSize);

enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight
};

// Where a picture of `size` goes inside `bounds` by the content mode.
Rect rectForContentMode(ContentMode, Size size, const Rect& bounds);

// A rectangle on screen: geometry, look, subviews, layout, touches and the responder chain. Every
// view has a layer that holds its geometry and look and is drawn by the renderer.
//
// Subclasses extend it through the virtual hooks: drawRect (content), layoutSubviews (placing
// subviews), sizeThatFits, hitTest / pointInside (touches), the move hooks
// (will/didMoveToSuperview, will/didMoveToWindow, didAddSubview, willRemoveSubview), and
// isWindow for the window at the root of a tree.
class View : public Responder, public LayerDelegate {
    PLATFORM_OBJECT(View, Responder)
public:
    View();
    explicit View(const Rect& frame);
    // A view drawn by a layer of a special kind (a gradient layer).
    View(const Rect& frame, std::shared_ptr<Layer>);
    ~View() override;

    // Geometry. Changing the size re-places the subviews by their autoresizing masks (when
    // autoresizesSubviews is on) and asks for layout.
    Rect frame() const { return m_layer->frame(); }
    void setFrame(const Rect&);
    Rect bounds() const { return m_layer->bounds(); }
    void setBounds(const Rect&);
    Point center() const { return m_layer->position(); }
    void setCenter(Point);
    // Turns, scales and moves the view about its centre. The frame then holds the transformed
    // bounds; setting it moves the view without changing its size.
    AffineTransform transform() const { return m_layer->affineTransform(); }
    void setTransform(const AffineTransform&);

    // Look.
    double alpha() const { return m_layer->opacity(); }
    void setAlpha(double);
    bool isHidden() const { return m_layer->isHidden(); }
    virtual void setHidden(bool);
    std::optional<Color> backgroundColor() const { return m_layer->backgroundColor(); }
    virtual void setBackgroundColor(std::optional<Color>);
    bool clipsToBounds() const { return m_layer->masksToBounds(); }
    void setClipsToBounds(bool clips) { m_layer->setMasksToBounds(clips); }
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);
    const std::shared_ptr<Layer>& layer() const { return m_layer; }

    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    // The view itself or the first view below it with the tag, depth first.
    std::shared_ptr<View> viewWithTag(int64_t);

    bool isUserInteractionEnabled() const { return m_isUserInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_isUserInteractionEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return m_isMultipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_isMultipleTouchEnabled = enabled; }

    // The name test automation finds the view by.
    const std::string& accessibilityIdentifier() const { return m_accessibilityIdentifier; }
    void setAccessibilityIdentifier(std::string identifier) { m_accessibilityIdentifier = std::move(identifier); }
    // The first view in this tree (this one included) with the identifier.
    std::shared_ptr<View> viewWithAccessibilityIdentifier(const std::string&);

    uint32_t autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(uint32_t mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool autoresizes) { m_autoresizesSubviews = autoresizes; }

    // Hierarchy.
    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    // Adding a view that is already a subview moves it to the front. Adding the view itself or
    // one of its superviews raises NSInvalidArgumentException.
    void addSubview(const std::shared_ptr<View>&);
    void insertSubviewAtIndex(const std::shared_ptr<View>&, size_t index);
    void insertSubviewBelowSubview(const std::shared_ptr<View>&, const std::shared_ptr<View>& sibling);
    void insertSubviewAboveSubview(const std::shared_ptr<View>&, const std::shared_ptr<View>& sibling);
    void exchangeSubviewAtIndexWithSubviewAtIndex(
        size_t first, size_t second); // exchangeSubviewAtIndex:withSubviewAtIndex:
    void bringSubviewToFront(const std::shared_ptr<View>&);
    void sendSubviewToBack(const std::shared_ptr<View>&);
    void removeFromSuperview();
    // Adds a subview that a layout file declares; views that keep their content in an inner view
    // put it there.
    virtual void addSubviewFromLayout(const std::shared_ptr<View>& view) { addSubview(view); }
    bool isDescendantOfView(const View*) const;
    // The window at the root of this view's tree, if the tree has one.
    std::shared_ptr<View> window() const;
    virtual bool isWindow() const { return false; }

    // Hooks around moves in the tree.
    virtual void willMoveToSuperview(View*) { }
    virtual void didMoveToSuperview() { }
    virtual void willMoveToWindow(View*) { }
    virtual void didMoveToWindow() { }
    virtual void didAddSubview(View*) { }
    virtual void willRemoveSubview(View*) { }

    // Layout: setNeedsLayout asks for layoutSubviews at the next turn of the main queue;
    // layoutIfNeeded runs it now for this view and those below it that asked. Every view starts out
    // needing layout, so it is laid out once before it is first drawn: at the turn after it enters
    // a window, or when its tree is drawn or laid out, whichever comes first.
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return m_needsLayout; }
    virtual void layoutSubviews() { }
    virtual Size sizeThatFits(Size) const { return bounds().size; }
    void sizeToFit();

    // Drawing: the view's own content, in its bounds.
    virtual void drawRect(BitmapContext&, const Rect&) { }
    void setNeedsDisplay() { m_layer->setNeedsDisplay(); }
    void drawLayerInContext(Layer&, BitmapContext&) override;

    // Touches: the deepest visible, interactive view under a point in this view's bounds.
    virtual std::shared_ptr<View> hitTest(Point);
    virtual bool pointInside(Point) const;
    Point convertPointToView(Point, const View* view) const; // convertPoint:toView:
    Point convertPointFromView(Point, const View* view) const; // convertPoint:fromView:
    Rect convertRectToView(const Rect&, const View* view) const; // convertRect:toView:
    Rect convertRectFromView(const Rect&, const View* view) const; // convertRect:fromView:

    // Gesture recognizers attached to the view.
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_gestureRecognizers; }
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>&);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>&);

    // The responder chain: a controller's root view answers its controller, any other view its
    // superview. Controllers register themselves here when they take a view as their root.
    std::shared_ptr<Responder> nextResponder() const override;
    void setOwningViewController(std::weak_ptr<Responder> controller)
    {
        m_owningViewController = std::move(controller);
    }
    std::shared_ptr<Responder> owningViewController() const { return m_owningViewController.lock(); }

    // Makes the first responder at or below this view give up; `force` ignores its refusal.
    bool endEditing(bool force);

    // Animations, on the platform clock; the model values change at once.
    using AnimationBlock = std::function<void()>;
    using CompletionBlock = std::function<void(bool finished)>;
    static void animateWithDurationAnimations(TimeInterval, const AnimationBlock&); // animateWithDuration:animations:
    static void animateWithDurationAnimationsCompletion(
        TimeInterval, const AnimationBlock&, CompletionBlock); // animateWithDuration:animations:completion:
    static void animateWithDurationDelayOptionsAnimationsCompletion(TimeInterval duration, TimeInterval delay,
        uint32_t options, const AnimationBlock&,
        CompletionBlock); // animateWithDuration:delay:options:animations:completion:
    // A transition of one view's content: the block's changes happen at once, inside the transition.
    static void transitionWithViewDurationOptionsAnimationsCompletion(const std::shared_ptr<View>&, TimeInterval,
        uint32_t options, const AnimationBlock&,
        CompletionBlock); // transitionWithView:duration:options:animations:completion:
    // Replaces `from` by `to` in from's superview (or hides one and shows the other with
    // ShowHideTransitionViews), as a transition of the superview.
    static void transitionFromViewToViewDurationOptionsCompletion(const std::shared_ptr<View>& from,
        const std::shared_ptr<View>& to, TimeInterval, uint32_t options,
        CompletionBlock); // transitionFromView:toView:duration:options:completion:
    // Runs the block with animation switched off.
    static void performWithoutAnimation(const AnimationBlock&);

    // Layout file properties of every view: frame, autoresizingMask, autoresizesSubviews, hidden,
    // alpha, backgroundColor, tag, clipsToBounds, userInteractionEnabled, multipleTouchEnabled,
    // contentMode, accessibilityIdentifier, cornerRadius, masksToBounds, borderWidth,
    // borderColor, shadowColor, shadowOffset, shadowRadius, shadowOpacity.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

    std::string description() const override;

private:
    void attachSubview(const std::shared_ptr<View>&, size_t index);
    void resizeSubviews(Size oldSize);
    void notifyWillMoveToWindow(View*);
    void notifyDidMoveToWindow();
    void scheduleLayout();

    std::shared_ptr<Layer> m_layer;
    std::weak_ptr<View> m_superview;
    std::vector<std::shared_ptr<View>> m_subviews;
    std::vector<std::shared_ptr<GestureRecognizer>> m_gestureRecognizers;
    std::weak_ptr<Responder> m_owningViewController;
    std::string m_accessibilityIdentifier;
    int64_t m_tag { 0 };
    uint32_t m_autoresizingMask { AutoresizingNone };
    ContentMode m_contentMode { ContentMode::ScaleToFill };
    bool m_autoresizesSubviews { true };
    bool m_isUserInteractionEnabled { true };
    bool m_isMultipleTouchEnabled { false };
    bool m_needsLayout { true };
};

} // namespace platform
