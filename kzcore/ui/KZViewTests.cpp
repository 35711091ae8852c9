/*
 * Checks that views load from the right bundle with the right frame, that failed loads raise the
 * expected exceptions, and that the controller search climbs from a view to the nearest root view
 * above it.
 */
#include "kzcore/ui/KZNibTestBundles.h"
#include "kzcore/ui/KZView.h"

using namespace platform;

namespace {

// The class name must equal the name given to `writeView`, which puts it into the layout as the
// class to create.
class BadgeView : public KZView {
    PLATFORM_OBJECT(BadgeView, KZView)
public:
    using KZView::KZView;
};

} // namespace

TEST(KZView, TheMainBundlesLayoutWinsOverTheLibrarysAndTheFrameIsSet)
{
    KZNibTestBundles bundles;
    KZNibTestBundles::writeView(bundles.library, "BadgeView", 2);
    EXPECT_EQ(KZView::viewFromNIB<BadgeView>()->tag(), 2);
    KZNibTestBundles::writeView(bundles.main, "BadgeView", 1);
    auto view = KZView::viewFromNIB<BadgeView>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->tag(), 1);
    // The layout itself says 100 by 80, so 320 by 50 can only come from the frame passed in.
    EXPECT_EQ(KZView::viewFromNIBWithFrame<BadgeView>({ 0, 0, 320, 50 })->frame(), (Rect { 0, 0, 320, 50 }));
}

TEST(KZView, RaisesWhenTheLibraryBundleOrTheLayoutIsMissing)
{
    {
        KZNibTestBundles bundles(false);
        KZNibTestBundles::expectRaise(
            [] { KZView::viewFromNIB<BadgeView>(); }, "KZView Load Exception", "KZCore Bundle cannot be found.");
    }
    KZNibTestBundles bundles;
    KZNibTestBundles::expectRaise([] { KZView::viewFromNIB<BadgeView>(); }, "KZView Load Exception",
        "Unable to find NIB named BadgeView in either the main or the kzcore bundles.");
}

TEST(KZView, FindsTheControllerOfTheNearestRootViewAboveItself)
{
    TestEnvironment env;
    auto outer = std::make_shared<ViewController>();
    auto inner = std::make_shared<ViewController>();
    // Nesting one root view in the other puts two controllers above `placed`; the inner one is
    // nearer and must win.
    outer->view()->addSubview(inner->view());
    auto placed = std::make_shared<BadgeView>(Rect { 0, 0, 10, 10 });
    inner->view()->addSubview(placed);
    EXPECT_EQ(placed->viewController(), inner);

    // A controller's root view itself answers the controller above it, or nothing at the top.
    auto innerRoot = std::make_shared<BadgeView>(Rect { 0, 0, 10, 10 });
    // `innerRoot` now has `inner` as its own controller, which the search must pass over to reach
    // `outer`.
    inner->setView(innerRoot);
    outer->view()->addSubview(innerRoot);
    EXPECT_EQ(innerRoot->viewController(), outer);
    auto top = std::make_shared<BadgeView>(Rect { 0, 0, 10, 10 });
    outer->setView(top);
    // `top` has no superview, so the search ends at once although `outer` owns it.
    EXPECT_FALSE(top->viewController());
    EXPECT_FALSE(std::make_shared<BadgeView>()->viewController());
}
