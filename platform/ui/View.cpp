/*
 * Keeps a tree of views in step with a tree of layers, and handles layout, hit testing, coordinate
 * conversion, animation blocks and properties read from layout files. Geometry and looks are
 * stored in the layer, while the view holds the subview order, flags and gesture recognizers.
 * Adding or reordering subviews goes through attachSubview, which updates both trees and calls the
 * hooks around the change. Layout requests set a flag and queue the view; one main queue turn then
 * lays out whole trees from their roots. Many of the operations assert that they run on the main
 * thread.
 */
#include "platform/ui/View.h"

#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayoutCoder.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Uses className() of the calling object, so it works inside member functions; the static
// operations use the plain assertion instead.
#define ASSERT_MAIN_THREAD_FOR(operation) PLATFORM_ASSERT_MAIN_THREAD_FOR(className(), operation)

// One axis of the autoresizing rule: the margins before and after and the length between them.
static void resizeAxis(
    double& before, double& length, double& after, bool flexBefore, bool flexLength, bool flexAfter, double delta)
{
    // Fixed parts stay out of the total, so the flexible ones share the change in proportion to
    // their size. With a flexible margin of 20 and a flexible length of 60, a change of 100 is
    // split into 25 and 75.
    double total = (flexBefore ? before : 0) + (flexLength ? length : 0) + (flexAfter ? after : 0);
    int count = flexBefore + flexLength + flexAfter;
    if (!count || delta == 0)
        return;
    // Parts that add up to nothing have no proportions, so they share the change evenly; this also
    // avoids dividing by zero.
    auto share = [&](double part) { return total > 0 ? delta * part / total : delta / count; };
    double beforeShare = flexBefore ? share(before) : 0;
    double lengthShare = flexLength ? share(length) : 0;
    before += beforeShare;
    length += lengthShare;
    // Takes whatever the other two left, so the three parts together change by exactly delta. When
    // this margin is fixed, that remainder is nothing apart from rounding.
    after = after + (delta - beforeShare - lengthShare);
}

// Each axis is worked out alone. A frame at x 10, 100 wide, in a superview 200 wide has a right
// margin of 90; if both margins are flexible and the superview grows to 300, the left margin gains
// 10 and the frame moves to x 20.
Rect autoresizedFrame(const Rect& frame, uint32_t mask, Size oldSize, Size newSize)
{
    double left = frame.x();
    double width = frame.width();
    double right = oldSize.width - frame.maxX();
    resizeAxis(left, width, right, mask & AutoresizingFlexibleLeftMargin, mask & AutoresizingFlexibleWidth,
        mask & AutoresizingFlexibleRightMargin, newSize.width - oldSize.width);
    double top = frame.y();
    double height = frame.height();
    double bottom = oldSize.height - frame.maxY();
    resizeAxis(top, height, bottom, mask & AutoresizingFlexibleTopMargin, mask & AutoresizingFlexibleHeight,
        mask & AutoresizingFlexibleBottomMargin, newSize.height - oldSize.height);
    // A superview that shrinks a lot could push a length below zero, so it stops at zero.
    return { left, top, std::max(width, 0.0), std::max(height, 0.0) };
}

Rect rectForContentMode(ContentMode mode, Size size, const Rect& bounds)
{
    // Content without an area has no aspect ratio, and the scales below would divide by zero.
    if (size.width <= 0 || size.height <= 0)
        return bounds;
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return bounds;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        double sx = bounds.width() / size.width;
        double sy = bounds.height() / size.height;
        // For content of 100 by 50 in bounds of 200 by 200 the scales are 2 and 4. Fitting takes 2
        // and gives 200 by 100 with room above and below; filling takes 4 and gives 400 by 200,
        // which runs past both sides.
        double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        Size scaled { size.width * s, size.height * s };
        return { bounds.midX() - scaled.width / 2, bounds.midY() - scaled.height / 2, scaled.width, scaled.height };
    }
    default:
        break;
    }
    // The other modes keep the content's size. It starts out centred, and each edge or corner mode
    // then replaces the axes it names, so Top stays centred horizontally.
    double x = bounds.midX() - size.width / 2;
    double y = bounds.midY() - size.height / 2;
    if (mode == ContentMode::Left || mode == ContentMode::TopLeft || mode == ContentMode::BottomLeft)
        x = bounds.minX();
    if (mode == ContentMode::Right || mode == ContentMode::TopRight || mode == ContentMode::BottomRight)
        x = bounds.maxX() - size.width;
    if (mode == ContentMode::Top || mode == ContentMode::TopLeft || mode == ContentMode::TopRight)
        y = bounds.minY();
    if (mode == ContentMode::Bottom || mode == ContentMode::BottomLeft || mode == ContentMode::BottomRight)
        y = bounds.maxY() - size.height;
    return { x, y, size.width, size.height };
}

