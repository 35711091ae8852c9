/*
 * Runs the click-through browser against a simulated window, clock, status bar and device, and
 * checks its geometry, toolbar, history and address rules. Positions are read twice where a slide
 * is involved: the view holds the final value at once, while its layer shows the moving one. Most
 * steps go through the toolbar items' own targets and actions, so the wiring between names and
 * handlers is tested too. The last test compares whole screens with stored pictures.
 */
#include "kzcore/ads/KZClickthroughAdViewController.h"
#include "kzcore/services/KZServiceTestBundle.h"
#include "kzcore/video/KZClickthroughAdViewing.h"
#include "platform/graphics/Image.h"
#include "platform/intl/Device.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include "platform/testing/ScreenReference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::InterfaceOrientation;
using platform::Point;
using platform::Rect;
using platform::TestEnvironment;

struct Fixture {
    // Members are built in order and destroyed in reverse, so the environment is up before the
    // application is asked for and goes away last.
    TestEnvironment env;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<KZClickthroughAdViewController> browser;
    std::shared_ptr<platform::Application> application = platform::Application::sharedApplication();

    explicit Fixture(bool hasKeyWindow = true)
    {
        // Installed before anything is shown, because building the toolbar asserts that the core
        // bundle and its back picture can be found.
        KZServiceTestBundle::install(env.sandbox(), "1.0", true);
        window = std::make_shared<platform::Window>(Rect { { 0, 0 }, { 320, 480 } });
        if (hasKeyWindow)
            window->makeKeyAndVisible();
        browser = KZClickthroughAdViewController::create();
    }
    platform::View& root() { return *browser->view(); }
    bool isShown() { return root().superview() == window; }
    // An ASSERT inside a helper leaves just the helper, so after a disabled item the test records
    // a failure and goes on without sending the action.
    void tapItem(size_t index)
    {
        auto item = browser->toolBar()->items().at(index);
        ASSERT_TRUE(item->isEnabled());
        platform::sendAction(item->action(), item->target(), item);
    }
};

TEST(KZClickthroughAdViewController, IsWhatTheMoviePlayerOpensForAnAdsAddress)
{
    Fixture f;
    auto viewing = KZClickthroughAdViewing::make();
    viewing->showClickThroughAdWithAnimation(*platform::URL::create("http://127.0.0.1/click/c2"), false);
    // The browser's page is the window's top view, its web view within.
    ASSERT_FALSE(f.window->subviews().empty());
    // The web view is searched for by type among the top view's children, so the test depends
    // neither on their order nor on the browser's class.
    std::shared_ptr<platform::WebView> page;
    for (const auto& view : f.window->subviews().back()->subviews())
        if (auto web = std::dynamic_pointer_cast<platform::WebView>(view))
            page = web;
    ASSERT_TRUE(page);
    EXPECT_EQ("http://127.0.0.1/click/c2", page->request().value_or(""));
}

TEST(KZClickthroughAdViewController, SlidesInOverThePortraitWindowAndAwayOnDone)
{
    Fixture f;
    f.browser->showClickThroughAdWithAnimation("http://127.0.0.1/click/c1", true);
    ASSERT_TRUE(f.isShown());
    EXPECT_TRUE(f.root().clipsToBounds());
    EXPECT_EQ("http://127.0.0.1/click/c1", f.browser->clickThroughWebView()->request().value_or(""));
    // The model is in place at once; the layer slides from below over 0.3 s.
    EXPECT_EQ(Point(160, 250), f.root().center());
    EXPECT_EQ(Rect({ 0, 0 }, { 320, 460 }), f.root().bounds());
    EXPECT_EQ(Point(160, 438), f.browser->toolBar()->center());
    EXPECT_EQ(Rect({ 0, 0 }, { 320, 416 }), f.browser->clickThroughWebView()->frame());
    // The slide starts at y = 480, one window height down, so right after the call the layer is
    // still near the bottom.
    EXPECT_GT(f.root().layer()->presentationFrame().origin.y, 400);
    f.env.fastForwardBy(0.31);
    EXPECT_EQ(20, f.root().layer()->presentationFrame().origin.y);
    EXPECT_TRUE(f.env.log().contains("showing the ad"));

    // The toolbar: nine items, back and forward off until a page with history finished.
    auto& items = f.browser->toolBar()->items();
    // Five buttons and four spaces: back is 0, forward 2, refresh 4, open 6 and done 8. The taps
    // below use these indices.
    ASSERT_EQ(9u, items.size());
    EXPECT_EQ(platform::BarStyle::Black, f.browser->toolBar()->barStyle());
    EXPECT_EQ(platform::BarButtonSystemItem::Play, items[2]->systemItem());
    EXPECT_EQ(platform::BarButtonSystemItem::Done, items[8]->systemItem());
    EXPECT_DOUBLE_EQ(1.6, items[0]->image()->scale());
    EXPECT_FALSE(f.browser->backButton()->isEnabled());
    // The first page has nothing before it, so finishing it must not turn the back button on.
    f.browser->clickThroughWebView()->finishLoad();
    EXPECT_FALSE(f.browser->backButton()->isEnabled());

    // A second address keeps the first in the history.
    f.browser->showClickThroughAdWithAnimation("https://127.0.0.1/click/c2", false);
    f.browser->clickThroughWebView()->finishLoad();
    EXPECT_TRUE(f.browser->backButton()->isEnabled());
    EXPECT_FALSE(f.browser->forwardButton()->isEnabled());
    f.tapItem(0);
    f.browser->clickThroughWebView()->finishLoad();
    EXPECT_EQ("http://127.0.0.1/click/c1", f.browser->clickThroughWebView()->request().value_or(""));
    EXPECT_TRUE(f.browser->forwardButton()->isEnabled());
    f.tapItem(6);
    // After going back, the address handed to the system browser is that of the page on display,
    // not the one shown last.
    EXPECT_EQ(std::vector<std::string> { "http://127.0.0.1/click/c1" }, f.application->openedURLs());
    for (const char* word : { "back", "open" })
        EXPECT_TRUE(f.env.log().contains(word)) << word;

    // Done without animation removes it at once; with animation after its slide.
    f.tapItem(8);
    EXPECT_FALSE(f.isShown());
    f.browser->showClickThroughAdWithAnimation("http://127.0.0.1/click/c3", true);
    f.env.fastForwardBy(0.31);
    f.tapItem(8);
    // The view stays attached during the slide; its removal waits for the completion, which the
    // next two steps let run.
    EXPECT_TRUE(f.isShown());
    f.env.fastForwardBy(0.31);
    f.env.runUntilIdle();
    EXPECT_FALSE(f.isShown());
}

