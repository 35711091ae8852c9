/*
 * Drives a real background view inside a 320 by 480 window and checks where its tap area lands,
 * when that area is replaced, how pictures cross-fade and when a tap reaches the closure. Layout
 * checks read frames and subview order, fade checks move the test clock by hand, and tap checks
 * send touches through a screen driver in window coordinates. A fixture built inside each test
 * keeps state from leaking between them.
 */
#include "kzcore/ads/KZClickableBackground.h"
#include "kzcore/ads/KZSponsoredBackgroundTestSupport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

using KZSponsoredBackgroundTestSupport::drawnPicture;
using platform::Rect;
using platform::TestEnvironment;

// The view fills the window from its origin, so a point given to the driver is also a point in the
// view.
struct Fixture {
    TestEnvironment env;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(Rect { { 0, 0 }, { 320, 480 } });
    std::shared_ptr<KZClickableBackground> background
        = std::make_shared<KZClickableBackground>(Rect { { 0, 0 }, { 320, 480 } });
    platform::ScreenDriver driver { window };
    int taps { 0 };
    Fixture()
    {
        window->addSubview(background);
        window->makeKeyAndVisible();
        // The closure holds a bare pointer to the fixture, so a fixture has to stay where it was
        // built while taps can arrive.
        background->setClickAreaCallback([this] { ++taps; });
        env.runUntilIdle();
    }
};

TEST(KZClickableBackground, TheCornerPlacesTheTapArea)
{
    struct Case {
        int32_t corner;
        platform::Point offset;
        platform::Size size;
        Rect frame;
    };
    // Offsets count inward from the anchored edge. In the first case x = 320 - 120 - 0 = 200 and y
    // = 480 - 60 - 120 = 300.
    const std::vector<Case> cases = {
        // The weather background's area: bottom right, 120 up from the bottom.
        { KZClickAreaCornerBottom | KZClickAreaCornerRight, { 0, 120 }, { 120, 60 }, { { 200, 300 }, { 120, 60 } } },
        // No vertical bit: the vertical offset is not used.
        { KZClickAreaCornerLeft, { 15, 30 }, { 50, 50 }, { { 15, 0 }, { 50, 50 } } },
        { KZClickAreaCornerTop | KZClickAreaCornerLeft, { 5, 7 }, { 10, 20 }, { { 5, 7 }, { 10, 20 } } },
        // Both bits of an axis: right and bottom win.
        { KZClickAreaCornerLeft | KZClickAreaCornerRight, { 10, 0 }, { 40, 40 }, { { 270, 0 }, { 40, 40 } } },
        { KZClickAreaCornerTop | KZClickAreaCornerBottom, { 0, 10 }, { 40, 40 }, { { 0, 430 }, { 40, 40 } } },
    };
    for (auto& c : cases) {
        Fixture f;
        // The corner goes in last: while it is 0 no area is built, so the area checked below has
        // the final size and offset.
        f.background->setClickAreaSize(c.size);
        f.background->setClickAreaOffset(c.offset);
        f.background->setClickAreaCorner(c.corner);
        ASSERT_TRUE(f.background->tapView()) << c.corner;
        EXPECT_EQ(c.frame, f.background->tapView()->frame()) << c.corner;
        EXPECT_EQ(f.background->tapView(), f.background->subviews().back());
    }
}

TEST(KZClickableBackground, TheAreaIsRebuiltOnlyByGeometryAndPictureChanges)
{
    Fixture f;
    auto& view = *f.background;
    view.setClickAreaSize({ 120, 60 });
    EXPECT_FALSE(view.tapView()); // no corner yet
    view.setClickAreaCorner(KZClickAreaCornerBottom | KZClickAreaCornerRight);
    // Holding the old area keeps its address in use, so a new area can't compare equal to it by
    // chance.
    auto first = view.tapView();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->backgroundColor());

    // Corner 0 or a zero size leave the area where it was.
    view.setClickAreaCorner(0);
    EXPECT_EQ(first, view.tapView());
    // Setting the corner builds a new area with the same geometry, which is why the pointers
    // differ and the old area has left the view.
    view.setClickAreaCorner(KZClickAreaCornerBottom | KZClickAreaCornerRight);
    auto second = view.tapView();
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->superview());
    view.setClickAreaSize({ 0, 0 });
    EXPECT_EQ(second, view.tapView());
    EXPECT_EQ(Rect({ 200, 420 }, { 120, 60 }), second->frame());

    // Visibility shows at the next rebuild; a resize of the view moves nothing until then.
    view.setClickAreaSize({ 120, 60 });
    auto third = view.tapView();
    view.setClickAreaVisible(true);
    EXPECT_FALSE(third->backgroundColor());
    view.setFrame({ { 0, 0 }, { 320, 568 } });
    EXPECT_EQ(Rect({ 200, 420 }, { 120, 60 }), third->frame());
    view.changeBackgroundWithAnimation(drawnPicture("1_day.jpg"), false);
    auto rebuilt = view.tapView();
    EXPECT_NE(third, rebuilt);
    // The bottom edge is now measured in the taller view: 568 - 60 = 508, where it was 480 - 60 =
    // 420.
    EXPECT_EQ(Rect({ 200, 508 }, { 120, 60 }), rebuilt->frame());
    ASSERT_TRUE(rebuilt->backgroundColor());
    EXPECT_EQ(platform::Color::colorWithRedGreenBlueAlpha(0.5, 0.5, 0.5, 0.3), *rebuilt->backgroundColor());
    EXPECT_EQ(rebuilt, view.subviews().back());
}

