/*
 * Checks the geometry, hierarchy, hit testing, layout and responder behaviour of plain views,
 * without a window. The autoresizing rule is tested first as a function of its own, then through
 * views whose container changes size. The other tests build small trees and compare frames, orders
 * or found views with values worked out by hand. Steps within a test build on one another: a view
 * moved or switched off early stays so for later checks.
 */
#include "platform/base/Exception.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

std::shared_ptr<View> makeView(Rect frame) { return std::make_shared<View>(frame); }

// Counts layout passes in place of doing any layout, so a test can tell a pass that was put off,
// merged with another or skipped.
class CountingView : public View {
public:
    using View::View;
    void layoutSubviews() override { ++layoutCount; }
    int layoutCount { 0 };
};

// Can take first responder status and can be told to refuse giving it up, which separates a polite
// request to end editing from a forced one.
class EditingView : public View {
public:
    using View::View;
    bool canBecomeFirstResponder() const override { return true; }
    bool canResignFirstResponder() const override { return allowsResign; }
    bool allowsResign { true };
};

// A bare responder is enough to stand as the owner of a view in the responder chain; no view
// controller is needed.
class Controller : public Responder { };

} // namespace

// The change is split among the flexible parts in proportion to their old sizes. With left margin
// 50 and width 100 flexible, a growth of 100 adds 33.3 and 66.7, giving x 83.3 and width 166.7.
// With the right margin flexible as well, the parts 50, 100 and 50 gain 25, 50 and 25. Vertically
// the superview grows by 50: margins of 20 above and 40 below gain 16.7 and 33.3, so y becomes
// 36.7.
TEST(Autoresizing, SharesTheChangeAmongFlexibleParts)
{
    // A 100-wide view at x 50 in a 200-wide superview (margins 50 and 50); the superview grows by 100.
    struct Case {
        uint32_t mask;
        Rect expected;
    } cases[] = {
        { AutoresizingNone, { 50, 20, 100, 40 } },
        { AutoresizingFlexibleWidth, { 50, 20, 200, 40 } },
        { AutoresizingFlexibleLeftMargin, { 150, 20, 100, 40 } },
        { AutoresizingFlexibleRightMargin, { 50, 20, 100, 40 } },
        { AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin, { 100, 20, 100, 40 } },
        { AutoresizingFlexibleLeftMargin | AutoresizingFlexibleWidth,
            { 83.333333333333329, 20, 166.66666666666666, 40 } },
        { AutoresizingFlexibleLeftMargin | AutoresizingFlexibleWidth | AutoresizingFlexibleRightMargin,
            { 75, 20, 150, 40 } },
        { AutoresizingFlexibleHeight, { 50, 20, 100, 90 } },
        { AutoresizingFlexibleTopMargin, { 50, 70, 100, 40 } },
        { AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin, { 50, 36.666666666666671, 100, 40 } },
        { AutoresizingFlexibleWidth | AutoresizingFlexibleHeight, { 50, 20, 200, 90 } },
    };
    // Shares such as one third have no exact binary value, hence the tolerance; the mask is
    // printed to tell which case failed.
    for (const auto& c : cases) {
        Rect result = autoresizedFrame({ 50, 20, 100, 40 }, c.mask, { 200, 100 }, { 300, 150 });
        EXPECT_NEAR(result.x(), c.expected.x(), 1e-9) << c.mask;
        EXPECT_NEAR(result.y(), c.expected.y(), 1e-9) << c.mask;
        EXPECT_NEAR(result.width(), c.expected.width(), 1e-9) << c.mask;
        EXPECT_NEAR(result.height(), c.expected.height(), 1e-9) << c.mask;
    }
    // Parts of zero size share evenly; a shrink never makes a negative size.
    EXPECT_EQ(autoresizedFrame(
                  { 0, 0, 0, 10 }, AutoresizingFlexibleWidth | AutoresizingFlexibleLeftMargin, { 0, 10 }, { 100, 10 }),
        Rect(50, 0, 50, 10));
    // The width is the one flexible part, so it takes the whole loss of 100 and ends at exactly 0.
    EXPECT_EQ(autoresizedFrame({ 0, 0, 100, 10 }, AutoresizingFlexibleWidth, { 100, 10 }, { 0, 10 }).width(), 0);
}

