/*
 * Shows the whole application root with sample places and drives the weather tab by taps and
 * swipes under a virtual clock. The fixture sets the screen, the services and the stored places
 * first, then installs the delegate and shows the root, and leaves the visible weather controller
 * in `tab`. Derived fixtures change only the constructor's arguments: a shorter screen, a second
 * favourite, or a place whose record is not stored yet. The tests check frames in window
 * coordinates, beacons and state, and most end by comparing the screen with a stored picture.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/NRVLocationManager.h"
#include "app/data/NRVModelFactory.h"
#include "app/features/severe/SevereAlertViewController.h"
#include "app/screens/weather/CurrentConditionsMainView.h"
#include "app/screens/weather/HourlyView.h"
#include "app/screens/weather/NRVPageControl.h"
#include "app/screens/weather/WeatherViewController.h"
#include "app/screens/weather/tiles/MapTile.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/BackgroundView.h"
#include "app/shell/NRVAppDelegate.h"
#include "app/shell/NRVIPhoneStandardAppDelegate.h"
#include "app/shell/NRVMasterViewController.h"
#include "app/shell/NRVProgramBundleTestSupport.h"
#include "app/startup/NRVStartupBundle.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/MainBundleImageProvider.h"
#include "platform/graphics/Text.h"
#include "platform/intl/Screen.h"
#include "platform/location/LocationServices.h"
#include "platform/net/Reachability.h"
#include "platform/testing/ReferencePicture.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// The weather tab inside the real root, driven as a user would: the section buttons, the tiles
// and the back button, and the severe badge.

namespace {

// Answers the fixture's own root as the application's master controller, because the weather tab
// asks the application delegate for its root when a tile is tapped.
class RootDelegate : public NRVAppDelegate {
    PLATFORM_OBJECT(RootDelegate, NRVAppDelegate)
public:
    std::shared_ptr<NRVRootScreen> masterViewController() const override { return root; }
    // Empty until the fixture sets it, so it has to be filled before anything asks for the master
    // controller.
    std::shared_ptr<NRVMasterViewController> root;
};

class WeatherTabInTheRootTest : public ::testing::Test {
protected:
    // With isKept false the place is still a favourite and the current place, but the cache holds
    // no record for it. That lets a test show the tab first and store the record afterwards.
    explicit WeatherTabInTheRootTest(double screenHeight = 568, bool withSecondPlace = false, bool isKept = true)
    {
        // The screen size must stand before the window is made further down, since
        // createWithScreenBounds takes its size from it.
        platform::Screen::setBoundsForTesting({ 320, screenHeight });
        platform::Reachability::shared()->setReachableOverride(true);
        installMainBundle();
        // The bar and segment looks the application gives every screen when its splash ends.
        std::make_shared<NRVIPhoneStandardAppDelegate>()->configureSegmentedControls();
        NRVBeaconService::sharedInstance();
        platform::LocationServices::setLocationServicesEnabled(true);
        // Location services are on for the device but off for the application, so the favourites
        // are the places the tests work with.
        NRVSettingsService::sharedInstance()->setAppLocationServiceEnabled(false);

        // The sample's default place, with its severe alerts, as the one favourite.
        auto record = samplePlace("USGA0028");
        if (isKept)
            ApplicationCacheFactory::sharedInstance()->cache()->storeLocation(record);
        NRVLocationManager::sharedInstance()->addFavoriteLocation(record);
        if (withSecondPlace) {
            auto second = samplePlace("USFL0481");
            ApplicationCacheFactory::sharedInstance()->cache()->storeLocation(second);
            NRVLocationManager::sharedInstance()->addFavoriteLocation(second);
        }
        // The first place stays current when there are two, so a test with two places starts on
        // page 0.
        NRVLocationManager::sharedInstance()->setCurrentLocation(record);
        m_env.runUntilIdle();

        root = NRVBaseViewController::viewControllerFromNib<NRVMasterViewController>();
        // The delegate knows the root before the window shows it, so code that runs while the tab
        // appears can already find the root.
        delegate->root = root;
        platform::Application::sharedApplication()->setDelegate(delegate);
        window = platform::Window::createWithScreenBounds();
        window->setBackgroundColor(platform::Color::fromBytes(40, 90, 160));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        m_env.runUntilIdle();
        // One second of virtual time lets the start's animations and timers run before the first
        // check.
        m_env.fastForwardBy(1);
        // Null when the root shows some other controller, which is why the tests begin by
        // asserting `tab`.
        tab = std::dynamic_pointer_cast<WeatherViewController>(root->viewController());
    }
    ~WeatherTabInTheRootTest() override
    {
        // The root's registrations and the application's delegate live outside this fixture, so
        // both are taken back before the next test builds its own.
        root->deregisterForLocationUpdates();
        platform::Application::sharedApplication()->setDelegate(nullptr);
    }

    static std::shared_ptr<NRVLocation> samplePlace(const std::string& key) { return nrv_test::samplePlace(key); }

    // The application's resources with the library's bundle inside and the drawn backgrounds, as
    // the program installs them; the video tab needs the library's bundle.
    void installMainBundle() { nrv_test::installProgramBundle(m_env.sandbox()); }

    static std::filesystem::path referencePath(const std::string& name)
    {
        // The folder is built from the source directory given at build time, so the pictures are
        // found whatever folder the tests run in.
        return std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/weather/testdata" / name;
    }

    // The hourly list lies inside its page, over no page dot, and scrolls to its last hour whole.
    void expectTheHourlyListToReachItsLastRow(const char* reference)
    {
        platform::ScreenDriver driver(window);
        ASSERT_TRUE(driver.tapText("Hourly"));
        driver.advanceTime(1);
        // The ASSERT checks leave only this helper, not the test that called it; no later step of
        // a test may rely on it having finished.
        ASSERT_FALSE(tab->hourlyViews().empty());
        auto hourly = std::dynamic_pointer_cast<HourlyView>(tab->hourlyViews().front());
        ASSERT_TRUE(hourly && hourly->hourlyTable);
        auto& table = *hourly->hourlyTable;
        // A null target view means window coordinates, so the page, the list and the row can be
        // compared although they sit in different parents.
        auto page = tab->scrollView->convertRectToView(tab->scrollView->bounds(), nullptr);
        auto list = table.convertRectToView(table.bounds(), nullptr);
        EXPECT_LE(list.maxY(), page.maxY()) << "the list is no taller than its page";
        int rows = table.numberOfRowsInSection(0);
        ASSERT_GT(rows, 0);
        // Rows count from 0, so a list of 24 hours ends at row 23; the check above keeps an empty
        // list from asking for row -1.
        auto last = platform::IndexPath::indexPathForRowInSection(rows - 1, 0);
        driver.scrollTableToRow(hourly->hourlyTable, last);
        driver.advanceTime(1);
        auto row = table.convertRectToView(table.rectForRowAtIndexPath(last), nullptr);
        // The hundredth of a point allows for rounding in the scroll offset and the conversions.
        EXPECT_LE(row.maxY(), list.maxY() + 0.01) << "the last hour shows whole";
        EXPECT_GE(row.y(), list.y());
        EXPECT_TRUE(platform::screenMatchesReference(driver, referencePath(reference)));
    }

    // The tabs use the application's own weather-data client over the fake transport.
    platform::TestEnvironment m_env;
    // Made with the fixture, so it exists when the constructor body hands it the root.
    std::shared_ptr<RootDelegate> delegate = std::make_shared<RootDelegate>();
    std::shared_ptr<NRVMasterViewController> root;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<WeatherViewController> tab;
    // Gathers beacon names; the tests clear it right before the step whose beacons they check.
    NRVBeaconRecorder beacons;
};

// Visits the three list sections first and the now section last. The tab opens on now, so with
// this order each tap, the last one included, makes a real change.
TEST_F(WeatherTabInTheRootTest, EverySectionButtonShowsItsSection)
{
    ASSERT_TRUE(tab);
    platform::ScreenDriver driver(window);
    struct Case {
        const char* title;
        int section;
        const char* beacon;
        const char* screenshot;
    };
    const Case cases[] = {
        { "Hourly", WeatherViewController::Hourly, "weather:hourly:displayed", "WeatherSectionHourly.png" },
        { "36 Hour", WeatherViewController::ThirtySixHour, "weather:36-hour:displayed", "WeatherSection36Hour.png" },
        { "10 Day", WeatherViewController::TenDay, "weather:10-day:displayed", "WeatherSection10Day.png" },
        { "Now", WeatherViewController::Now, "weather:now:displayed", "WeatherSectionNow.png" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        // Drops the beacons of the round before, so that the last name read below belongs to this
        // tap.
        beacons.clear();
        ASSERT_TRUE(driver.tapText(test.title)) << driver.dumpViewTree();
        // The pager fades out, changes its section, and fades back in.
        driver.advanceTime(0.3);
        // At 0.3 s the fade out of 0.2 s is over and the section has been switched, but the fade
        // in still runs. The tap's own beacon comes earlier and the displayed beacon with the
        // switch, so the displayed one is last.
        EXPECT_EQ(tab->currentWeatherType(), test.section);
        EXPECT_EQ(beacons.names().back(), test.beacon);
        ASSERT_FALSE(tab->scrollView->subviews().empty());
        // Comparing the very view objects shows that the pager was filled from the tapped
        // section's set, not merely that the section number changed.
        EXPECT_EQ(tab->scrollView->subviews().front(), tab->viewSets()[static_cast<size_t>(test.section)].front());
        // Only the now section stays without dark glass.
        EXPECT_EQ(tab->darkGlass(), test.section != WeatherViewController::Now);
        driver.advanceTime(0.5);
        // At 0.8 s in all, both fades of 0.2 s are done and the pager is fully opaque, which the
        // picture below needs.
        EXPECT_DOUBLE_EQ(tab->scrollView->alpha(), 1);
        EXPECT_TRUE(platform::screenMatchesReference(driver, referencePath(test.screenshot)));
    }
    // Drawn apart from the screen at twice the size, so the row is compared in finer detail than
    // in the full pictures.
    auto picture = platform::LayerRenderer::renderView(*tab->tileContainerView, 2);
    EXPECT_TRUE(platform::matchesReferencePicture(
        *picture, std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/weather/testdata/WeatherTileRow.png"));
}

// The identifiers and tab names pair up as in the tab's setupTiles, so this checks that every tile
// carries its own target.
TEST_F(WeatherTabInTheRootTest, EachTileBringsItsTabAndTheBackButtonReturns)
{
    ASSERT_TRUE(tab);
    platform::ScreenDriver driver(window);
    // The tile has a record only after the tab received the current place, so this also shows that
    // the record's way to the tiles works.
    ASSERT_TRUE(tab->mapTile()->location());
    EXPECT_EQ(tab->mapTile()->location()->key(), "USGA0028");
    const std::pair<const char*, const char*> cases[]
        = { { "mapTileButton", "maps" }, { "videoTileButton", "video" }, { "inSeasonTileButton", "inseason" } };
    for (const auto& [button, tabName] : cases) {
        SCOPED_TRACE(tabName);
        ASSERT_TRUE(driver.tapIdentifier(button));
        driver.advanceTime(1);
        ASSERT_TRUE(root->viewController());
        EXPECT_EQ(root->viewController()->tabName(), tabName);
        // The weather view must leave the view tree while the other tab shows, though the
        // controller itself is kept.
        EXPECT_FALSE(tab->view()->superview());
        ASSERT_TRUE(driver.tapView(root->backButton));
        driver.advanceTime(1);
        // Back must bring the same controller object, not a new weather tab; the next round of the
        // loop goes on from it.
        EXPECT_EQ(root->viewController(), tab);
        EXPECT_TRUE(tab->view()->superview());
    }
}

TEST_F(WeatherTabInTheRootTest, TheSevereBadgeOpensTheAlertsOverDarkGlass)
{
    ASSERT_TRUE(tab);
    platform::ScreenDriver driver(window);
    // The page's view must be the real class from its layout; a plain section view would make this
    // cast null.
    auto now = std::dynamic_pointer_cast<CurrentConditionsMainView>(tab->currentViews().front());
    ASSERT_TRUE(now && now->severeBadgeButton);
    // The badge has to be visible before the tap, which proves that the sample place brought an
    // alert.
    ASSERT_FALSE(now->severeBadgeButton->isHidden());
    ASSERT_TRUE(driver.tapView(now->severeBadgeButton));
    driver.advanceTime(1);
    ASSERT_FALSE(root->popupViewControllers().empty());
    // The newest popup is the last in the list.
    auto popup = std::dynamic_pointer_cast<SevereAlertViewController>(root->popupViewControllers().back());
    ASSERT_TRUE(popup);
    // The dark glass is checked twice, on the tab that asked for it and on the root's background
    // that draws it.
    EXPECT_TRUE(tab->darkGlass());
    ASSERT_TRUE(root->backgroundView());
    EXPECT_TRUE(root->backgroundView()->darkGlass());
    EXPECT_TRUE(platform::screenMatchesReference(driver, referencePath("WeatherSeverePopup.png")));
}

// The severe banner hangs below the header; the content starts under it, so the big temperature,
// the lists' column headings and the details button are whole and answer their own taps.
TEST_F(WeatherTabInTheRootTest, TheSevereBannerPushesTheContentBelowIt)
{
    ASSERT_TRUE(tab && root->severeAlertView && root->contentView());
    platform::ScreenDriver driver(window);
    // The layout checks below mean something only while the banner is shown, so its opacity is
    // checked first.
    EXPECT_DOUBLE_EQ(root->severeAlertView->alpha(), 1) << "the sample place has a warning of severity 1";
    auto banner = root->severeAlertView->convertRectToView(root->severeAlertView->bounds(), nullptr);
    auto content = root->contentView()->convertRectToView(root->contentView()->bounds(), nullptr);
    // Touching edges are asked for, not just order: a gap between banner and content would fail as
    // well as an overlap.
    EXPECT_DOUBLE_EQ(content.y(), banner.maxY());
    EXPECT_LE(
        tab->tileContainerView->convertRectToView(tab->tileContainerView->bounds(), nullptr).maxY(), content.maxY())
        << "the tile row is whole";
    EXPECT_TRUE(platform::screenMatchesReference(driver, referencePath("RootSevereBannerNow.png")));

    // A tap at the middle of the details button opens the details, not the alerts.
    auto now = std::dynamic_pointer_cast<CurrentConditionsMainView>(tab->currentViews().front());
    // The button's place is taken now, after the banner has moved the content; an earlier frame
    // would send the tap elsewhere.
    ASSERT_TRUE(now && now->detailButton);
    auto button = now->detailButton->convertRectToView(now->detailButton->bounds(), nullptr);
    // Tapping a point rather than the view lets whatever lies on top take the touch, so a banner
    // over the button would open the alerts and fail the test.
    ASSERT_TRUE(driver.tapAtPoint({ button.midX(), button.midY() }));
    driver.advanceTime(1);
    EXPECT_TRUE(root->popupViewControllers().empty());
    // The tap is seen in the stored setting as well as in the panel, as the two are kept apart.
    EXPECT_TRUE(NRVSettingsService::sharedInstance()->isWeatherDetailsViewVisible());
    EXPECT_DOUBLE_EQ(now->detailsWeatherView->alpha(), 1);
    // The same point closes the details again, so the list part of the test starts from the usual
    // state.
    ASSERT_TRUE(driver.tapAtPoint({ button.midX(), button.midY() }));
    driver.advanceTime(1);

    ASSERT_TRUE(driver.tapText("Hourly"));
    driver.advanceTime(1);
    auto pager = tab->scrollView->convertRectToView(tab->scrollView->bounds(), nullptr);
    auto dots = tab->pageControl()->convertRectToView(tab->pageControl()->bounds(), nullptr);
    // With the banner up the pager has less room, and its pages must shrink with it for this to
    // hold.
    EXPECT_LE(pager.maxY(), dots.y()) << "no row of the list lies under the page dots";
    EXPECT_TRUE(platform::screenMatchesReference(driver, referencePath("RootSevereBannerHourly.png")));
}

// The maps tab's legend lies between the header's buttons; each button shows and answers.
TEST_F(WeatherTabInTheRootTest, TheMapsLegendLeavesTheHeaderButtonsFree)
{
    ASSERT_TRUE(tab);
    platform::ScreenDriver driver(window);
    ASSERT_TRUE(driver.tapIdentifier("mapTileButton"));
    driver.advanceTime(1);
    ASSERT_TRUE(root->viewController());
    ASSERT_EQ(root->viewController()->tabName(), "maps");
    EXPECT_TRUE(platform::screenMatchesReference(driver, referencePath("RootMapsHeader.png")));

    // The legend takes the place of the header while the maps tab is shown; its last subview is
    // the part whose frame is compared.
    auto legend = root->viewController()->replacementHeaderView();
    ASSERT_TRUE(legend && !legend->subviews().empty());
    auto shown = legend->subviews().back()->convertRectToView(legend->subviews().back()->bounds(), nullptr);
    // All four header buttons are checked against the one legend frame, in window coordinates,
    // since legend and buttons have different parents.
    for (const auto& button : { root->backButton, root->refreshButton, root->settingsButton, root->searchButton }) {
        auto frame = button->convertRectToView(button->bounds(), nullptr);
        EXPECT_FALSE(frame.intersects(shown)) << "the legend lies under a header button";
    }
    // Cleared just before the tap, so the whole list can be compared: exactly one beacon, the
    // refresh button's, may follow.
    beacons.clear();
    auto refresh = root->refreshButton->convertRectToView(root->refreshButton->bounds(), nullptr);
    // A tap by point again, so a legend lying over the button would catch it.
    ASSERT_TRUE(driver.tapAtPoint({ refresh.midX(), refresh.midY() }));
    EXPECT_EQ(beacons.names(), std::vector<std::string> { "header-action:refresh-button-selected" });
}

TEST_F(WeatherTabInTheRootTest, TheHourlyListReachesItsLastHour)
{
    ASSERT_TRUE(tab);
    expectTheHourlyListToReachItsLastRow("RootHourlyListEnd.png");
}

// On a phone of 480 points the root and the weather tab lay out for the shorter screen.
class WeatherTabOnA480PointPhoneTest : public WeatherTabInTheRootTest {
protected:
    // Passes only the height; the one favourite and its stored record stay as in the base fixture.
    WeatherTabOnA480PointPhoneTest()
        : WeatherTabInTheRootTest(480)
    {
    }
};

TEST_F(WeatherTabOnA480PointPhoneTest, TheTileRowAndThePageDotsShow)
{
    ASSERT_TRUE(tab && root->contentView());
    platform::ScreenDriver driver(window);
    auto content = root->contentView()->convertRectToView(root->contentView()->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(content.maxY(), 480) << "the content reaches the bottom of the shorter screen";
    // Every frame goes through this, because frames taken from different parents can't be compared
    // directly.
    auto inWindow = [](const auto& view) { return view->convertRectToView(view->bounds(), nullptr); };
    auto tiles = inWindow(tab->tileContainerView);
    auto pager = inWindow(tab->scrollView);
    auto sections = inWindow(tab->sectionButtons);
    EXPECT_LE(tiles.maxY(), content.maxY());
    auto dots = inWindow(tab->pageControl());
    // This check and the next three fix the order from top to bottom: pager, dots, section
    // buttons, tiles, the last ending within the content.
    EXPECT_LE(pager.maxY(), dots.y()) << "the page dots lie below the pager, over no page";
    EXPECT_LE(dots.maxY(), sections.y());
    EXPECT_LE(sections.maxY(), tiles.y());
    // Leaving and coming back makes the root lay the tab out a second time, so the picture also
    // covers the return to a short screen.
    ASSERT_TRUE(driver.tapIdentifier("videoTileButton"));
    driver.advanceTime(1);
    EXPECT_EQ(root->viewController()->tabName(), "video");
    ASSERT_TRUE(driver.tapView(root->backButton));
    driver.advanceTime(1);
    EXPECT_TRUE(platform::screenMatchesReference(driver, referencePath("Root480PointPhone.png")));

    // The details panel sets its rows in two columns inside the shorter page.
    auto now = std::dynamic_pointer_cast<CurrentConditionsMainView>(tab->currentViews().front());
    ASSERT_TRUE(now && now->detailButton && now->detailsWeatherView && now->feelsLikeLabel);
    ASSERT_TRUE(driver.tapView(now->detailButton));
    driver.advanceTime(1);
    EXPECT_DOUBLE_EQ(now->detailsWeatherView->alpha(), 1);
    // Panel and page are compared in the page's own coordinates, so neither frame needs
    // converting.
    EXPECT_LE(now->detailsWeatherView->frame().maxY(), now->bounds().height());
    // Together with the check above, this holds the panel between the feels-like label and the
    // page's lower edge.
    EXPECT_GE(now->detailsWeatherView->frame().y(), now->feelsLikeLabel->frame().maxY());
    EXPECT_TRUE(platform::screenMatchesReference(driver, referencePath("Root480PointPhoneDetails.png")));
}

// The same steps as on the taller phone, against its own picture, as fewer rows fit on this
// screen.
TEST_F(WeatherTabOnA480PointPhoneTest, TheHourlyListReachesItsLastHour)
{
    ASSERT_TRUE(tab);
    expectTheHourlyListToReachItsLastRow("Root480PointPhoneHourlyListEnd.png");
}

// Two places: each now page keeps its next-precipitation strip inside itself.
class WeatherTabWithTwoPlacesTest : public WeatherTabInTheRootTest {
protected:
    // The height is written out only because the second argument, the second place, comes after
    // it.
    WeatherTabWithTwoPlacesTest()
        : WeatherTabInTheRootTest(568, true)
    {
    }
};

TEST_F(WeatherTabWithTwoPlacesTest, ACollapsedStripStaysInItsOwnPage)
{
    ASSERT_TRUE(tab);
    // One page for each favourite; with the GPS off and nothing searched, no other page is added.
    ASSERT_EQ(tab->currentViews().size(), 2u);
    platform::ScreenDriver driver(window);
    auto first = std::dynamic_pointer_cast<CurrentConditionsMainView>(tab->currentViews()[0]);
    auto second = std::dynamic_pointer_cast<CurrentConditionsMainView>(tab->currentViews()[1]);
    ASSERT_TRUE(first && second && first->nextPrecipitationView && second->weatherPhraseLabel);
    EXPECT_DOUBLE_EQ(first->nextPrecipitationView->alpha(), 1);
    // Only 34 points of the collapsed strip lie inside its page: on a page 320 wide its left edge
    // is at 286.
    EXPECT_DOUBLE_EQ(first->bounds().width() - first->nextPrecipitationView->frame().x(), 34);
    // Pages count from 0, so this moves from the first place to the second.
    driver.swipeScrollViewToPage(tab->scrollView, 1);
    driver.advanceTime(1);
    // The first page's strip reaches into the second page's phrase; only its own page shows it.
    auto phrase = second->weatherPhraseLabel->convertRectToView(second->weatherPhraseLabel->bounds(), nullptr);
    auto strip = first->nextPrecipitationView->convertRectToView(first->nextPrecipitationView->bounds(), nullptr);
    // Without this overlap the clipping check below would prove nothing.
    ASSERT_TRUE(strip.intersects(phrase)) << "the case needs the strip's frame over the phrase";
    // The strip's frame still reaches over the neighbour; clipping to the page is what keeps it
    // from being drawn there.
    EXPECT_TRUE(first->clipsToBounds());
    // The header names the second place whole.
    ASSERT_TRUE(root->locationLabel);
    EXPECT_EQ(root->locationLabel->text(), "Miami Beach, FL");
    // The text's measured width must fit the label, since a name cut short would still pass the
    // comparison of texts.
    EXPECT_LE(platform::sizeWithFont(root->locationLabel->text(), root->locationLabel->font()).width,
        root->locationLabel->bounds().width());
    EXPECT_TRUE(platform::screenMatchesReference(driver, referencePath("RootTwoPlacesSecondPage.png")));
}

// The current place's record comes from the network a moment after the weather tab appeared.
class WeatherTabBeforeItsRecordTest : public WeatherTabInTheRootTest {
protected:
    // The last false leaves the record out of the cache; the place is a favourite and current all
    // the same.
    WeatherTabBeforeItsRecordTest()
        : WeatherTabInTheRootTest(568, false, false)
    {
    }
};

TEST_F(WeatherTabBeforeItsRecordTest, ARecordThatComesLaterBringsItsBanner)
{
    ASSERT_TRUE(tab && tab->isOnScreen() && root->severeAlertView);
    // The tab has no record to show yet, so the banner's opacity of 0 below is the true starting
    // state.
    ASSERT_FALSE(tab->currentLocation()) << "the case needs the tab on screen without its record";
    EXPECT_DOUBLE_EQ(root->severeAlertView->alpha(), 0);

    // Storing the record makes the cache tell its listeners, and from there the tab must bring the
    // banner without a swipe or a new appearance.
    ApplicationCacheFactory::sharedInstance()->cache()->storeLocation(samplePlace("USGA0028"));
    platform::ScreenDriver driver(window);
    driver.advanceTime(1);
    EXPECT_DOUBLE_EQ(root->severeAlertView->alpha(), 1);
    EXPECT_TRUE(root->animatingSevere());
    auto banner = root->severeAlertView->convertRectToView(root->severeAlertView->bounds(), nullptr);
    auto content = root->contentView()->convertRectToView(root->contentView()->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(content.y(), banner.maxY()) << "the page moves down under the banner";
    // The same picture as in the test where the record was there from the start: both ways must
    // end in the same screen.
    EXPECT_TRUE(platform::screenMatchesReference(driver, referencePath("RootSevereBannerNow.png")));
}

} // namespace
