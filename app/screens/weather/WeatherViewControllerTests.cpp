/*
 * Runs the weather tab against simulated time and checks its pages, pager, calls to the root,
 * beacons, snapshots and tiles. A test first puts records in the cache and places in the location
 * manager, then loads the tab and makes it appear, so the tab finds its data on the first
 * appearance. After that it acts on the manager, the cache or the pager and compares the tab's
 * lists with what the user would see. Running until idle completes pending work but lets no delay
 * run out, so fades and the settle time after a swipe need the clock moved forward explicitly.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/cache/ApplicationCacheTestSupport.h"
#include "app/data/NRVModelFactory.h"
#include "app/screens/weather/BaseWeatherView.h"
#include "app/screens/weather/CurrentConditionsMainView.h"
#include "app/screens/weather/NRVPageControl.h"
#include "app/screens/weather/WeatherViewController.h"
#include "app/screens/weather/WeatherViewControllerDelegate.h"
#include "app/screens/weather/tiles/InSeasonTile.h"
#include "app/screens/weather/tiles/MapTile.h"
#include "app/screens/weather/tiles/VideoTile.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/NRVShellTestSupport.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/intl/Device.h"
#include "platform/location/LocationServices.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/testing/ScreenReference.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// Keeps every call to the root in order, as the record's identifier and the animated flag, so
// tests can check both what the header was told and when. The tab holds its delegate weakly, so
// something else has to own this object.
class RecordingRoot : public WeatherViewControllerDelegate {
public:
    void weatherViewControllerWillChangeToLocationAnimation(
        const std::shared_ptr<NRVLocation>& location, bool animated) override
    {
        // A page whose record has not arrived passes null, which is written as "null" instead of
        // being dereferenced. The identifier is the key with a suffix, so the place FAV1 shows up
        // as "FAV1:1".
        calls.push_back({ location ? location->identifierAsString() : "null", animated });
    }
    std::vector<std::pair<std::string, bool>> calls;
};

// Parses a bundled JSON file into a record. A missing file gives empty text rather than an error
// here, so callers assert the result before they use it.
std::shared_ptr<NRVLocation> sampleRecord(const std::string& key)
{
    std::ifstream file(std::string(NRV_SOURCE_DIR) + "/resources/sample-data/aggregate/" + key + ".json");
    std::stringstream text;
    text << file.rdbuf();
    return NRVModelFactory::sharedInstance()->modelUsingJSON(text.str());
}

// Turns places into plain strings, so a failed comparison prints readable lists. A null place
// becomes "null" and a place without a key becomes "?", which keeps the result index for index
// with the input.
std::vector<std::string> identifiers(const std::vector<std::shared_ptr<NRVLocationIdentity>>& places)
{
    std::vector<std::string> names;
    for (const auto& place : places)
        names.push_back(place ? place->key().value_or("?") : "null");
    return names;
}

// The same for records, where null is a normal value: it marks a page still waiting for its
// delivery.
std::vector<std::string> identifiers(const WeatherViewController::Records& records)
{
    std::vector<std::string> names;
    for (const auto& record : records)
        names.push_back(record ? record->key().value_or("?") : "null");
    return names;
}

class WeatherViewControllerTest : public ApplicationCacheTest {
protected:
    // Each test starts with location services on, authorised and enabled in the app's own
    // settings. A test without a GPS page switches off just the app setting.
    WeatherViewControllerTest()
    {
        NRVMainBundle::folder();
        NRVBeaconService::sharedInstance();
        platform::LocationServices::setLocationServicesEnabled(true);
        platform::LocationServices::setAuthorizationStatus(platform::LocationAuthorizationStatus::Authorized);
        setGPS(true);
    }

    void setGPS(bool enabled) { NRVSettingsService::sharedInstance()->setAppLocationServiceEnabled(enabled); }

    // Stores records as the client would, so the cache holds them before the tab asks.
    void store(std::initializer_list<const char*> keys)
    {
        for (auto* key : keys)
            cache()->storeLocation(makeRecord(key));
        // Storing may leave work queued; finishing it here means the records are in place before a
        // tab registers for them.
        m_env.runUntilIdle();
    }

    // Returns a tab that is loaded and in the window but has not appeared, so a test can look at
    // the state between loading and appearing. The delegate is set before the first view() call,
    // because that call loads the view.
    std::shared_ptr<WeatherViewController> makeTab()
    {
        auto tab = NRVBaseViewController::viewControllerFromNib<WeatherViewController>();
        tab->setDelegate(root);
        // The view starts below a 64-point header and ends at the bottom of the window: 64 + 504 =
        // 568.
        tab->view()->setFrame({ 0, 64, 320, 504 });
        window->addSubview(tab->view());
        window->makeKeyAndVisible();
        return tab;
    }

    // Goes through an appearance in the order the tab expects, letting the work queued by each
    // half finish before the next step. Tests also call it on a tab that is already loaded, to
    // make it rebuild its pages.
    void appear(WeatherViewController& tab)
    {
        tab.viewWillAppear(false);
        m_env.runUntilIdle();
        tab.viewDidAppear(false);
        m_env.runUntilIdle();
        window->layoutIfNeeded();
    }

    // Ends with the pager at rest on the page, but the current place has not changed yet: that
    // takes kSwipeSettleDelay, so the caller has to move the clock past 0.6 s.
    void swipeTo(WeatherViewController& tab, int page)
    {
        driver.swipeScrollViewToPage(tab.scrollView, page);
        m_env.runUntilIdle();
    }

    // The tab on screen with the favourites (records stored), the first one current, no GPS.
    std::shared_ptr<WeatherViewController> showFavourites(std::initializer_list<const char*> keys)
    {
        // Needs at least one key, since the first is dereferenced below. With GPS off and the
        // first favourite current there is neither a GPS page nor a searched page, so page n is
        // the nth key.
        store(keys);
        for (auto* key : keys)
            manager()->addFavoriteLocation(makePlace(key));
        manager()->setCurrentLocation(makePlace(*keys.begin()));
        setGPS(false);
        auto tab = makeTab();
        appear(*tab);
        return tab;
    }

    // A tap on a section button.
    static void choose(WeatherViewController& tab, int section)
    {
        // The handler receives just the control, so the segment has to be selected before the
        // call.
        tab.sectionButtons->setSelectedSegmentIndex(section);
        tab.sectionButtonPressed(tab.sectionButtons);
    }

    // The lists stay index for index with the pages.
    static void expectConsistent(const WeatherViewController& tab)
    {
        // Pages without a record still count, because they hold null in the record list. The sizes
        // therefore have to agree even before any delivery, and in all four sections, not just the
        // one on show.
        auto pages = tab.locationIdList().size();
        EXPECT_EQ(tab.locations().size(), pages);
        for (const auto& views : tab.viewSets())
            EXPECT_EQ(views.size(), pages);
        EXPECT_EQ(tab.pageControl()->numberOfPages(), static_cast<int32_t>(pages));
    }

    // Owned by the fixture because the tab's reference is weak; a temporary would be gone before
    // the first call.
    std::shared_ptr<RecordingRoot> root { std::make_shared<RecordingRoot>() };
    std::shared_ptr<platform::Window> window { std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 568 }) };
    // Built from the window, so it has to be declared after it: members are initialised in
    // declaration order.
    platform::ScreenDriver driver { window };
};

TEST_F(WeatherViewControllerTest, PagesAreTheGPSPlaceThenTheFavouritesWithTheirRecords)
{
    store({ "GPS1", "FAV1", "FAV2" });
    manager()->addFavoriteLocation(makePlace("FAV1"));
    manager()->addFavoriteLocation(makePlace("FAV2"));
    manager()->setCurrentLocation(makePlace("FAV1"));
    manager()->setCurrentGPSLocation(makeRecord("GPS1"));
    auto tab = makeTab();

    // No queued work is run before the checks below, which shows that the pages and their stored
    // records are ready when this call returns.
    tab->viewWillAppear(false);
    // The stored records of the listed places arrive inside the registration.
    EXPECT_EQ(identifiers(tab->locationIdList()), (std::vector<std::string> { "GPS1", "FAV1", "FAV2" }));
    EXPECT_EQ(identifiers(tab->locations()), (std::vector<std::string> { "GPS1", "FAV1", "FAV2" }));
    EXPECT_FALSE(tab->isInitializing());
    expectConsistent(*tab);
    m_env.runUntilIdle();
    tab->viewDidAppear(false);
    m_env.runUntilIdle();

    EXPECT_TRUE(tab->pageControl()->gpsArrowEnabled());
    // The GPS place takes page 0, so the first favourite is page 1 and the pager rests at 1 * 320
    // = 320.
    EXPECT_EQ(tab->currentLocationIndex(), 1);
    EXPECT_EQ(tab->pageControl()->currentPage(), 1);
    EXPECT_EQ(tab->scrollView->contentOffset().x, 320);
    EXPECT_EQ(tab->currentLocation()->key(), "FAV1");
    ASSERT_FALSE(root->calls.empty());
    EXPECT_EQ(root->calls.back(), (std::pair<std::string, bool> { "FAV1:1", false }));
    // The pager shows the now views side by side.
    ASSERT_EQ(tab->scrollView->subviews().size(), 3u);
    // Compares the view objects themselves: the pager holds the tab's own now views in page order,
    // with page 2 at x = 2 * 320 = 640.
    EXPECT_EQ(tab->scrollView->subviews()[2], tab->currentViews()[2]);
    EXPECT_EQ(tab->scrollView->subviews()[2]->frame(), (platform::Rect { 640, 0, 320, 354 }))
        << "the pager takes the height that a 568-point screen adds";
    EXPECT_EQ(tab->scrollView->contentSize().width, 960);

    // A record that is both the GPS place and a favourite fills page 0 and the favourite's page.
    manager()->setCurrentGPSLocation(makeRecord("FAV2"));
    m_env.runUntilIdle();
    EXPECT_EQ(identifiers(tab->locationIdList()), (std::vector<std::string> { "FAV2", "FAV1", "FAV2" }));
    // A new object for the same place. Comparing pointers below proves that this very record
    // replaced the old ones on pages 0 and 2, while FAV1's page kept its own.
    auto fresh = makeRecord("FAV2");
    tab->locationDataChanged(fresh);
    EXPECT_EQ(tab->locations()[0], fresh);
    EXPECT_EQ(tab->locations()[2], fresh);
    EXPECT_NE(tab->locations()[1], fresh);
}

TEST_F(WeatherViewControllerTest, APlaceWithoutAPageBecomesTheSearchedPage)
{
    // Both rounds share one manager and one cache, so each sets the GPS setting, the favourites,
    // the GPS place and the current place again before it makes its tab.
    for (bool gps : { false, true }) {
        SCOPED_TRACE(gps ? "after the GPS page" : "first");
        setGPS(gps);
        store({ "GPS1", "FAV1", "SRCH" });
        manager()->removeAllFavorites();
        manager()->addFavoriteLocation(makePlace("FAV1"));
        manager()->setCurrentGPSLocation(gps ? makeRecord("GPS1") : nullptr);
        manager()->setCurrentLocation(makePlace("FAV1"));
        auto tab = makeTab();
        appear(*tab);
        // A copy, not a reference, so it still holds the views from before the search when the
        // tab's own list grows.
        auto favouriteViews = tab->currentViews();

        // The user searches a place and makes it current without saving it.
        manager()->setCurrentLocation(makePlace("SRCH"));
        m_env.runUntilIdle();
        // Built from the back: FAV1, then SRCH in front of it, then GPS1 in front of both. The
        // searched page thus comes after the GPS page and before the favourites.
        std::vector<std::string> pages { "FAV1" };
        pages.insert(pages.begin(), "SRCH");
        if (gps)
            pages.insert(pages.begin(), "GPS1");
        EXPECT_EQ(identifiers(tab->locationIdList()), pages);
        expectConsistent(*tab);
        // Views keep their index; the new page's views come at the end.
        for (size_t i = 0; i < favouriteViews.size(); ++i)
            EXPECT_EQ(tab->currentViews()[i], favouriteViews[i]);
        EXPECT_EQ(tab->currentLocationIndex(), gps ? 1 : 0);
        EXPECT_EQ(tab->scrollView->contentOffset().x, gps ? 320 : 0);
        EXPECT_EQ(tab->searchedLocation()->key(), "SRCH");

        // Saved, it leaves the searched page at the next appearance.
        manager()->addFavoriteLocation(makePlace("SRCH"));
        // Saving alone is not what is checked here; the tab has to go and come back for its page
        // list to be rebuilt.
        tab->viewWillDisappear(false);
        appear(*tab);
        EXPECT_FALSE(tab->searchedLocation());
        pages = { "FAV1", "SRCH" };
        if (gps)
            pages.insert(pages.begin(), "GPS1");
        EXPECT_EQ(identifiers(tab->locationIdList()), pages);
        expectConsistent(*tab);
        // As the last favourite, SRCH moves from index 0 to 1 in {FAV1, SRCH}, or from 1 to 2 with
        // GPS1 in front. The index has to follow the place, not keep its old number.
        EXPECT_EQ(tab->currentLocationIndex(), gps ? 2 : 1);
    }
}

TEST_F(WeatherViewControllerTest, TheGPSPageFollowsThePositionAndGoesWithGPS)
{
    store({ "GPS1", "GPS2", "FAV1" });
    manager()->addFavoriteLocation(makePlace("FAV1"));
    manager()->setCurrentGPSLocation(makeRecord("GPS1"));
    manager()->setCurrentLocation(makePlace("GPS1"));
    auto tab = makeTab();
    appear(*tab);
    ASSERT_EQ(tab->currentLocationIndex(), 0);

    // The user looks at page 0 while the position moves to another place.
    manager()->setCurrentGPSLocation(makeRecord("GPS2"));
    m_env.runUntilIdle();
    EXPECT_EQ(identifiers(tab->locationIdList()), (std::vector<std::string> { "GPS2", "FAV1" }));
    // The current place was the GPS page's, so it moves along with the position instead of staying
    // at GPS1, which no longer has a page.
    EXPECT_EQ(manager()->currentLocation()->key(), "GPS2");
    EXPECT_EQ(identifiers(tab->locations()), (std::vector<std::string> { "GPS2", "FAV1" }));

    // GPS switched off: the next appearance drops the page and the arrow.
    tab->viewWillDisappear(false);
    setGPS(false);
    manager()->setCurrentLocation(makePlace("FAV1"));
    appear(*tab);
    EXPECT_EQ(identifiers(tab->locationIdList()), (std::vector<std::string> { "FAV1" }));
    EXPECT_FALSE(tab->pageControl()->gpsArrowEnabled());
    // The same number as before but another place: with the GPS page gone, index 0 is FAV1.
    EXPECT_EQ(tab->currentLocationIndex(), 0);
    expectConsistent(*tab);
    // Observed once, however often the tab appears.
    EXPECT_TRUE(tab->gpsLocationObserverAdded());
}

TEST_F(WeatherViewControllerTest, SwipesChangeTheCurrentPlaceOnceTheyRest)
{
    store({ "FAV1", "FAV2", "FAV3" });
    for (auto* key : { "FAV1", "FAV2", "FAV3" })
        manager()->addFavoriteLocation(makePlace(key));
    manager()->setCurrentLocation(makePlace("FAV1"));
    setGPS(false);
    auto tab = makeTab();
    appear(*tab);
    // Created after the first appearance, so the beacons of that appearance stay out of the
    // expected list.
    NRVBeaconRecorder beacons;
    int changes = 0;
    auto token = platform::NotificationCenter::defaultCenter()->addObserverForName(
        NRVLocationManager::kCurrentLocationUpdatedNotification, nullptr,
        [&](const platform::Notification&) { ++changes; });

    // Two swipes within 0.6 s change the current place once, to the last page.
    swipeTo(*tab, 1);
    // The dots and the root follow each swipe at once; just the change of the current place waits
    // for the pager to settle.
    EXPECT_EQ(tab->pageControl()->currentPage(), 1);
    EXPECT_EQ(root->calls.back(), (std::pair<std::string, bool> { "FAV2:1", true }));
    swipeTo(*tab, 2);
    m_env.fastForwardBy(0.3);
    EXPECT_EQ(changes, 0);
    // Now 0.8 s have passed since the last swipe, beyond the 0.6 s delay. FAV2, merely passed on
    // the way, never became current.
    m_env.fastForwardBy(0.5);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tab->currentLocationIndex(), 2);
    EXPECT_EQ(manager()->currentLocation()->key(), "FAV3");
    m_env.runUntilIdle();
    // Two swipes give one set of beacons, because reporting waits for the settle delay too.
    EXPECT_EQ(beacons.names(),
        (std::vector<std::string> {
            "weather:now:swipe-to-location", "weather:now:displayed", "weather:show-normal-location" }));

    // The list shrinks below the index while the dots are ahead of it.
    swipeTo(*tab, 1);
    // The dots are at page 0 while the current index is still 2, as no time has passed since the
    // swipes.
    swipeTo(*tab, 0);
    manager()->removeFavoriteLocation(makePlace("FAV2"));
    manager()->removeFavoriteLocation(makePlace("FAV3"));
    // One page is left, so index 2 is out of range when the tab appears again. Moving the clock by
    // 1 s also takes the test beyond the settle delay with the shortened list.
    EXPECT_NO_THROW({
        tab->viewWillDisappear(false);
        tab->viewWillAppear(false);
        window->layoutIfNeeded();
        m_env.fastForwardBy(1);
        window->layoutIfNeeded();
    });
    EXPECT_EQ(tab->currentLocationIndex(), 0);
    expectConsistent(*tab);
}

TEST_F(WeatherViewControllerTest, ASwipeBackToTheSamePageReportsByTheSection)
{
    auto tab = showFavourites({ "FAV1", "FAV2" });
    for (int section : { WeatherViewController::Now, WeatherViewController::Hourly }) {
        tab->bringViewsToFrontForViewType(section);
        m_env.runUntilIdle();
        // A new recorder for each section, created once the switch is done, so the switch's own
        // beacons are not counted.
        NRVBeaconRecorder beacons;
        m_env.fastForwardBy(3);
        // Reports the end of a swipe while the pager has not moved, as when a drag springs back to
        // its page.
        tab->scrollViewDidEndDecelerating(*tab->scrollView);
        m_env.fastForwardBy(1);
        // The now section reports the swipe and a new display even for the same page; the hourly
        // section reports just the kind of location.
        if (section == WeatherViewController::Now)
            EXPECT_EQ(beacons.names(),
                (std::vector<std::string> {
                    "weather:now:swipe-to-location", "weather:now:displayed", "weather:show-normal-location" }));
        else
            EXPECT_EQ(beacons.names(), (std::vector<std::string> { "weather:show-normal-location" }));
    }
}

// The root's header shows the page on screen; a fresh record of that page reaches it when it
// arrives, not at the next swipe. Other pages, and a tab under a popup, leave the header alone.
TEST_F(WeatherViewControllerTest, AFreshRecordOfThePageOnScreenReachesTheRoot)
{
    auto tab = showFavourites({ "FAV1", "FAV2" });
    struct Case {
        const char* what;
        const char* key;
        bool isOnScreen;
        bool reachesTheRoot;
    };
    // The order matters: the last case hides the tab, and it stays hidden from then on.
    for (const auto& step : { Case { "the page on screen", "FAV1", true, true },
             Case { "another page", "FAV2", true, false }, Case { "the tab under a popup", "FAV1", false, false } }) {
        SCOPED_TRACE(step.what);
        if (!step.isOnScreen)
            tab->viewWillDisappear(false);
        // Cleared after the tab may have been hidden, so what is left comes from the delivery
        // alone. A delivery to the visible page is passed on with animated false, since the pager
        // does not move.
        root->calls.clear();
        tab->locationDataChanged(makeRecord(step.key));
        m_env.runUntilIdle();
        if (step.reachesTheRoot)
            EXPECT_EQ(
                root->calls, (std::vector<std::pair<std::string, bool>> { { std::string(step.key) + ":1", false } }));
        else
            EXPECT_TRUE(root->calls.empty());
    }
}

TEST_F(WeatherViewControllerTest, AHomePlaceBecomesCurrentWhenTheTabLoads)
{
    manager()->setCurrentLocation(makePlace("FAV1"));
    manager()->setHomeLocation(makePlace("HOME"));
    // The tab never appears in this test: loading the view is enough to replace FAV1 with the home
    // place.
    auto tab = makeTab();
    EXPECT_EQ(manager()->currentLocation()->key(), "HOME");
}

TEST_F(WeatherViewControllerTest, ScreenshotsOfTheNowPages)
{
    setGPS(false);
    std::vector<std::string> keys { "USGA0028", "UKXX0085", "USFL0481" };
    for (const auto& key : keys) {
        // These records come from full sample data, so the pages have real content to draw. With
        // GPS off, page n shows keys[n].
        auto record = sampleRecord(key);
        ASSERT_TRUE(record) << key;
        cache()->storeLocation(record);
        manager()->addFavoriteLocation(record);
    }
    manager()->setCurrentLocation(makePlace("USGA0028"));
    window->setBackgroundColor(platform::Color::fromBytes(40, 90, 160));
    auto tab = makeTab();
    appear(*tab);
    for (int page = 0; page < 3; ++page) {
        swipeTo(*tab, page);
        // Just past the 0.6 s settle delay, so the picture is taken after the page has become the
        // current place.
        m_env.fastForwardBy(0.7);
        EXPECT_EQ(manager()->currentLocation()->key(), keys[static_cast<size_t>(page)]);
        EXPECT_TRUE(platform::screenMatchesReference(driver,
            std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/weather/testdata"
                / ("WeatherNowPage" + std::to_string(page) + ".png")));
    }
}

TEST_F(WeatherViewControllerTest, SectionButtonsSwitchTheSectionAfterTheFade)
{
    // With a camera present, a hidden button can't be put down to missing hardware.
    platform::Device::setCameraAvailableForTesting(true);
    platform::Device::setHardwareModelForTesting("iPhone5,2"); // graphics power 10
    auto tab = showFavourites({ "FAV1" });
    // Shown by hand first, so that the press has something to hide.
    tab->cameraButton->setHidden(false);

    NRVBeaconRecorder beacons;
    choose(*tab, WeatherViewController::Hourly);
    EXPECT_TRUE(tab->cameraButton->isHidden());
    // The shadow, the camera button and the ad slot change with the press itself, while the
    // section still waits for the fade.
    EXPECT_EQ(tab->view()->layer()->shadowOpacity(), 0);
    EXPECT_EQ(tab->currentAdSlot(), "weather.hourly");
    // The section changes behind the faded pager, and only then says so.
    m_env.fastForwardBy(0.1);
    EXPECT_EQ(beacons.names(), (std::vector<std::string> { "weather:category-hourly-pressed" }));
    EXPECT_EQ(tab->currentWeatherType(), WeatherViewController::Now);
    // 0.1 + 0.2 = 0.3 s after the press the pager has faded out and its pages have been swapped.
    // Another 0.3 s brings it back to full opacity.
    m_env.fastForwardBy(0.2);
    EXPECT_EQ(tab->currentWeatherType(), WeatherViewController::Hourly);
    EXPECT_EQ(beacons.names(),
        (std::vector<std::string> { "weather:category-hourly-pressed", "weather:hourly:displayed" }));
    EXPECT_EQ(tab->scrollView->subviews().front(), tab->hourlyViews().front());
    m_env.fastForwardBy(0.3);
    EXPECT_EQ(tab->scrollView->alpha(), 1);

    // Back to now on a device with a camera: the button stays hidden, the shadow and the glass follow.
    choose(*tab, WeatherViewController::Now);
    m_env.fastForwardBy(0.6);
    EXPECT_TRUE(tab->cameraButton->isHidden());
    EXPECT_FLOAT_EQ(tab->view()->layer()->shadowOpacity(), 0.6F);
    EXPECT_EQ(tab->currentAdSlot(), "weather.now");
    EXPECT_EQ(tab->currentWeatherType(), WeatherViewController::Now);

    // A weak device gets no shadow, on the now section or on appearing.
    platform::Device::setHardwareModelForTesting("iPhone3,1"); // graphics power 5
    // The stronger device left the shadow at 0.6. Starting from 0 makes a shadow added by either
    // the section press or the appearance show up.
    tab->view()->layer()->setShadowOpacity(0);
    choose(*tab, WeatherViewController::Now);
    tab->viewWillAppear(false);
    m_env.fastForwardBy(0.6);
    EXPECT_EQ(tab->view()->layer()->shadowOpacity(), 0);
}

TEST_F(WeatherViewControllerTest, ForcedUpdatesAreThrottledToOneInFiveSeconds)
{
    auto tab = showFavourites({ "FAV1" });
    // Answers the requests of the first appearance, so they are part of the starting count.
    answerAll();
    // Counts all requests sent so far that name FAV1. The total keeps growing, so the checks
    // compare it with the starting count.
    auto refetches = [&] {
        auto paths = sentRequests();
        return std::count_if(
            paths.begin(), paths.end(), [](const std::string& path) { return path.find("FAV1") != std::string::npos; });
    };
    auto before = refetches();
    auto post = [] {
        platform::NotificationCenter::defaultCenter()->postNotificationName(BaseWeatherView::kForceUpdateNotification);
    };
    post(); // within 5 s of the tab's creation
    answerAll();
    EXPECT_EQ(refetches(), before);
    // The tab's creation counts as a refresh, so the first accepted post comes 6 s later. The
    // next, 3 s after that, is refused; the last comes 3 + 6 = 9 s after the accepted one and goes
    // through.
    m_env.advanceClock(6);
    post();
    answerAll();
    EXPECT_EQ(refetches(), before + 1);
    m_env.advanceClock(3);
    post();
    answerAll();
    EXPECT_EQ(refetches(), before + 1);
    m_env.advanceClock(6);
    post();
    answerAll();
    EXPECT_EQ(refetches(), before + 2);
}

TEST_F(WeatherViewControllerTest, SnapshotsAreWrittenAsPicturesOfThePagerSize)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    auto post = [](platform::Value userInfo) {
        platform::NotificationCenter::defaultCenter()->postNotificationName(
            WeatherViewController::kTakeSnapshotNotification, nullptr, std::move(userInfo));
    };
    setGPS(false);
    auto tab = makeTab();
    appear(*tab);
    // No page: nothing is drawn and no path is stored.
    post({});
    EXPECT_FALSE(defaults->stringForKey(WeatherViewController::kCurrentConditionSnapshotKey));

    auto record = sampleRecord("USGA0028");
    ASSERT_TRUE(record);
    cache()->storeLocation(record);
    manager()->addFavoriteLocation(record);
    manager()->setCurrentLocation(record);
    // Appearing again picks up the favourite added since, which gives the tab its first page.
    appear(*tab);
    auto now = std::dynamic_pointer_cast<CurrentConditionsMainView>(tab->currentViews().front());
    ASSERT_TRUE(now);
    // Remembered to check that a snapshot leaves the visible page as it was, whether or not the
    // notification carries a "schemeId".
    auto ownColour = now->currentTempLabel->textColor();
    for (auto userInfo : { platform::Value(), platform::Value::makeDictionary({ { "schemeId", 3 } }) }) {
        post(userInfo);
        auto path = defaults->stringForKey(WeatherViewController::kCurrentConditionSnapshotKey);
        ASSERT_TRUE(path);
        // The file name is fixed, so each snapshot replaces the one before it.
        EXPECT_EQ(std::filesystem::path(*path), platform::Sandbox::caches() / "ccSnapshot.png");
        auto picture = platform::Image::imageWithContentsOfFile(*path);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size(), tab->scrollView->frame().size);
        EXPECT_EQ(now->currentTempLabel->textColor(), ownColour);
    }

    // Stored under a key of its own and as large as the whole window, 320 by 568, where the
    // snapshot above has just the pager's size.
    tab->screenSnapshot();
    auto screen = defaults->stringForKey(WeatherViewController::kScreenSnapshotKey);
    ASSERT_TRUE(screen);
    auto picture = platform::Image::imageWithContentsOfFile(*screen);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), window->bounds().size);
}

TEST_F(WeatherViewControllerTest, EveryPageFollowsTheDetailsPanelOfTheNowSection)
{
    auto tab = showFavourites({ "FAV1", "FAV2" });
    ASSERT_EQ(tab->currentViews().size(), 2U);
    auto settings = NRVSettingsService::sharedInstance();
    // Looks the page up and casts it on each call, since the list holds views of the base type.
    auto page = [&](size_t index) {
        return std::dynamic_pointer_cast<CurrentConditionsMainView>(tab->currentViews()[index]);
    };
    // Another section leaves the pages alone.
    settings->setIsWeatherDetailsViewVisible(!page(1)->detailsVisible());
    // The setting now disagrees with the page. A press in the hourly section leaves it that way,
    // which the check for inequality confirms.
    tab->bringViewsToFrontForViewType(WeatherViewController::Hourly);
    tab->detailButtonPressed();
    EXPECT_NE(page(1)->detailsVisible(), settings->isWeatherDetailsViewVisible());
    tab->bringViewsToFrontForViewType(WeatherViewController::Now);
    for (bool visible : { true, false }) {
        settings->setIsWeatherDetailsViewVisible(visible);
        // The press copies the stored setting to the pages and does not flip it, so setting it to
        // true and then false has to show in both pages each time.
        tab->detailButtonPressed();
        for (size_t index : { 0U, 1U }) {
            EXPECT_EQ(page(index)->detailsVisible(), visible);
            EXPECT_EQ(page(index)->detailButton->isSelected(), visible);
        }
    }
}

TEST_F(WeatherViewControllerTest, TheTileRowStartsWithoutAPlaceAndFollowsTheDeliveries)
{
    // Installed before the tab exists, because the tab asks the application delegate for the root
    // just once.
    auto fakeRoot = NRVFakeAppDelegate::install();
    store({ "FAV1" });
    manager()->addFavoriteLocation(makePlace("FAV1"));
    manager()->setCurrentLocation(makePlace("FAV1"));
    setGPS(false);
    auto tab = makeTab();
    ASSERT_TRUE(tab->videoTile() && tab->mapTile() && tab->inSeasonTile());

    // Video, map and in-season tiles in that order, placed in-season, video, map from the left.
    std::vector<std::shared_ptr<platform::View>> row { tab->videoTile(), tab->mapTile(), tab->inSeasonTile() };
    EXPECT_EQ(tab->tileContainerView->subviews(), row);
    // Each tile is 100 wide with gaps of 5, so they start at 5, 110 and 215 and the last ends at
    // 315, 5 short of the screen edge.
    EXPECT_EQ(tab->inSeasonTile()->frame(), (platform::Rect { 5, -4, 100, 104 }));
    EXPECT_EQ(tab->videoTile()->frame(), (platform::Rect { 110, -4, 100, 104 }));
    EXPECT_EQ(tab->mapTile()->frame(), (platform::Rect { 215, -4, 100, 104 }));
    // Set up before any delivery, without a place.
    EXPECT_FALSE(tab->mapTile()->location());
    EXPECT_TRUE(tab->mapTile()->mapViewController());
    EXPECT_EQ(tab->inSeasonTile()->nodataLabel->text(), "No data available");

    appear(*tab);
    ASSERT_TRUE(tab->currentLocation());
    ASSERT_TRUE(tab->mapTile()->location());
    EXPECT_EQ(tab->mapTile()->location()->key(), "FAV1");

    // Each tile asks the root for its tab.
    fakeRoot->calls.clear();
    for (const char* identifier : { "inSeasonTileButton", "videoTileButton", "mapTileButton" })
        EXPECT_TRUE(driver.tapIdentifier(identifier)) << identifier;
    // The taps run from left to right, and the exact list shows that each tile opened its own tab
    // once.
    EXPECT_EQ(fakeRoot->calls, (std::vector<std::string> { "tab inseason", "tab video", "tab maps" }));
    // The application object is shared by the whole process, so the fake delegate is removed
    // before other tests run.
    platform::Application::sharedApplication()->setDelegate(nullptr);
}

} // namespace
