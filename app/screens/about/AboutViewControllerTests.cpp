/*
 * Drives the about screen through taps, pinches and switch changes in a test environment, then
 * checks the shared services, the cache, the pasteboard, the presented browser and the drawn
 * screen. The tests that show the screen share a fixture, which opens it as a popup and puts it in
 * a 320 by 480 window. They move time forward themselves with fastForwardBy, so the fades and the
 * 43 second roll of the credits end without real waiting. Services are reached through their
 * shared instances, the same ones the screen uses, so a test can set them up before the screen
 * opens and read them back afterwards.
 */
#include "app/ads/NRVAdConfigService.h"
#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/cache/ApplicationCacheTestSupport.h"
#include "app/datasource/NRVDatasource.h"
#include "app/datasource/NRVDatasourceFactory.h"
#include "app/screens/about/AboutViewController.h"
#include "app/screens/about/IndividualCreditView.h"
#include "app/screens/browser/ORMMAWebBrowserViewController.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/NRVShellTestSupport.h"
#include "kzcore/ads/KZSponsoredBackgroundService.h"
#include "kzcore/services/KZServiceManager.h"
#include "platform/media/AudioPlayer.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/values/PropertyList.h"

#include "platform/testing/ScreenReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using platform::TestEnvironment;
using Strings = std::vector<std::string>;

std::shared_ptr<NRVDatasource> datasource() { return NRVDatasourceFactory::sharedInstance()->datasource(); }
std::shared_ptr<ApplicationCache> cache() { return ApplicationCacheFactory::sharedInstance()->cache(); }

// Tells whether the cache still holds the record of the one place these tests store, and so
// whether a change of server emptied it.
bool hasStoredRecord() { return cache()->cachedLocation(makePlace("USGA0028")) != nullptr; }

// Holds what one test needs around the screen. Building it does not open the screen: a test may
// first set the services as it wants them and then call show(), as the first test does.
struct AboutFixture {
    AboutFixture()
    {
        root = NRVFakeAppDelegate::install();
        // The ads test mode fetches the ad configuration again; nothing here serves it.
        env.transport()->setResponder([](const platform::HTTPRequest&) -> std::optional<platform::FakeTransport::Answer> {
            return platform::FakeTransport::Answer { 404, "", {}, 0, std::nullopt };
        });
    }
    // The body of a destructor runs before the members are destroyed, so pending work runs out
    // while the screen and the window still exist.
    ~AboutFixture() { env.runUntilIdle(); }

    // Opened from a screen as a popup without ads, and shown.
    void show()
    {
        about = NRVBaseViewController::viewControllerFromNib<AboutViewController>();
        // The fake root notes this as "display AboutViewController" in its calls. The credits test
        // compares that list to tell an ignored close, which adds nothing, from a real one, which
        // adds "dismiss".
        opener->showPopupViewWithAds(about, false);
        window->setRootViewController(about);
        window->makeKeyAndVisible();
        env.runUntilIdle();
    }

    // All the taps come first and the fade is waited for once, so the panel's alpha can be read
    // right afterwards. A tap that misses ends only this helper, as ASSERT returns from the
    // function it stands in; the calling test goes on.
    void tapLogo(int times)
    {
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(driver.tapIdentifier("aboutLogo"));
        env.fastForwardBy(AboutViewController::kPanelFadeDuration);
    }

    // The segment is set before the event is sent, so the handler that reads the control finds the
    // new choice.
    void choose(const std::shared_ptr<platform::SegmentedControl>& control, int segment)
    {
        control->setSelectedSegmentIndex(segment);
        control->sendActionsForControlEvents(platform::ControlEventValueChanged);
    }