namespace {

    // Views that asked for layout, laid out together at the next turn of the main queue.
    struct PendingLayout {
        // Weak, so a queued request does not keep a view alive; one that is gone by then is
        // skipped.
        std::vector<std::weak_ptr<View>> views;
        bool isScheduled { false };
    };

    PendingLayout& pendingLayout()
    {
        static PendingLayout* made = [] {
            auto* created = new PendingLayout;
            // The reset hook empties the queue in place, so the pointer held by the static stays
            // valid.
            SingletonRegistry::shared().addResetHook([created] { *created = PendingLayout {}; });
            return created;
        }();
        return *made;
    }

    void runPendingLayout()
    {
        // The queue is emptied and its flag cleared before any layout runs. A view that asks for
        // layout meanwhile joins a fresh queue with its own turn, and the list being walked does
        // not change.
        auto views = std::move(pendingLayout().views);
        pendingLayout() = PendingLayout {};
        for (auto& weak : views) {
            auto view = weak.lock();
            if (!view)
                continue;
            // Starting at the root lays out superviews before their subviews, whose frames they
            // may set. Several queued views of one tree lead to the same root, but later passes
            // find the flags already cleared.
            auto root = view;
            while (auto superview = root->superview())
                root = superview;
            root->layoutIfNeeded();
        }
    }

} // namespace

View::View()
    : View(Rect {})
{
}

View::View(const Rect& frame)
    : View(frame, nullptr)
{
}

// A null layer is replaced by a plain one, so the members can use m_layer without checking it.
View::View(const Rect& frame, std::shared_ptr<Layer> layer)
    : m_layer(layer ? std::move(layer) : Layer::layer())
{
    // Setting up a view is never animated, even inside an animation block.
    m_layer->setFrame(frame);
    m_layer->setDelegate(this);
}

View::~View()
{
    // The layer is shared and can outlive the view, so its plain pointer back to the view must be
    // cleared here.
    m_layer->setDelegate(nullptr);
    for (auto& subview : m_subviews)
        subview->m_superview.reset();
}

void View::setFrame(const Rect& frame)
{
    ASSERT_MAIN_THREAD_FOR("setFrame:");
    // The old size has to be read before the layer changes, since autoresizing works from the
    // difference. A move without a change of size neither resizes subviews nor asks for layout.
    Size oldSize = bounds().size;
    m_layer->setFrame(frame);
    if (oldSize != frame.size) {
        resizeSubviews(oldSize);
        setNeedsLayout();
    }
}

void View::setBounds(const Rect& newBounds)
{
    ASSERT_MAIN_THREAD_FOR("setBounds:");
    Size oldSize = bounds().size;
    m_layer->setBounds(newBounds);
    // Changing just the origin shifts the coordinate system and leaves the subviews' frames and
    // the layout alone.
    if (oldSize != newBounds.size) {
        resizeSubviews(oldSize);
        setNeedsLayout();
    }
}

void View::setCenter(Point center)
{
    ASSERT_MAIN_THREAD_FOR("setCenter:");
    m_layer->setPosition(center);
}

void View::setTransform(const AffineTransform& transform)
{
    ASSERT_MAIN_THREAD_FOR("setTransform:");
    m_layer->setAffineTransform(transform);
}

void View::resizeSubviews(Size oldSize)
{
    if (!m_autoresizesSubviews)
        return;
    // Must run after the layer has its new size. Each setFrame below resizes that subview's own
    // subviews in turn, so the change travels down the tree.
    Size newSize = bounds().size;
    for (auto& subview : m_subviews) {
        if (subview->m_autoresizingMask == AutoresizingNone)
            continue;
        subview->setFrame(autoresizedFrame(subview->frame(), subview->m_autoresizingMask, oldSize, newSize));
    }
}

