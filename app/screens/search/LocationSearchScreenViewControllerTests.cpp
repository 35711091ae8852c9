/*
 * Runs the search screen in a window under a test environment and checks what a choice leads to:
 * alerts, the current place, favorites, closing the popup and the return to settings.
 * SearchFixture saves the wanted number of places, loads the screen and clears the recorded calls,
 * so a test sees what its own steps cause. Results are fed straight into the screen, while GPS
 * places are set on the manager and announced by notification. Two tests also watch through a weak
 * pointer that the screen lives as long as its wait and no longer.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationManager.h"
#include "app/data/NRVTypeAheadLocation.h"
#include "app/screens/search/LocationSearchScreenViewController.h"
#include "app/screens/search/LocationServicesStarter.h"
#include "app/screens/search/SettingsViewControllerDelegate.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/NRVShellTestSupport.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>

// Reference pictures of these screens; remade as the README says.
static const std::filesystem::path kReferences = std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/search/testdata";

namespace {

using platform::TestEnvironment;
using Strings = std::vector<std::string>;

// Counts the returns, so a test can tell one hand-back from none or from several.
class RecordingSettings : public SettingsViewControllerDelegate {
public:
    void returnToSettings() override { ++returns; }
    int returns { 0 };
};

// Builds a type-ahead place, whose name is what the result row shows.
std::shared_ptr<NRVTypeAheadLocation> place(const std::string& key, const std::string& name)
{
    auto result = std::make_shared<NRVTypeAheadLocation>();
    result->setKey(key);
    result->setType(NRVLocationIdentity::kTypeLocationId);
    result->setName(name);
    return result;
}

struct SearchFixture {
    explicit SearchFixture(size_t savedPlaces = 0)
    {
        NRVBeaconService::sharedInstance();
        env.runUntilIdle();
        // Keys run from saved0 upwards, so a test can name a place that is already saved. The
        // places are added before the screen is loaded.
        for (size_t i = 0; i < savedPlaces; ++i)
            manager->addFavoriteLocation(place("saved" + std::to_string(i), "Saved"));
        root = NRVFakeAppDelegate::install();
        search = NRVBaseViewController::viewControllerFromNib<LocationSearchScreenViewController>();
        search->setDelegate(settings);
        window->setRootViewController(search);
        window->makeKeyAndVisible();
        env.runUntilIdle();
        // Loading and showing the screen may record calls of its own; they are dropped so that
        // later checks start from an empty list.
        root->calls.clear();
    }

    // Goes around the text field and the cache, then lets the table settle before rows are read or
    // tapped.
    void show(const LocationSearchScreenViewController::Places& places)
    {
        search->typeAheadDidUpdateWithLocations(places);
        env.runUntilIdle();
    }

    std::shared_ptr<platform::TableViewCell> row(int index) const
    {
        return search->searchResultsTableView->cellForRowAtIndexPath(
            platform::IndexPath::indexPathForRowInSection(index, 0));
    }
    // Gives the last of the visible alerts, or null when there is none, so the result also answers
    // whether a question is open.
    std::shared_ptr<platform::AlertView> alert() const
    {
        auto alerts = platform::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    std::string currentKey() const { return manager->currentLocation()->key().value_or(""); }

    // Members are built in this order and destroyed in reverse. The environment comes first so
    // that the others live within it, and the driver comes last because it takes the window.
    TestEnvironment env;
    NRVBeaconRecorder beacons;
    std::shared_ptr<NRVLocationManager> manager = NRVLocationManager::sharedInstance();
    std::shared_ptr<NRVFakeRootScreen> root;
    std::shared_ptr<RecordingSettings> settings = std::make_shared<RecordingSettings>();
    std::shared_ptr<LocationSearchScreenViewController> search;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    platform::ScreenDriver driver { window };
};

TEST(LocationSearchScreenViewController, ListsResultsAndEmptiesOnNil)
{
    SearchFixture f;
    ASSERT_TRUE(f.search->searchResultsTableView);
    EXPECT_TRUE(f.search->searchTextField->isFirstResponder());
    f.show(LocationSearchScreenViewController::Places { place("a", "Atlanta, GA"), place("b", "Athens, GA") });
    ASSERT_EQ(f.search->searchResultsTableView->numberOfRowsInSection(0), 2);
    EXPECT_EQ(f.row(1)->textLabel()->text(), "Athens, GA");
    EXPECT_DOUBLE_EQ(f.row(0)->frame().size.height, 44);
    // Two results are the smallest list that gets separator lines.
    EXPECT_EQ(f.search->searchResultsTableView->separatorStyle(), platform::TableViewCellSeparatorStyle::SingleLine);

    EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "SearchResults.png"));

    f.search->typeAheadDidUpdateWithLocations(std::nullopt);
    EXPECT_EQ(f.search->searchResultsTableView->numberOfRowsInSection(0), 0);
}

TEST(LocationSearchScreenViewController, AChosenResultIsOfferedForSavingOnlyBelowTheLimit)
{
    struct Case {
        size_t saved;
        bool alreadySaved;
        bool asks;
    };
    // Nine saved places are the last count that still asks and ten the first that does not. The
    // fourth case has room left but picks saved0, which is already a favorite.
    for (auto c : { Case { 0, false, true }, Case { 9, false, true }, Case { 10, false, false }, Case { 3, true, false } }) {
        SearchFixture f(c.saved);
        auto chosen = c.alreadySaved ? place("saved0", "Saved") : place("new", "New Place");
        f.show(LocationSearchScreenViewController::Places { chosen });
        ASSERT_TRUE(f.driver.tapView(f.row(0))) << c.saved;
        // The place is current even while the question is still open.
        EXPECT_EQ(f.currentKey(), *chosen->key()) << c.saved;
        EXPECT_EQ(bool(f.alert()), c.asks) << c.saved;
        // An open question means no dismissal and no return yet; without one, both have happened
        // once by now.
        EXPECT_EQ(f.root->calls, c.asks ? Strings {} : Strings { "dismiss" }) << c.saved;
        EXPECT_EQ(f.settings->returns, c.asks ? 0 : 1) << c.saved;
        if (f.alert())
            f.driver.answerAlert(0);
    }
}

TEST(LocationSearchScreenViewController, SavingWithoutAHomePlaceAsksForItAndNoStillCloses)
{
    for (bool makeHome : { true, false }) {
        SearchFixture f;
        f.show(LocationSearchScreenViewController::Places { place("p", "Place") });
        ASSERT_TRUE(f.driver.tapView(f.row(0)));
        ASSERT_TRUE(f.alert());
        EXPECT_EQ(f.alert()->tag(), 2);
        ASSERT_TRUE(f.driver.answerAlert(1));
        // The place is saved on the first yes, before the home question is answered.
        EXPECT_EQ(f.manager->favoriteLocations().size(), 1u);
        ASSERT_TRUE(f.alert());
        EXPECT_EQ(f.alert()->tag(), 5);
        ASSERT_TRUE(f.driver.answerAlert(makeHome ? 1 : 0));
        EXPECT_EQ(f.manager->homeLocation()->key().value_or(""), makeHome ? "p" : "");
        // Two questions were answered but the popup closed once: the save answer left it open for
        // the home question.
        EXPECT_EQ(f.root->calls, Strings { "dismiss" });
        EXPECT_EQ(f.settings->returns, 1);
        // Answering no to the home question emits no beacon, so the last one is still that of the
        // save.
        EXPECT_EQ(f.beacons.names().back(),
            makeHome ? "search:selection-set-as-home" : "search:selection-added-to-favorites");
    }
}

TEST(LocationSearchScreenViewController, FindMeWithTheSwitchOffTurnsItOnAndWaitsForTheGPSPlaceOnce)
{
    SearchFixture f;
    int started = 0;
    // Stands in for the launch path's starter and counts how often the services are asked to
    // start.
    LocationServicesStarter::setStarter([&started] { ++started; });
    NRVSettingsService::sharedInstance()->setAppLocationServiceEnabled(false);
    f.search->findMeButtonPressed();
    ASSERT_TRUE(f.alert());
    EXPECT_EQ(f.alert()->tag(), 3);
    ASSERT_TRUE(f.driver.answerAlert(1));
    EXPECT_TRUE(NRVSettingsService::sharedInstance()->isAppLocationServiceEnabled());
    EXPECT_EQ(started, 1);
    // No GPS place is known yet, so accepting the alert starts the wait and still closes the
    // popup.
    EXPECT_TRUE(f.search->isWaitingForGPSPlace());
    EXPECT_EQ(f.root->calls, Strings { "dismiss" });

    // The closed screen outlives its opener until the GPS place arrives.
    std::weak_ptr<LocationSearchScreenViewController> weakSearch = f.search;
    // The window and the fixture both let go of the screen, which leaves the wait's own reference
    // to keep it alive.
    f.window->setRootViewController(nullptr);
    f.search.reset();
    ASSERT_FALSE(weakSearch.expired());
    auto gps = std::make_shared<NRVLocation>();
    gps->setKey("gps");
    gps->setType(NRVLocationIdentity::kTypeLocationId);
    // Set before posting, because the screen reads the place from the manager when the
    // notification arrives.
    f.manager->setCurrentGPSLocation(gps);
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        NRVLocationManager::kUpdateSucceededCurrentLocationWithGPSNotification, gps);
    // The second notification finds the wait already over, so the check below still sees a single
    // alert.
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        NRVLocationManager::kUpdateSucceededCurrentLocationWithGPSNotification, gps);
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(f.currentKey(), "gps");
    ASSERT_TRUE(f.driver.answerAlert(0));
    // With the wait over and the alert answered, nothing should hold the screen any more.
    f.env.runUntilIdle();
    EXPECT_TRUE(weakSearch.expired());
    // The starter refers to a local counter, so it is removed before that counter goes out of
    // scope.
    LocationServicesStarter::setStarter({});
}

// The place found after waiting for the GPS is offered for saving by the same rule as one found at
// once: not when ten places are saved, nor when it is saved already.
TEST(LocationSearchScreenViewController, TheGPSPlaceAfterTheWaitIsOfferedOnlyBelowTheLimit)
{
    struct Case {
        size_t saved;
        bool alreadySaved;
        bool asks;
    };
    // Covers the last count below the limit, the limit itself, and a place saved earlier with room
    // to spare.
    for (auto c : { Case { 9, false, true }, Case { 10, false, false }, Case { 3, true, false } }) {
        SearchFixture f(c.saved);
        f.search->findMeButtonPressed();
        ASSERT_TRUE(f.search->isWaitingForGPSPlace()) << c.saved;
        auto gps = std::make_shared<NRVLocation>();
        gps->setKey(c.alreadySaved ? "saved0" : "gps");
        gps->setType(NRVLocationIdentity::kTypeLocationId);
        f.manager->setCurrentGPSLocation(gps);
        platform::NotificationCenter::defaultCenter()->postNotificationName(
            NRVLocationManager::kUpdateSucceededCurrentLocationWithGPSNotification, gps);
        EXPECT_EQ(bool(f.alert()), c.asks) << c.saved;
        EXPECT_EQ(f.currentKey(), *gps->key()) << c.saved;
        if (f.alert())
            f.driver.answerAlert(1);
        // Nine saved plus the accepted one gives ten; the other two cases keep their ten and
        // three.
        EXPECT_EQ(f.manager->favoriteLocations().size(), std::min<size_t>(c.saved + (c.asks ? 1 : 0), 10)) << c.saved;
        // A yes to saving can bring up the home question, so every alert left is answered with no.
        while (f.alert())
            f.driver.answerAlert(0);
        f.env.runUntilIdle();
    }
}

TEST(LocationSearchScreenViewController, TheGPSWaitEndsAfterTheTimeOut)
{
    SearchFixture f;
    f.search->findMeButtonPressed(); // no GPS place yet: wait instead of offering none
    EXPECT_FALSE(f.alert());
    EXPECT_TRUE(f.search->isWaitingForGPSPlace());
    std::weak_ptr<LocationSearchScreenViewController> weakSearch = f.search;
    f.window->setRootViewController(nullptr);
    f.search.reset();
    // One past the limit, 46 against a time-out of 45, so the timer is sure to have fired.
    f.env.advanceClock(LocationSearchScreenViewController::kGPSWaitTimeout + 1);
    f.env.runUntilIdle();
    // The time-out drops the wait's reference, which was the last one, and no place is offered.
    EXPECT_TRUE(weakSearch.expired());
    EXPECT_FALSE(f.alert());
}

} // namespace