// For landscape left the centre moves from 160 to 170 and the bounds become 480 by 320 - 20 = 300.
// The toolbar's centre is then 300 - 22 = 278 down in the turned view.
TEST(KZClickthroughAdViewController, FollowsTheStatusBarInLandscape)
{
    Fixture f;
    f.application->setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
    f.browser->showClickThroughAdWithAnimation("http://127.0.0.1/click/c1", false);
    EXPECT_EQ(Point(170, 240), f.root().center());
    EXPECT_EQ(Rect({ 0, 0 }, { 480, 300 }), f.root().bounds());
    // In a rotation matrix b is the sine of the angle, and the sine of -pi/2 is -1.
    EXPECT_NEAR(-1, f.root().transform().b, 1e-9); // turned by -pi/2
    EXPECT_EQ(Point(240, 278), f.browser->toolBar()->center());
    EXPECT_TRUE(f.env.log().contains("left"));

    // A rotation that leaves the status bar upside down changes nothing.
    f.application->setStatusBarOrientation(InterfaceOrientation::PortraitUpsideDown);
    platform::Device::setOrientation(platform::DeviceOrientation::PortraitUpsideDown);
    EXPECT_EQ(Point(170, 240), f.root().center());
    f.application->setStatusBarOrientation(InterfaceOrientation::Portrait);
    platform::Device::setOrientation(platform::DeviceOrientation::Portrait);
    EXPECT_EQ(Point(160, 250), f.root().center());
    EXPECT_NEAR(0, f.root().transform().b, 1e-9);
}

TEST(KZClickthroughAdViewController, LoadsAndOpensOnlyWebAddresses)
{
    Fixture f;
    f.browser->showClickThroughAdWithAnimation("javascript:alert(1)", false);
    EXPECT_FALSE(f.isShown());
    EXPECT_TRUE(f.env.log().contains("Click-through address is not http or https; not shown"));
    f.browser->showClickThroughAdWithAnimation("http://127.0.0.1/click/c1", false);
    // The web view exists only after a successful show; the refused address above built none.
    auto& page = *f.browser->clickThroughWebView();
    page.finishLoad();
    // Links tapped in the page go through the delegate, a different path from the refused show
    // above. The request must stay on the first page.
    page.tapLink("tel:5551234");
    EXPECT_EQ("http://127.0.0.1/click/c1", page.request().value_or(""));
    page.tapLink("file:///etc/passwd");
    EXPECT_EQ("http://127.0.0.1/click/c1", page.request().value_or(""));
}

TEST(KZClickthroughAdViewController, ShowsNothingWithoutAKeyWindow)
{
    Fixture f(false);
    f.browser->showClickThroughAdWithAnimation("http://127.0.0.1/click/c1", true);
    EXPECT_FALSE(f.browser->view()->superview());
    EXPECT_TRUE(f.env.log().contains("No key window; the click-through browser is not shown"));
}

TEST(KZClickthroughAdViewController, IsDrawnOverTheWindowInPortraitAndLandscape)
{
    for (auto orientation : { InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeLeft }) {
        // A new fixture for each orientation, so the second picture owes nothing to the layout or
        // history of the first.
        Fixture f;
        f.application->setStatusBarOrientation(orientation);
        f.browser->showClickThroughAdWithAnimation("http://127.0.0.1/click/c1", false);
        f.browser->clickThroughWebView()->finishLoad();
        platform::ScreenDriver driver(f.window);
        auto name
            = orientation == InterfaceOrientation::Portrait ? "ClickthroughPortrait.png" : "ClickthroughLandscape.png";
        EXPECT_TRUE(platform::screenMatchesReference(
            driver, std::filesystem::path(NRV_SOURCE_DIR) / "kzcore/ads/testdata" / name));
    }
}

} // namespace