void View::setAlpha(double alpha)
{
    ASSERT_MAIN_THREAD_FOR("setAlpha:");
    m_layer->setOpacity(static_cast<float>(alpha));
}

void View::setHidden(bool hidden)
{
    ASSERT_MAIN_THREAD_FOR("setHidden:");
    m_layer->setHidden(hidden);
}

void View::setBackgroundColor(std::optional<Color> color)
{
    ASSERT_MAIN_THREAD_FOR("setBackgroundColor:");
    m_layer->setBackgroundColor(color);
}

void View::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    setNeedsDisplay();
}

// Searches depth first, the view itself before its subviews and those from back to front; with
// duplicate tags the first one met wins.
std::shared_ptr<View> View::viewWithTag(int64_t tag)
{
    if (m_tag == tag)
        return sharedAs<View>();
    for (auto& subview : m_subviews) {
        if (auto found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

std::shared_ptr<View> View::viewWithAccessibilityIdentifier(const std::string& identifier)
{
    if (m_accessibilityIdentifier == identifier)
        return sharedAs<View>();
    for (auto& subview : m_subviews) {
        if (auto found = subview->viewWithAccessibilityIdentifier(identifier))
            return found;
    }
    return nullptr;
}

// A view counts as its own descendant. attachSubview relies on this to refuse the view itself as
// well as its superviews, either of which would close a loop.
bool View::isDescendantOfView(const View* view) const
{
    for (const View* v = this; v; v = v->m_superview.lock().get()) {
        if (v == view)
            return true;
    }
    return false;
}

// A window finds itself. Null means that no view on the way up is a window.
std::shared_ptr<View> View::window() const
{
    for (const View* v = this; v; v = v->m_superview.lock().get()) {
        if (v->isWindow())
            return std::static_pointer_cast<View>(std::const_pointer_cast<Object>(v->weak_from_this().lock()));
    }
    return nullptr;
}

// Tells the view before its subviews, while the tree still has its old shape.
void View::notifyWillMoveToWindow(View* window)
{
    willMoveToWindow(window);
    for (auto& subview : m_subviews)
        subview->notifyWillMoveToWindow(window);
}

void View::notifyDidMoveToWindow()
{
    didMoveToWindow();
    for (auto& subview : m_subviews)
        subview->notifyDidMoveToWindow();
}

void View::attachSubview(const std::shared_ptr<View>& view, size_t index)
{
    ASSERT_MAIN_THREAD_FOR("addSubview:");
    PLATFORM_PARAMETER_ASSERT(view != nullptr);
    if (isDescendantOfView(view.get()))
        Exception::raise(NSInvalidArgumentException, "Can't add self as subview");

    // Where the view came from is recorded before any link changes, because the hooks after the
    // move still need the comparison.
    auto oldSuperview = view->superview();
    auto newWindow = window();
    auto oldWindow = view->window();
    if (oldSuperview.get() == this) {
        // A move within this view: no hooks, only the order changes.
        auto at = std::find(m_subviews.begin(), m_subviews.end(), view);
        size_t from = static_cast<size_t>(at - m_subviews.begin());
        m_subviews.erase(at);
        // Erasing moved the later views down by one. With A, B, C, moving A to index 2 becomes an
        // insert at 1 in B, C and gives B, A, C, so A still lands in front of C as asked.
        if (index > from)
            --index;
    } else {
        // These hooks, like the old superview's below, run while the view is still in its former
        // place.
        view->willMoveToSuperview(this);
        if (oldWindow != newWindow)
            view->notifyWillMoveToWindow(newWindow.get());
        if (oldSuperview) {
            oldSuperview->willRemoveSubview(view.get());
            std::erase(oldSuperview->m_subviews, view);
        }
        view->m_superview = sharedAs<View>();
    }
    // An index past the end appends, which also covers a list that became shorter through the
    // erase.
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + static_cast<long>(index), view);
    // The layer goes just below the layer of the view that now follows it, keeping other sublayers
    // (gradients added by code) where they were.
    if (index + 1 < m_subviews.size())
        m_layer->insertSublayerBelow(view->m_layer, m_subviews[index + 1]->m_layer.get());
    else
        m_layer->addSublayer(view->m_layer);

    // The did hooks wait until both the view tree and the layer tree are complete, so they can
    // look at the new hierarchy.
    if (oldSuperview.get() != this) {
        view->didMoveToSuperview();
        if (oldWindow != newWindow)
            view->notifyDidMoveToWindow();
        didAddSubview(view.get());
        // A view that enters a window before its first layout gets it at the next turn.
        if (newWindow && view->m_needsLayout)
            view->scheduleLayout();
    }
}

void View::addSubview(const std::shared_ptr<View>& view) { attachSubview(view, m_subviews.size()); }

void View::insertSubviewAtIndex(const std::shared_ptr<View>& view, size_t index) { attachSubview(view, index); }

// If the sibling is not a subview here, the view is added in front of all the others.
void View::insertSubviewBelowSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling)
{
    auto at = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    attachSubview(view, at == m_subviews.end() ? m_subviews.size() : static_cast<size_t>(at - m_subviews.begin()));
}

void View::insertSubviewAboveSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling)
{
    auto at = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    attachSubview(view, at == m_subviews.end() ? m_subviews.size() : static_cast<size_t>(at - m_subviews.begin()) + 1);
}