    void screenshot(const std::string& name)
    {
        EXPECT_TRUE(platform::screenMatchesReference(
            driver, std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/about/testdata" / name));
    }

    // Members are built in this order and destroyed in reverse, so the environment is there before
    // the controllers and the window and goes after them.
    TestEnvironment env;
    std::shared_ptr<NRVFakeRootScreen> root;
    std::shared_ptr<NRVViewController> opener = std::make_shared<NRVViewController>();
    std::shared_ptr<AboutViewController> about;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    platform::ScreenDriver driver { window };
};

// Both services are changed before show(), so the checks prove that the switches follow the
// services: test mode gives segment 1 and datasource type 2 gives segment 2.
TEST(AboutViewController, ShowsTheVersionAndTheSwitchesAsTheServicesStand)
{
    AboutFixture f;
    NRVAdConfigService::sharedInstance()->setTestMode(true);
    datasource()->setDatasourceType(2);
    f.show();
    EXPECT_EQ(f.about->applicationVersion->text(), "Version 4.2.1 (4210)");
    EXPECT_DOUBLE_EQ(f.about->diagnosticView->alpha(), 0);
    EXPECT_EQ(f.about->adsServer->selectedSegmentIndex(), 1);
    EXPECT_EQ(f.about->pv3Server->selectedSegmentIndex(), 2);
    // The music button stays invisible until the credits have rolled to their end; the credits
    // test sees it fade in.
    EXPECT_DOUBLE_EQ(f.about->musicButton->alpha(), 0);
    // Alone, the link button stands in the middle of the screen.
    EXPECT_DOUBLE_EQ(f.about->bonusLinkButton->center().x, f.about->bonusLinkButton->superview()->bounds().midX());
    EXPECT_TRUE(f.about->pinchRecognizer());
    f.screenshot("About.png");
}

TEST(AboutViewController, EveryTenthLogoTapTogglesBothDiagnosticModesAndTurningOffResetsTheSwitches)
{
    AboutFixture f;
    f.show();
    auto master = NRVMasterService::sharedInstance();
    auto manager = KZServiceManager::sharedInstance();
    // Nine taps stop one short of kLogoTapsPerToggle, so neither service may have changed yet; the
    // single tap below completes the ten.
    f.tapLogo(9);
    EXPECT_FALSE(master->diagnosticModeEnabled());
    EXPECT_FALSE(manager->diagnosticModeEnabled());
    EXPECT_DOUBLE_EQ(f.about->diagnosticView->alpha(), 0);

    f.tapLogo(1);
    EXPECT_TRUE(master->diagnosticModeEnabled());
    EXPECT_TRUE(manager->diagnosticModeEnabled());
    EXPECT_DOUBLE_EQ(f.about->diagnosticView->alpha(), 1);
    f.screenshot("AboutWithDiagnostics.png");

    // The development server: every stored record goes.
    cache()->storeLocation(makeRecord("USGA0028"));
    ASSERT_TRUE(hasStoredRecord());
    f.choose(f.about->pv3Server, 1);
    EXPECT_EQ(datasource()->datasourceType(), 1);
    EXPECT_FALSE(hasStoredRecord());
    f.choose(f.about->adsServer, 1);
    EXPECT_TRUE(NRVAdConfigService::sharedInstance()->isInTestMode());
    EXPECT_EQ(KZSponsoredBackgroundService::sharedInstance()->currentMode(), 1u);

    // The change to server 1 emptied the cache, so a record is stored again. Without it the later
    // check could not show that going back to server 0 empties the cache too.
    cache()->storeLocation(makeRecord("USGA0028"));
    f.tapLogo(10);
    // The counter is not reset when the panel toggles: 9 + 1 + 10 taps make 20, the second
    // multiple of ten, which turns the modes off.
    EXPECT_EQ(f.about->logoTapCounter(), 20u);
    EXPECT_FALSE(master->diagnosticModeEnabled());
    EXPECT_FALSE(manager->diagnosticModeEnabled());
    EXPECT_DOUBLE_EQ(f.about->diagnosticView->alpha(), 0);
    EXPECT_EQ(datasource()->datasourceType(), 0);
    EXPECT_FALSE(hasStoredRecord());
    EXPECT_FALSE(NRVAdConfigService::sharedInstance()->isInTestMode());
    EXPECT_EQ(f.about->pv3Server->selectedSegmentIndex(), 0);
    EXPECT_EQ(f.about->adsServer->selectedSegmentIndex(), 0);
}

TEST(AboutViewController, CopiesTheDeviceIdWithoutBlanksOrBracketsAndNothingWithoutAToken)
{
    AboutFixture f;
    f.show();
    // No token has been set yet. The pasteboard must stay without a string, which is not the same
    // as holding an empty one.
    f.about->copyTokenButtonPressed();
    EXPECT_EQ(platform::Pasteboard::generalPasteboard()->string(), std::nullopt);

    // As hexadecimal text these six bytes read 01abcdef1020; the first one shows that a leading
    // zero is kept.
    NRVSettingsService::sharedInstance()->setApnDeviceToken(platform::Value::Data { 0x01, 0xab, 0xcd, 0xef, 0x10, 0x20 });
    f.about->copyTokenButtonPressed();
    auto copied = platform::Pasteboard::generalPasteboard()->string();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->find_first_of(" <>"), std::string::npos) << *copied;
    // The digits are searched for and not compared whole, so the test also accepts a copied text
    // that holds more than the token.
    EXPECT_NE(copied->find("01abcdef1020"), std::string::npos) << *copied;
    // The copied id must not turn up in the log.
    EXPECT_FALSE(f.env.log().contains(*copied));
}

TEST(AboutViewController, APinchRollsTheCreditsOnceWithMusicAndCloseWaitsForTheEnd)
{
    AboutFixture f;
    f.show();
    ASSERT_TRUE(f.driver.pinch(f.about->view(), 1.6));
    ASSERT_TRUE(f.about->creditsRolling());
    auto credits = f.about->creditViews();
    ASSERT_EQ(credits.size(), 25u);
    double columnHeight = 0;
    for (const auto& credit : credits)
        columnHeight += credit->frame().size.height;
    // The distance is the 480 of the window, the height of the column and 60 for the captions
    // above it. At the end the top of the last credit is therefore at 540 and the captions are at
    // 480 and 510, so everything has passed the lower edge of the screen.
    double distance = 480 + columnHeight + 60;
    // The column stands above the screen, view 0 lowest; the animation has already set where each ends.
    EXPECT_DOUBLE_EQ(credits[0]->frame().maxY(), distance);
    // The lower edge of each credit meets the upper edge of the one before it, so the column has
    // no gaps.
    for (size_t i = 1; i < credits.size(); ++i)
        EXPECT_DOUBLE_EQ(credits[i]->frame().maxY(), credits[i - 1]->frame().origin.y) << i;
    EXPECT_EQ(credits[0]->nameLabel->text(), "Maren Ostby");
    EXPECT_TRUE(credits[0]->picture->image());
    // The first two entries take opposite sides: view 0 has its portrait on the right at 234, view
    // 1 is in mode 1 with the portrait at 12 and the name at 90.
    EXPECT_DOUBLE_EQ(credits[0]->picture->frame().origin.x, 234);
    EXPECT_DOUBLE_EQ(credits[1]->picture->frame().origin.x, 12);
    EXPECT_DOUBLE_EQ(credits[1]->nameLabel->frame().origin.x, 90);
    auto captions = f.about->creditCaptions();
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_DOUBLE_EQ(captions[0]->frame().origin.y, credits.back()->frame().origin.y - 60);
    EXPECT_DOUBLE_EQ(captions[1]->frame().origin.y, credits.back()->frame().origin.y - 30);
    ASSERT_EQ(platform::AudioPlayer::playedFiles().size(), 1u);
    EXPECT_EQ(platform::AudioPlayer::playedFiles()[0].filename(), "Credits.mp3");

    // A second pinch and the close button are ignored while the credits roll.
    EXPECT_TRUE(f.driver.pinch(f.about->view(), 2));
    // A second roll would have added views and played the file again, so both counts must stay as
    // they were.
    EXPECT_EQ(f.about->creditViews().size(), 25u);
    EXPECT_EQ(platform::AudioPlayer::playedFiles().size(), 1u);
    f.env.fastForwardBy(20);
    // The column is one opaque band the colour of the screen: passing over the logo, the version
    // and the links, it covers them, so no text of the screen shows through a credit's.
    for (const auto& credit : credits) {
        auto fill = credit->backgroundColor();
        ASSERT_TRUE(fill);
        EXPECT_EQ(*fill, f.about->view()->backgroundColor());
    }
    // The version lies inside the scroll view and the credits lie in the screen's view, so both
    // are converted to window coordinates before they are compared.
    auto version = f.about->applicationVersion->convertRectToView(f.about->applicationVersion->bounds(), f.window.get());
    // Where the column stands now, 20 s into its roll: one credit lies over the version, drawn
    // above the page that holds it.
    auto screenView = f.about->view();
    std::shared_ptr<IndividualCreditView> covering;
    for (const auto& credit : credits) {
        // The frames already hold the end positions, as checked above. Only the presentation frame
        // tells where a credit is drawn in the middle of the roll.
        if (screenView->convertRectToView(credit->layer()->presentationFrame(), f.window.get()).contains(version.center()))
            covering = credit;
    }
    ASSERT_TRUE(covering) << "no credit passes over the version after 20 s";
    const auto& order = screenView->subviews();
    auto indexOf = [&](const platform::View* view) {
        return std::find_if(order.begin(), order.end(), [view](const auto& v) { return v.get() == view; }) - order.begin();
    };
    ASSERT_TRUE(f.about->applicationVersion->isDescendantOfView(f.about->scrollView.get()));
    // Later subviews are drawn over earlier ones. The version belongs to the scroll view, so a
    // credit that comes after the scroll view covers the version as well.
    EXPECT_GT(indexOf(covering.get()), indexOf(f.about->scrollView.get()));
    f.screenshot("AboutCredits.png");
    EXPECT_TRUE(f.driver.tapIdentifier("aboutClose"));
    EXPECT_EQ(f.root->calls, Strings { "display AboutViewController" });

    // The 20 seconds already spent are taken off, which leaves the 23 that bring the roll to its
    // end.
    f.env.fastForwardBy(AboutViewController::kCreditsDuration - 20);
    EXPECT_FALSE(f.about->creditsRolling());
    EXPECT_TRUE(f.about->creditViews().empty());
    // The local lists are copies and keep the views alive after the screen has emptied its own, so
    // it can still be checked that each was taken off the screen.
    for (const auto& credit : credits)
        EXPECT_FALSE(credit->superview());
    for (const auto& caption : captions)
        EXPECT_FALSE(caption->superview());
    f.env.fastForwardBy(AboutViewController::kMusicButtonFadeDuration);
    EXPECT_DOUBLE_EQ(f.about->musicButton->alpha(), 1);
    // Beside the music button the pair stands evenly about the middle, neither over the other.
    auto middle = f.about->bonusLinkButton->superview()->bounds().midX();
    EXPECT_DOUBLE_EQ(f.about->bonusLinkButton->center().x - middle, middle - f.about->musicButton->center().x);
    EXPECT_FALSE(f.about->bonusLinkButton->frame().intersects(f.about->musicButton->frame()));
    EXPECT_TRUE(f.driver.tapIdentifier("aboutClose"));
    EXPECT_EQ(f.root->calls, (Strings { "display AboutViewController", "dismiss" }));
}

TEST(AboutViewController, OpensItsLinksInAPresentedBrowserThatItClosesItself)
{
    AboutFixture f;
    f.show();
    f.about->musicPressed();
    f.env.fastForwardBy(1);
    auto browser = std::dynamic_pointer_cast<ORMMAWebBrowserViewController>(f.about->presentedViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->webView->requestedURLs(), Strings { "http://sample.norvane.test/about/music.html" });
    // The first browser has to be gone before the second link is pressed; otherwise the second
    // look at presentedViewController could find the first browser again.
    browser->closeButtonPressed();
    f.env.fastForwardBy(1);
    EXPECT_FALSE(f.about->presentedViewController());

    f.about->bonusLinkPressed();
    f.env.fastForwardBy(1);
    browser = std::dynamic_pointer_cast<ORMMAWebBrowserViewController>(f.about->presentedViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->webView->requestedURLs(), Strings { "http://sample.norvane.test/about/bonus.html" });
}

TEST(AboutViewController, OpensNoLinkThatIsNotAWebAddress)
{
    // The fixture is not used here: this test needs its own Info.plist in place before the
    // controller is made, and it presses the links without showing the screen.
    TestEnvironment env;
    NRVFakeAppDelegate::install();
    auto folder = env.sandbox() / "bundle";
    std::filesystem::create_directories(folder);
    auto info = platform::Value::makeDictionary(
        { { "NRVCreditsMusicURL", "javascript:alert(1)" }, { "NRVAboutBonusLinkURL", "file:///etc/passwd" } });
    auto bytes = platform::PropertyList::write(info, platform::PropertyList::Format::XML);
    ASSERT_TRUE(bytes);
    std::ofstream(folder / "Info.plist", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    // The stream above is a temporary, so the file is written out and closed at the end of that
    // statement, before anything reads the folder set here.
    NRVMainBundle::setFolder(folder);

    auto about = NRVBaseViewController::viewControllerFromNib<AboutViewController>();
    about->musicPressed();
    about->bonusLinkPressed();
    env.fastForwardBy(1);
    EXPECT_FALSE(about->presentedViewController());
    // The log names the key and not the address found under it.
    EXPECT_TRUE(env.log().contains("The about screen opens only http and https pages; NRVCreditsMusicURL is not one"));
}

} // namespace