TEST(KZClickableBackground, TheFirstPictureNeverFadesTheNextOnesCrossFade)
{
    Fixture f;
    auto& view = *f.background;
    view.changeBackgroundWithAnimation(drawnPicture("1_day.jpg"), true);
    EXPECT_EQ("1_day.jpg", view.imageViewBottom()->image()->name());
    EXPECT_EQ(0, view.imageViewTop()->alpha());
    EXPECT_FALSE(view.imageViewTop()->layer()->hasAnimations());
    // The lower layer lies below the upper one.
    EXPECT_EQ(view.imageViewBottom(), view.subviews()[0]);
    EXPECT_EQ(view.imageViewTop(), view.subviews()[1]);

    // The new picture goes into the lower layer at once, and the old one moves to the upper layer,
    // which fades out over it.
    view.changeBackgroundWithAnimation(drawnPicture("3_day.jpg"), true);
    EXPECT_EQ("3_day.jpg", view.imageViewBottom()->image()->name());
    EXPECT_EQ("1_day.jpg", view.imageViewTop()->image()->name());
    auto fade = view.imageViewTop()->layer()->animationForKey("opacity");
    ASSERT_TRUE(fade);
    EXPECT_DOUBLE_EQ(0.3, fade->duration);
    // Half of the 0.3 s fade. The wide bounds hold without fixing the exact timing curve; the next
    // step brings the total to 0.35 s, past the end.
    f.env.fastForwardBy(0.15);
    EXPECT_GT(view.imageViewTop()->layer()->presentationOpacity(), 0.1);
    EXPECT_LT(view.imageViewTop()->layer()->presentationOpacity(), 0.9);
    f.env.fastForwardBy(0.2);
    EXPECT_FALSE(view.imageViewTop()->layer()->hasAnimations());
    EXPECT_EQ(0, view.imageViewTop()->layer()->presentationOpacity());

    // Without animation the picture changes at once.
    view.changeBackgroundWithAnimation(drawnPicture("4_day.jpg"), false);
    EXPECT_EQ("4_day.jpg", view.imageViewBottom()->image()->name());
    EXPECT_EQ(0, view.imageViewTop()->alpha());
}

TEST(KZClickableBackground, ATapReachesTheClosureOnlyWhileEnabled)
{
    Fixture f;
    auto& view = *f.background;
    view.changeBackgroundWithAnimation(drawnPicture("1_day.jpg"), false);
    view.setClickAreaSize({ 120, 60 });
    view.setClickAreaOffset({ 0, 120 });
    view.setClickAreaCorner(KZClickAreaCornerBottom | KZClickAreaCornerRight);

    // The area spans x 200 to 320 and y 300 to 360, so this is its centre. The touch is taken even
    // while the area is disabled; just the closure stays silent.
    EXPECT_TRUE(f.driver.tapAtPoint({ 260, 330 }));
    EXPECT_EQ(0, f.taps);
    view.setClickAreaEnabled(true);
    f.driver.tapAtPoint({ 260, 330 });
    EXPECT_EQ(1, f.taps);
    // Outside the area nothing hears the tap.
    f.driver.tapAtPoint({ 100, 100 });
    EXPECT_EQ(1, f.taps);
    // Calling an empty std::function throws, so this also proves that the view tests the closure
    // before using it.
    view.setClickAreaCallback(nullptr);
    f.driver.tapAtPoint({ 260, 330 });
    EXPECT_EQ(1, f.taps);
}

} // namespace