void View::exchangeSubviewAtIndexWithSubviewAtIndex(size_t first, size_t second)
{
    // Equal or out of range indexes leave the order as it is.
    if (first >= m_subviews.size() || second >= m_subviews.size() || first == second)
        return;
    auto a = m_subviews[first];
    auto b = m_subviews[second];
    std::swap(m_subviews[first], m_subviews[second]);
    // Swap the layers through a placeholder, so sublayers that are not views keep their places.
    auto placeholder = Layer::layer();
    // With layers a, x, b the steps give p, a, x, b, then p, x, a, b, then b, p, x, a, where p is
    // the placeholder. Removing it leaves b, x, a, with x still in the middle.
    m_layer->insertSublayerBelow(placeholder, a->m_layer.get());
    m_layer->insertSublayerBelow(a->m_layer, b->m_layer.get());
    m_layer->insertSublayerBelow(b->m_layer, placeholder.get());
    placeholder->removeFromSuperlayer();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view)
{
    // Null, or a view that belongs to another superview, is ignored rather than adopted.
    if (view && view->superview().get() == this)
        attachSubview(view, m_subviews.size());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view)
{
    if (view && view->superview().get() == this)
        attachSubview(view, 0);
}

void View::removeFromSuperview()
{
    ASSERT_MAIN_THREAD_FOR("removeFromSuperview");
    auto superview = m_superview.lock();
    if (!superview)
        return;
    // Holds the view through the rest of the method, since the superview's list may own the last
    // other reference to it.
    auto self = sharedAs<View>();
    // Must be asked while the link to the superview exists; afterwards no window would be found.
    bool leavesWindow = superview->window() != nullptr;
    willMoveToSuperview(nullptr);
    if (leavesWindow)
        notifyWillMoveToWindow(nullptr);
    superview->willRemoveSubview(this);
    // Forced, so a first responder in this subtree cannot refuse and keep its status after the
    // tree is detached.
    endEditing(true);
    std::erase(superview->m_subviews, self);
    m_superview.reset();
    m_layer->removeFromSuperlayer();
    didMoveToSuperview();
    if (leavesWindow)
        notifyDidMoveToWindow();
}

void View::setNeedsLayout()
{
    ASSERT_MAIN_THREAD_FOR("setNeedsLayout");
    // The flag is set even if the view cannot be queued yet; attachSubview checks it when the view
    // enters a window.
    m_needsLayout = true;
    scheduleLayout();
}

void View::scheduleLayout()
{
    // A view no one shares (one being made) keeps its flag and is laid out when it enters a
    // window or its tree is drawn.
    auto self = weak_from_this().lock();
    if (!self)
        return;
    auto& pending = pendingLayout();
    // A view that asks twice is listed twice, which does no more than repeat a walk over cleared
    // flags. The isScheduled flag keeps it to one queued call for all the requests.
    pending.views.push_back(std::static_pointer_cast<View>(self));
    if (pending.isScheduled)
        return;
    pending.isScheduled = true;
    DispatchQueue::main()->async(runPendingLayout);
}