TEST(View, SubviewsFollowTheirMasksUnlessSwitchedOff)
{
    TestEnvironment env;
    auto container = makeView({ 0, 0, 320, 400 });
    auto banner = makeView({ 0, 350, 320, 50 });
    banner->setAutoresizingMask(AutoresizingFlexibleTopMargin | AutoresizingFlexibleWidth);
    auto content = makeView({ 0, 0, 320, 350 });
    content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    container->addSubview(banner);
    container->addSubview(content);

    // The height grows from 400 to 450. The banner's flexible top margin takes all 50, moving it
    // from y 350 to 400, while the content's flexible height grows from 350 to 400.
    container->setFrame({ 0, 20, 320, 450 });
    EXPECT_EQ(banner->frame(), Rect(0, 400, 320, 50));
    EXPECT_EQ(content->frame(), Rect(0, 0, 320, 400));

    // With resizing off the banner stays at y 400 although the container is now just 300 high.
    // Turning it on again does not make up for the change that was missed.
    container->setAutoresizesSubviews(false);
    container->setFrame({ 0, 20, 320, 300 });
    EXPECT_EQ(banner->frame(), Rect(0, 400, 320, 50));
    // Moving without resizing leaves the subviews alone.
    container->setAutoresizesSubviews(true);
    // The size stays 320 by 300, so the origin becomes 100 - 160 = -60 and 100 - 150 = -50.
    container->setCenter({ 100, 100 });
    EXPECT_EQ(content->frame(), Rect(0, 0, 320, 400));
    EXPECT_EQ(container->frame(), Rect(-60, -50, 320, 300));
}

TEST(View, HierarchyKeepsViewsAndLayersInOneOrder)
{
    TestEnvironment env;
    auto root = makeView({ 0, 0, 100, 100 });
    auto a = makeView({});
    auto b = makeView({});
    auto c = makeView({});
    root->addSubview(a);
    root->addSubview(b);
    // The list runs from back to front, so "below a" means the place just before it.
    root->insertSubviewBelowSubview(c, a);
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>> { c, a, b }));
    root->bringSubviewToFront(c);
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>> { a, b, c }));
    // A view that is already a subview is moved, not listed twice: taking a out of {a, b, c} and
    // putting it after b gives {b, a, c}.
    root->insertSubviewAboveSubview(a, b);
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>> { b, a, c }));
    root->addSubview(b); // already there: to the front
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>> { a, c, b }));
    std::vector<Layer*> layers;
    for (auto& layer : root->layer()->sublayers())
        layers.push_back(layer.get());
    // Drawing goes by layers and lookup by subviews, so the layer list has to follow each of the
    // moves above.
    EXPECT_EQ(layers, (std::vector<Layer*> { a->layer().get(), c->layer().get(), b->layer().get() }));

    auto other = makeView({});
    // Adding a view elsewhere takes it out of its old superview first; a view has one superview at
    // a time.
    other->addSubview(c);
    EXPECT_EQ(c->superview(), other);
    EXPECT_EQ(root->subviews().size(), 2u);
    c->removeFromSuperview();
    EXPECT_EQ(c->superview(), nullptr);
    EXPECT_TRUE(other->subviews().empty());
    EXPECT_TRUE(other->layer()->sublayers().empty());

    // Either call would make a view its own ancestor, so both are refused with an exception.
    EXPECT_THROW(a->addSubview(root), Exception);
    EXPECT_THROW(a->addSubview(a), Exception);

    a->setTag(9023);
    a->setAccessibilityIdentifier("details");
    EXPECT_EQ(root->viewWithTag(9023), a);
    EXPECT_EQ(root->viewWithAccessibilityIdentifier("details"), a);
    EXPECT_EQ(root->viewWithTag(1), nullptr);
}

