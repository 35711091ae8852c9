/*
 * Drives the browser with its layout in a window, while the tests finish, fail or redirect the
 * page loads by hand. BrowserFixture builds the surroundings; a test sets up the browser, calls
 * show() and then reads what was recorded: calls to the opener and the root screen, beacons,
 * addresses opened outside and the log. Settings meant for the first load must be made before
 * show(), since that is when the layout loads and the address is requested. The missing picture
 * test does without the fixture because it needs a bundle folder of its own.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/screens/browser/ORMMAWebBrowserViewController.h"
#include "app/services/NRVMainBundle.h"
#include "app/shell/NRVShellTestSupport.h"
#include "platform/net/Error.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>

// Reference pictures of these screens; remade as the README says.
static const std::filesystem::path kReferences = std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/browser/testdata";

namespace {

using platform::TestEnvironment;
using Strings = std::vector<std::string>;

// Plain http, which isWebAddress accepts; the redirect test goes on from here to an https address.
constexpr const char* kPage = "http://127.0.0.1:8080/legal/en/Terms.html";

// Writes its calls down as text in one list, so a single comparison checks their number, order and
// addresses. As it starts out it leaves loads to the browser and shows nothing outside, like the
// interface's defaults.
class RecordingOpener : public ORMMAWebBrowserViewControllerDelegate {
public:
    void doneWithBrowser() override { calls.push_back("done"); }
    std::optional<bool> shouldLoadRequestForBrowser(const std::string& url, ORMMAWebBrowserViewController&) override
    {
        // Questions about loads are recorded only when there is an answer to give. Tests that
        // leave loadAnswer empty can therefore expect a list of just "done" or "outside" entries.
        if (loadAnswer)
            calls.push_back("should load " + url);
        return loadAnswer;
    }
    bool respondsToShowURLFullScreenSourceView() const override { return showsOutside; }
    void showURLFullScreenSourceView(const std::string& url, const std::shared_ptr<platform::View>&) override
    {
        calls.push_back("outside " + url);
    }

    Strings calls;
    // Empty lets the browser decide; true or false is the answer to each load until a test changes
    // it.
    std::optional<bool> loadAnswer;
    bool showsOutside { false };
};

struct BrowserFixture {
    BrowserFixture()
    {
        // Creates the service and drains the queue first, so that any work this sets off is over
        // before the browser appears.
        NRVBeaconService::sharedInstance();
        env.runUntilIdle();
        root = NRVFakeAppDelegate::install();
        // The browser keeps only a weak pointer; the fixture's own member is what keeps the opener
        // alive.
        browser->setBrowserDelegate(opener);
    }

    // Shows the browser as the window's screen, where a popup would show it.
    void show()
    {
        // Becoming the root of a visible window makes the browser load its layout and appear,
        // which starts the load of the address set before.
        window->setRootViewController(browser);
        window->makeKeyAndVisible();
        env.runUntilIdle();
    }

    // Null until the layout is loaded, so use it only after show().
    const std::shared_ptr<platform::WebView>& page() const { return browser->webView; }

    // Declared first so that it is built before the members below and destroyed after them.
    TestEnvironment env;
    NRVBeaconRecorder beacons;
    std::shared_ptr<NRVFakeRootScreen> root;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::shared_ptr<ORMMAWebBrowserViewController> browser = ORMMAWebBrowserViewController::ormmaWebBrowserViewController();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    // Built from window, so it must stay declared below it.
    platform::ScreenDriver driver { window };
};

TEST(ORMMAWebBrowserViewController, ShowsEveryButtonWithItsPicturesAndLoadsItsAddressWhenItAppears)
{
    BrowserFixture f;
    f.browser->setDisplayedBeacon("settings:legal:displayed");
    f.browser->setURL(kPage);
    // Setting an address must not load the layout by itself.
    EXPECT_FALSE(f.browser->isViewLoaded());
    f.show();

    for (const auto& button : { f.browser->backButton, f.browser->forwardButton, f.browser->refreshButton,
             f.browser->safariButton, f.browser->closeButton }) {
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->isHidden());
        EXPECT_TRUE(button->imageForState(platform::ControlStateNormal));
    }
    EXPECT_TRUE(f.browser->addressBarBackground->image());
    // Back and forward have pictures of their own when disabled; the others show their normal one.
    EXPECT_NE(f.browser->backButton->imageForState(platform::ControlStateDisabled),
        f.browser->backButton->imageForState(platform::ControlStateNormal));
    EXPECT_NE(f.browser->forwardButton->imageForState(platform::ControlStateDisabled),
        f.browser->forwardButton->imageForState(platform::ControlStateNormal));
    // Refresh is given no disabled picture, and the button then answers with its normal one.
    EXPECT_EQ(f.browser->refreshButton->imageForState(platform::ControlStateDisabled),
        f.browser->refreshButton->imageForState(platform::ControlStateNormal));

    // Exactly one request: setURL came before the layout and only kept the address, and the
    // appearance loaded it.
    EXPECT_EQ(f.page()->requestedURLs(), Strings { kPage });
    EXPECT_EQ(f.browser->URL(), kPage);
    // The load has started but stays open until finishLoad, so the indicator is still turning.
    EXPECT_TRUE(f.browser->pageLoadingIndicator->isAnimating());
    EXPECT_EQ(f.beacons.names(), Strings { "settings:legal:displayed" });

    f.page()->finishLoad();
    EXPECT_FALSE(f.browser->pageLoadingIndicator->isAnimating());
    // The history holds a single page, so there is nothing to go back to.
    EXPECT_FALSE(f.browser->backButton->isEnabled());
    // Makes a history of two pages: on the second, back is enabled and forward is not; after going
    // back to the first, forward is enabled.
    f.page()->tapLink("http://127.0.0.1:8080/legal/en/Privacy.html");
    f.page()->finishLoad();
    EXPECT_TRUE(f.browser->backButton->isEnabled());
    EXPECT_FALSE(f.browser->forwardButton->isEnabled());
    EXPECT_TRUE(f.driver.tapIdentifier("browserBack"));
    f.page()->finishLoad();
    EXPECT_EQ(f.browser->URL(), kPage);
    EXPECT_TRUE(f.browser->forwardButton->isEnabled());

    // Back and forward are shown and hidden together.
    f.browser->setBackButtonEnabled(false);
    EXPECT_TRUE(f.browser->backButton->isHidden());
    EXPECT_TRUE(f.browser->forwardButton->isHidden());
    // The forward flag follows although only the back setter was called.
    EXPECT_FALSE(f.browser->forwardButtonShouldBeEnabled());
    f.browser->setRefreshButtonEnabled(false);
    EXPECT_TRUE(f.browser->refreshButton->isHidden());
    EXPECT_FALSE(f.browser->safariButton->isHidden());
}

TEST(ORMMAWebBrowserViewController, HidesTheButtonsItsOpenerTurnedOffBeforeItLoaded)
{
    BrowserFixture f;
    // Called before the layout exists, so it only stores flags. Turning off forward alone must
    // also hide back, which is checked below.
    f.browser->setForwardButtonEnabled(false);
    f.browser->setSafariButtonEnabled(false);
    f.browser->setCloseButtonEnabled(false);
    f.show();
    EXPECT_TRUE(f.browser->backButton->isHidden());
    EXPECT_TRUE(f.browser->forwardButton->isHidden());
    EXPECT_TRUE(f.browser->safariButton->isHidden());
    EXPECT_TRUE(f.browser->closeButton->isHidden());
    // Its flag was left alone and starts out true.
    EXPECT_FALSE(f.browser->refreshButton->isHidden());
}

TEST(ORMMAWebBrowserViewController, OpensTappedLinksOutsideAndClosesWhenAskedButLoadsRedirectsInside)
{
    BrowserFixture f;
    f.browser->setOpenLinksInNewBrowser(true);
    f.browser->setURL(kPage);
    f.show();
    // A redirect is no tapped link, so it loads inside even with the link setting on.
    f.page()->redirectTo("https://127.0.0.1:8443/legal/en/Terms.html");
    f.page()->finishLoad();
    EXPECT_EQ(f.browser->URL(), "https://127.0.0.1:8443/legal/en/Terms.html");
    EXPECT_TRUE(f.opener->calls.empty());

    f.page()->tapLink("http://127.0.0.1:8080/news.html");
    // The opener hears "done" because a link opened outside closes the browser through
    // closeButtonPressed.
    EXPECT_EQ(f.opener->calls, Strings { "done" });
    EXPECT_EQ(platform::Application::sharedApplication()->openedURLs(), Strings { "http://127.0.0.1:8080/news.html" });
    // The tapped link was refused to the web view, so the redirected page is still the current
    // one.
    EXPECT_EQ(f.browser->URL(), "https://127.0.0.1:8443/legal/en/Terms.html");

    // Another scheme is neither loaded nor handed outside.
    f.page()->tapLink("tel:5551234");
    f.page()->tapLink("javascript:alert(1)");
    // Still the one address and the one "done" from the link before: a refused scheme returns
    // before anything is opened or closed.
    EXPECT_EQ(platform::Application::sharedApplication()->openedURLs().size(), 1u);
    EXPECT_EQ(f.opener->calls.size(), 1u);
    EXPECT_TRUE(f.env.log().contains("Refused to load an address that is not http or https: tel:5551234"));
}

TEST(ORMMAWebBrowserViewController, LetsAnOpenerThatAnswersDecideEveryLoadTheFirstIncluded)
{
    BrowserFixture f;
    f.opener->loadAnswer = false;
    f.browser->setOpenLinksInNewBrowser(true);
    f.browser->setURL(kPage);
    f.show();
    // The opener refused the very first load, so the web view has no request to report.
    EXPECT_EQ(f.browser->URL(), std::nullopt);
    EXPECT_FALSE(f.page()->isLoading());
    f.page()->tapLink("http://127.0.0.1:8080/news.html");
    // One question for the first load and one for the tapped link. There is no "done" between or
    // after them, because the opener's answer ends the decision before the link setting is
    // reached.
    EXPECT_EQ(f.opener->calls, (Strings { std::string("should load ") + kPage, "should load http://127.0.0.1:8080/news.html" }));
    EXPECT_TRUE(platform::Application::sharedApplication()->openedURLs().empty());

    f.opener->loadAnswer = true;
    // With the answer true the same link loads inside, though the link setting would have sent it
    // outside.
    f.page()->tapLink("http://127.0.0.1:8080/news.html");
    EXPECT_EQ(f.browser->URL(), "http://127.0.0.1:8080/news.html");
}

TEST(ORMMAWebBrowserViewController, HandsThePageOnScreenOutsideOnlyToAnOpenerThatShowsIt)
{
    BrowserFixture f;
    f.browser->setURL(kPage);
    f.show();
    f.page()->finishLoad();
    // The button is there and takes the tap, but the opener answers that it shows nothing outside,
    // so it gets no call.
    EXPECT_TRUE(f.driver.tapIdentifier("browserOpenOutside"));
    EXPECT_TRUE(f.opener->calls.empty());
    f.opener->showsOutside = true;
    EXPECT_TRUE(f.driver.tapIdentifier("browserOpenOutside"));
    // A single entry, from the second tap only.
    EXPECT_EQ(f.opener->calls, Strings { std::string("outside ") + kPage });
}

TEST(ORMMAWebBrowserViewController, LogsAFailedLoadAndStopsItsIndicator)
{
    BrowserFixture f;
    f.browser->setURL(kPage);
    f.show();
    // show() has already started the load, so the address in the log line is the one noted in
    // webViewDidStartLoad.
    f.page()->failLoad(platform::Error::make("NSURLErrorDomain", -1004, "Could not connect to the server."));
    EXPECT_FALSE(f.browser->pageLoadingIndicator->isAnimating());
    EXPECT_TRUE(f.env.log().contains(std::string("Error loading: ") + kPage + ", Could not connect to the server."));
}

TEST(ORMMAWebBrowserViewController, ClosesThroughItsOpenerAndSendsTheClosedBeaconEvenAfterAMemoryWarning)
{
    BrowserFixture f;
    f.browser->setClosedBeacon("settings:legal:close-pressed");
    f.show();
    // The close button must still be found and connected after the warning, with the opener and
    // the beacon's name kept.
    platform::Application::sharedApplication()->receiveMemoryWarning();
    f.env.runUntilIdle();
    EXPECT_TRUE(f.driver.tapIdentifier("browserClose"));
    EXPECT_EQ(f.opener->calls, Strings { "done" });
    // No displayed beacon was set, so the closed one stands alone in the list.
    EXPECT_EQ(f.beacons.names(), Strings { "settings:legal:close-pressed" });
    // With an opener present the browser must not also dismiss itself as a popup.
    EXPECT_TRUE(f.root->calls.empty());
}

TEST(ORMMAWebBrowserViewController, ClosesItselfWithoutAnOpenerTheWayItWasShown)
{
    // As a popup: through the popup's way out.
    {
        BrowserFixture f;
        f.browser->setBrowserDelegate({});
        auto opener = std::make_shared<NRVViewController>();
        // Leaves the "display" entry with the root screen; show() then puts the browser in the
        // window.
        opener->showPopupViewWithAds(f.browser, false);
        f.show();
        f.browser->closeButtonPressed();
        // Nobody presented the browser, so closeButtonPressed takes the popup branch and the root
        // screen records "dismiss".
        EXPECT_EQ(f.root->calls, (Strings { "display ORMMAWebBrowserViewController", "dismiss" }));
        // The browser's own doneWithBrowser takes the same way.
        f.browser->doneWithBrowser();
        EXPECT_EQ(f.root->calls.back(), "dismiss");
    }
    // Presented: dismissed by its presenter.
    {
        BrowserFixture f;
        f.browser->setBrowserDelegate({});
        auto presenter = std::make_shared<platform::ViewController>();
        f.window->setRootViewController(presenter);
        f.window->makeKeyAndVisible();
        presenter->presentViewControllerAnimatedCompletion(f.browser, false);
        f.env.runUntilIdle();
        ASSERT_EQ(presenter->presentedViewController(), f.browser);
        f.browser->closeButtonPressed();
        // The browser asks for an animated dismissal, so the clock has to move on before the
        // presenter lets go of it.
        f.env.fastForwardBy(1);
        EXPECT_FALSE(presenter->presentedViewController());
        // The popup's way out was not used as well.
        EXPECT_TRUE(f.root->calls.empty());
    }
}

TEST(ORMMAWebBrowserViewController, LeavesAButtonWhosePictureIsMissingWithoutOne)
{
    TestEnvironment env;
    auto folder = env.sandbox() / "bundle";
    std::filesystem::create_directories(folder);
    // Read before setFolder replaces it, as the files are copied from here.
    std::filesystem::path resources = NRVMainBundle::folder();
    // Leaves out the refresh picture, the address bar background and the "-disabled" pictures on
    // purpose; the checks below rely on their absence.
    for (const char* name : { "ORMMAWebBrowserViewController.layout.json", "back.png", "forward.png", "close.png" })
        std::filesystem::copy_file(resources / name, folder / name);
    // Must come before the browser is made, which takes its layout folder at creation.
    NRVMainBundle::setFolder(folder);
    auto browser = ORMMAWebBrowserViewController::ormmaWebBrowserViewController();
    // Loads the layout without a window, which is enough for viewDidLoad to set the pictures.
    browser->view();
    EXPECT_TRUE(browser->backButton->imageForState(platform::ControlStateNormal));
    // Without its own picture the disabled state shows the normal one.
    EXPECT_EQ(browser->backButton->imageForState(platform::ControlStateDisabled),
        browser->backButton->imageForState(platform::ControlStateNormal));
    EXPECT_FALSE(browser->refreshButton->imageForState(platform::ControlStateNormal));
    EXPECT_FALSE(browser->addressBarBackground->image());
    // Visibility depends on the flags alone, so a button without a picture is still shown.
    EXPECT_FALSE(browser->refreshButton->isHidden());
    EXPECT_FALSE(ORMMAWebBrowserViewController::imageForName("no-such-picture"));
}

TEST(ORMMAWebBrowserViewController, DrawsItsBarUnderThePage)
{
    BrowserFixture f;
    f.browser->setURL(kPage);
    f.show();
    // Finished first so that the indicator has stopped. With a single page in the history, back
    // and forward are drawn disabled.
    f.page()->finishLoad();
    EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "Browser.png"));
}

} // namespace