void View::layoutIfNeeded()
{
    ASSERT_MAIN_THREAD_FOR("layoutIfNeeded");
    if (m_needsLayout) {
        // Cleared before the call, so a request made inside layoutSubviews survives and is met on
        // a later turn.
        m_needsLayout = false;
        layoutSubviews();
    }
    // Layout code may add or remove subviews, so the walk uses a copy that also keeps them alive.
    // It goes down even when this view needed nothing, because a subview may.
    auto subviews = m_subviews;
    for (auto& subview : subviews)
        subview->layoutIfNeeded();
}

// Keeps the origin and goes through setFrame, so subviews are resized and layout is requested if
// the size changes.
void View::sizeToFit()
{
    Rect frame = this->frame();
    frame.size = sizeThatFits(frame.size);
    setFrame(frame);
}

void View::drawLayerInContext(Layer&, BitmapContext& context) { drawRect(context, bounds()); }

bool View::pointInside(Point point) const { return bounds().contains(point); }

std::shared_ptr<View> View::hitTest(Point point)
{
    // Any of these conditions takes the whole subtree out of hit testing, not just this view.
    if (isHidden() || !m_isUserInteractionEnabled || alpha() < 0.01 || m_layer->blocksUserInteraction())
        return nullptr;
    // A subview that reaches outside these bounds cannot be hit there, as the search stops before
    // it.
    if (!pointInside(point))
        return nullptr;
    // Later subviews lie in front, so the search runs backwards and the frontmost hit wins. The
    // copy guards the walk against overrides that change the list.
    auto subviews = m_subviews;
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        auto& subview = *it;
        Point inSubview = subview->convertPointFromView(point, this);
        if (auto hit = subview->hitTest(inSubview))
            return hit;
    }
    return sharedAs<View>();
}

// A point in a view's bounds, in the coordinates of the root of its tree.
static Point toRoot(const View* view, Point point)
{
    // Stops at the view without a superview, so the root's own layer position is not applied.
    for (const View* v = view; v && v->superview(); v = v->superview().get())
        point = v->layer()->convertPointToSuperlayer(point);
    return point;
}

static Point fromRoot(const View* view, Point point)
{
    // Points are converted from the outermost view inwards, while superview links lead outwards;
    // the chain is therefore collected first and applied in reverse.
    std::vector<const View*> chain;
    for (const View* v = view; v && v->superview(); v = v->superview().get())
        chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        point = (*it)->layer()->convertPointFromSuperlayer(point);
    return point;
}

// Both conversions pass through root coordinates, and a null view stands for the root itself.
// Views in separate trees are treated as if their roots had the same coordinates.
Point View::convertPointToView(Point point, const View* view) const
{
    Point inRoot = toRoot(this, point);
    return view ? fromRoot(view, inRoot) : inRoot;
}

Point View::convertPointFromView(Point point, const View* view) const
{
    Point inRoot = view ? toRoot(view, point) : point;
    return fromRoot(this, inRoot);
}

// A rectangle maps to the smallest one holding its four mapped corners, so a turned view's
// rectangle is its bounding box.
Rect View::convertRectToView(const Rect& rect, const View* view) const
{
    return mapRectCorners(rect, [&](Point p) { return convertPointToView(p, view); });
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const
{
    return mapRectCorners(rect, [&](Point p) { return convertPointFromView(p, view); });
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer)
{
    PLATFORM_PARAMETER_ASSERT(recognizer != nullptr);
    // A recognizer belongs to one view at a time, so it leaves its old view first. Adding it again
    // to the same view does not list it twice.
    if (auto old = recognizer->view(); old && old.get() != this)
        old->removeGestureRecognizer(recognizer);
    if (std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), recognizer) == m_gestureRecognizers.end())
        m_gestureRecognizers.push_back(recognizer);
    recognizer->setView(weakAs<View>());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer)
{
    auto at = std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), recognizer);
    // A recognizer that is not in this list keeps its view, which may be another one.
    if (at == m_gestureRecognizers.end())
        return;
    m_gestureRecognizers.erase(at);
    recognizer->setView({});
}

std::shared_ptr<Responder> View::nextResponder() const
{
    // A view with an owning controller passes events to that controller first; others go straight
    // to the superview.
    if (auto controller = m_owningViewController.lock())
        return controller;
    return superview();
}