TEST(View, HitTestingFindsTheFrontmostInteractiveView)
{
    TestEnvironment env;
    auto root = makeView({ 0, 0, 320, 480 });
    auto panel = makeView({ 10, 10, 200, 200 });
    auto button = makeView({ 20, 20, 50, 50 });
    auto cover = makeView({ 0, 0, 100, 100 });
    root->addSubview(panel);
    panel->addSubview(button);
    panel->addSubview(cover);

    // The point (40, 40) is (30, 30) inside the panel, where button and cover overlap. The cover
    // was added last, so it lies in front and wins.
    EXPECT_EQ(root->hitTest({ 40, 40 }), cover);
    cover->setHidden(true);
    EXPECT_EQ(root->hitTest({ 40, 40 }), button);
    cover->setHidden(false);
    cover->setAlpha(0);
    EXPECT_EQ(root->hitTest({ 40, 40 }), button);
    cover->setAlpha(1);
    // A view that takes no interaction is passed over like a hidden or fully transparent one, and
    // the hit falls through to the button behind it.
    cover->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({ 40, 40 }), button);

    EXPECT_EQ(root->hitTest({ 300, 400 }), root);
    // The right edge is outside: a 320-wide view holds x from 0 up to, but not including, 320.
    EXPECT_EQ(root->hitTest({ 320, 10 }), nullptr);
    // A subview sticking out of its superview is not reached outside the superview.
    auto outside = makeView({ 190, 190, 50, 50 });
    panel->addSubview(outside);
    // In root coordinates the new view covers 200 to 250, but the panel ends at 210. So 230 misses
    // the panel and lands on the root, while 205 lies in both.
    EXPECT_EQ(root->hitTest({ 230, 230 }), root);
    EXPECT_EQ(root->hitTest({ 205, 205 }), outside);
    // Bounds scrolled by 100 move the content up.
    panel->setBounds({ 0, 100, 200, 200 });
    // The vertical result is 20 for the button, minus 100 for the scrolled bounds, plus 10 for the
    // panel: -70.
    EXPECT_EQ(button->convertPointToView({ 0, 0 }, root.get()), (Point { 30, -70 }));
    // The point is now (30, 130) in the panel, below the button, which ends at 70, so the panel
    // itself is hit.
    EXPECT_EQ(root->hitTest({ 40, 40 }), panel);
    EXPECT_EQ(panel->convertPointFromView({ 40, 40 }, root.get()), (Point { 30, 130 }));
}

TEST(View, LayoutIsDeferredToTheNextTurnOrForced)
{
    TestEnvironment env;
    auto root = std::make_shared<CountingView>(Rect(0, 0, 100, 100));
    auto child = std::make_shared<CountingView>(Rect(0, 0, 10, 10));
    root->addSubview(child);
    root->setNeedsLayout();
    child->setNeedsLayout();
    // A second request before the pass has run must not lead to a second pass.
    root->setNeedsLayout();
    EXPECT_EQ(root->layoutCount, 0);
    env.runUntilIdle();
    EXPECT_EQ(root->layoutCount, 1);
    EXPECT_EQ(child->layoutCount, 1);

    child->setFrame({ 0, 0, 20, 20 }); // a new size asks for layout
    // The forced pass also clears the request, so the later turn of the queue finds nothing to do
    // and the count stays at 2.
    child->layoutIfNeeded();
    EXPECT_EQ(child->layoutCount, 2);
    env.runUntilIdle();
    EXPECT_EQ(child->layoutCount, 2);
    // The child's new size did not mark its superview, so forcing layout on the root does nothing.
    root->layoutIfNeeded();
    EXPECT_EQ(root->layoutCount, 1);
}

TEST(View, ResponderChainAndEndEditing)
{
    TestEnvironment env;
    auto root = makeView({ 0, 0, 100, 100 });
    auto field = std::make_shared<EditingView>(Rect(0, 0, 10, 10));
    auto controller = std::make_shared<Controller>();
    root->setOwningViewController(controller);
    root->addSubview(field);
    // The chain climbs from a subview to its superview, and from a view with an owning controller
    // to that controller.
    EXPECT_EQ(field->nextResponder(), root);
    EXPECT_EQ(root->nextResponder(), controller);

    // A plain view refuses by default, unlike the editing view below.
    EXPECT_FALSE(root->becomeFirstResponder());
    EXPECT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    field->allowsResign = false;
    // The call is made on the root and has to find the first responder beneath it. Without force
    // the field's refusal stands and the result is false; with force it is overridden.
    EXPECT_FALSE(root->endEditing(false));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(root->endEditing(true));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(Responder::currentFirstResponder(), nullptr);
}