// True means that nothing in this subtree is being edited any more, including when nothing was. If
// the first responder refuses, an unforced call returns false and leaves it in place, while a
// forced one takes its status away.
bool View::endEditing(bool force)
{
    auto first = currentFirstResponder();
    auto* view = dynamic_cast<View*>(first.get());
    if (!view || !view->isDescendantOfView(this))
        return true;
    if (view->resignFirstResponder())
        return true;
    if (force)
        view->forceResignFirstResponder();
    return force;
}

void View::animateWithDurationAnimations(TimeInterval duration, const AnimationBlock& animations)
{
    animateWithDurationDelayOptionsAnimationsCompletion(duration, 0, 0, animations, nullptr);
}

void View::animateWithDurationAnimationsCompletion(
    TimeInterval duration, const AnimationBlock& animations, CompletionBlock completion)
{
    animateWithDurationDelayOptionsAnimationsCompletion(duration, 0, 0, animations, std::move(completion));
}

void View::animateWithDurationDelayOptionsAnimationsCompletion(TimeInterval duration, TimeInterval delay,
    uint32_t options, const AnimationBlock& animations, CompletionBlock completion)
{
    // The open animation blocks are one stack shared by every view.
    PLATFORM_ASSERT_MAIN_THREAD();
    auto group = std::make_shared<AnimationGroup>(std::move(completion));
    {
        // The inner scope closes the transaction before the group is committed, so changes made by
        // the block belong to the group. Without a block the group is still committed, since it
        // holds the completion.
        AnimationTransaction transaction(duration, delay, options, group);
        if (animations)
            animations();
    }
    group->commit();
}

void View::transitionWithViewDurationOptionsAnimationsCompletion(const std::shared_ptr<View>& view,
    TimeInterval duration, uint32_t options, const AnimationBlock& animations, CompletionBlock completion)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    PLATFORM_PARAMETER_ASSERT(view != nullptr);
    auto group = std::make_shared<AnimationGroup>(std::move(completion));
    {
        // The added option lets a transition inside another animation block keep its own duration.
        AnimationTransaction transaction(duration, 0, options | ViewAnimationOptionOverrideInheritedDuration, group);
        // Recorded before the block runs, while the layer still has its old content.
        transaction.recordTransition(*view->layer(), transitionFromOptions(options));
        if (animations) {
            if (options & ViewAnimationOptionAllowAnimatedContent) {
                animations();
            } else {
                // Unless animated content is allowed, changes in the block take effect at once and
                // the transition alone is animated.
                auto still = AnimationTransaction::withoutAnimation();
                animations();
            }
        }
    }
    group->commit();
}

void View::transitionFromViewToViewDurationOptionsCompletion(const std::shared_ptr<View>& from,
    const std::shared_ptr<View>& to, TimeInterval duration, uint32_t options, CompletionBlock completion)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    PLATFORM_PARAMETER_ASSERT(from != nullptr);
    PLATFORM_PARAMETER_ASSERT(to != nullptr);
    // Fetched early, because removing the old view below clears its superview.
    auto container = from->superview();
    auto group = std::make_shared<AnimationGroup>(std::move(completion));
    {
        AnimationTransaction transaction(duration, 0, options | ViewAnimationOptionOverrideInheritedDuration, group);
        if (container)
            transaction.recordTransition(*container->layer(), transitionFromOptions(options));
        auto still = AnimationTransaction::withoutAnimation();
        // With this option both views stay where they are in the tree and trade visibility.
        if (options & ViewAnimationOptionShowHideTransitionViews) {
            from->setHidden(true);
            to->setHidden(false);
        } else if (container) {
            // The new view goes in while the old one still marks the place, so it ends up at the
            // old one's position in the order.
            container->insertSubviewAboveSubview(to, from);
            from->removeFromSuperview();
        }
    }
    group->commit();
}

void View::performWithoutAnimation(const AnimationBlock& block)
{
    auto still = AnimationTransaction::withoutAnimation();
    if (block)
        block();
}

static const std::pair<const char*, uint32_t> autoresizingNames[] = {
    { "flexibleLeftMargin", AutoresizingFlexibleLeftMargin },
    { "flexibleWidth", AutoresizingFlexibleWidth },
    { "flexibleRightMargin", AutoresizingFlexibleRightMargin },
    { "flexibleTopMargin", AutoresizingFlexibleTopMargin },
    { "flexibleHeight", AutoresizingFlexibleHeight },
    { "flexibleBottomMargin", AutoresizingFlexibleBottomMargin },
};

// The order must follow the values of ContentMode, because setLayoutProperty casts the index of
// the name found here straight to the enum.
static const char* const contentModeNames[] = { "scaleToFill", "scaleAspectFit", "scaleAspectFill", "redraw", "center",
    "top", "bottom", "left", "right", "topLeft", "topRight", "bottomLeft", "bottomRight" };

// Subclasses check their own keys first and hand the rest down to here. False tells the caller
// that no class knew the key.
bool View::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key == "frame") {
        setFrame(coder.rectValue(value));
    } else if (key == "autoresizingMask") {
        // Takes a list of names, whose flags are combined, or a plain number. A number keeps its
        // low six bits, one for each named flag, so 0x52 becomes 0x12.
        uint32_t mask = 0;
        if (const auto* names = value.array()) {
            for (const auto& item : *names) {
                std::string name = coder.stringValue(item);
                auto found = std::find_if(std::begin(autoresizingNames), std::end(autoresizingNames),
                    [&](auto& e) { return name == e.first; });
                if (found == std::end(autoresizingNames))
                    coder.fail("unknown autoresizing \"" + name + "\"");
                mask |= found->second;
            }
        } else {
            mask = static_cast<uint32_t>(coder.integerValue(value)) & 0x3f;
        }
        setAutoresizingMask(mask);
    } else if (key == "autoresizesSubviews") {
        setAutoresizesSubviews(coder.boolValue(value));
    } else if (key == "hidden") {
        setHidden(coder.boolValue(value));
    } else if (key == "alpha") {
        setAlpha(coder.doubleValue(value));
    } else if (key == "backgroundColor") {
        setBackgroundColor(coder.colorValue(value));
    } else if (key == "tag") {
        setTag(coder.integerValue(value));
    } else if (key == "clipsToBounds") {
        setClipsToBounds(coder.boolValue(value));
    } else if (key == "userInteractionEnabled") {
        setUserInteractionEnabled(coder.boolValue(value));
    } else if (key == "multipleTouchEnabled") {
        setMultipleTouchEnabled(coder.boolValue(value));
    } else if (key == "contentMode") {
        setContentMode(static_cast<ContentMode>(coder.nameIndex(value, contentModeNames)));
    } else if (key == "accessibilityIdentifier") {
        setAccessibilityIdentifier(coder.stringValue(value));
    } else if (key == "cornerRadius") {
        m_layer->setCornerRadius(coder.doubleValue(value));
    } else if (key == "masksToBounds") {
        m_layer->setMasksToBounds(coder.boolValue(value));
    } else if (key == "borderWidth") {
        m_layer->setBorderWidth(coder.doubleValue(value));
    } else if (key == "borderColor") {
        m_layer->setBorderColor(coder.colorValue(value));
    } else if (key == "shadowColor") {
        m_layer->setShadowColor(coder.colorValue(value));
    } else if (key == "shadowOffset") {
        m_layer->setShadowOffset(coder.sizeValue(value));
    } else if (key == "shadowRadius") {
        m_layer->setShadowRadius(coder.doubleValue(value));
    } else if (key == "shadowOpacity") {
        m_layer->setShadowOpacity(static_cast<float>(coder.doubleValue(value)));
    } else {
        return false;
    }
    return true;
}

// Name and frame are written in every case and the rest just when it differs from the default, so
// a hidden view with tag 7 ends in "; hidden = YES; tag = 7>".
std::string View::description() const
{
    std::string text = format("<%@: frame = %@", className(), frame());
    if (isHidden())
        text += "; hidden = YES";
    if (alpha() < 1)
        text += "; alpha = " + formatRealShortest(alpha());
    if (m_tag)
        text += format("; tag = %lld", static_cast<long long>(m_tag));
    if (!m_accessibilityIdentifier.empty())
        text += "; identifier = " + m_accessibilityIdentifier;
    return text + ">";
}

} // namespace platform
