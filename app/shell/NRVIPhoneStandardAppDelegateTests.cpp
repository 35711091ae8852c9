/*
 * Drives the phone's app delegate through GPS search, launch, background and store creation, and
 * checks what it leaves behind in shared services, user defaults and the log. The tests run under
 * a TestEnvironment with a virtual clock, so time-outs and the splash pass by fast-forwarding.
 * GPSFixture turns the location switches on first and stops the search last. Reported fixes go
 * through the location services to the delegate, and the tests then read the delegate, the
 * hyper-local service and the location manager to see how far a fix got. Tests that install the
 * delegate in the shared application take it out again at the end.
 */
#include "app/ads/NRVAdManager.h"
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocationManager.h"
#include "app/services/NRVHyperLocalService.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/NRVIPhoneStandardAppDelegate.h"
#include "app/shell/NRVMasterViewController.h"
#include "app/shell/SplashScreenViewController.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/version/KZApplicationVersionService.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/intl/Screen.h"
#include "platform/location/LocationError.h"
#include "platform/location/LocationManager.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace {

using platform::Location;
using platform::LocationAuthorizationStatus;
using platform::LocationServices;
using platform::TestEnvironment;
using Strings = std::vector<std::string>;

// The environment is declared before the delegate, so it is built first and destroyed last. The
// destructor body stops the location services while both members are still alive.
struct GPSFixture {
    GPSFixture()
    {
        // The device switch, the user's authorization and the app's own setting are all granted
        // here, so a test that needs one refused changes just that one.
        LocationServices::setLocationServicesEnabled(true);
        LocationServices::setAuthorizationStatus(LocationAuthorizationStatus::Authorized);
        NRVSettingsService::sharedInstance()->setAppLocationServiceEnabled(true);
    }
    ~GPSFixture() { delegate->stopLocationServices(); }

    // A fix at Atlanta with the given accuracy, taken `age` seconds ago.
    void report(double accuracy, double age)
    {
        LocationServices::reportLocation(Location({ 33.749, -84.388 }, accuracy, platform::Date(env.now() - age)));
        // Delivery goes through queued work. Without this the checks after report() would read the
        // state from before the fix.
        env.runUntilIdle();
    }
    std::shared_ptr<const Location> attributesFix()
    {
        // A non-null answer means the delegate handed the fix on to the hyper-local service,
        // beyond storing it for itself.
        return NRVHyperLocalService::sharedInstance()->lastKnownLocation();
    }
    bool searching() { return NRVLocationManager::sharedInstance()->gpsSearching(); }

    TestEnvironment env;
    std::shared_ptr<NRVIPhoneStandardAppDelegate> delegate = std::make_shared<NRVIPhoneStandardAppDelegate>();
};

// Walks one fix per row through the delegate's thresholds. A 5 km fix is stored but not passed on,
// a 50 m one is passed on and counts as found while updates continue, and 8 m ends the updates if
// it is fresh: at 2 s old they stop, at 600 s they go on.
TEST(NRVIPhoneStandardAppDelegateGPS, FixesDecideWhoHearsOfThemAndWhenTheSearchStops)
{
    // The four flags are the expected outcome: kept by the delegate, passed to the hyper-local
    // service, counted as found, and whether updates and their timer go on.
    struct Case {
        const char* what;
        double accuracy;
        double age;
        bool stored;
        bool toAttributes;
        bool found;
        bool keepsUpdating;
    };
    for (const auto& c : {
             Case { "negative accuracy", -1, 0, false, false, false, true },
             Case { "5 km", 5000, 0, true, false, false, true },
             Case { "50 m, 10 s old", 50, 10, true, true, true, true },
             Case { "8 m, 10 min old", 8, 600, true, true, true, true },
             Case { "8 m, 2 s old", 8, 2, true, true, true, false },
         }) {
        SCOPED_TRACE(c.what);
        // A new fixture for each row, so a fix stored by one row cannot satisfy the next.
        GPSFixture f;
        f.delegate->startLocationServices();
        // An ASSERT, because the next line dereferences the manager.
        ASSERT_TRUE(f.delegate->gpsManager());
        EXPECT_EQ(f.delegate->gpsManager()->desiredAccuracy(), platform::kLocationAccuracyNearestTenMeters);
        EXPECT_TRUE(f.searching());
        f.report(c.accuracy, c.age);
        // A latitude of 0 stands for no stored fix, which works because report() uses 33.749.
        EXPECT_EQ(f.delegate->gpsLocation().latitude != 0, c.stored);
        EXPECT_EQ(f.attributesFix() != nullptr, c.toAttributes);
        EXPECT_EQ(f.delegate->locationFound(), c.found);
        EXPECT_EQ(f.delegate->locationUpdating(), c.keepsUpdating);
        // The time-out timer lives exactly as long as the updates do in these rows.
        EXPECT_EQ(f.delegate->hasGPSTimer(), c.keepsUpdating);
        // The searching flag drops as soon as a usable fix is found, so in the 50 m row it is
        // already false while the manager still updates.
        EXPECT_EQ(f.searching(), !c.found);
        EXPECT_EQ(f.env.log().contains("Location is not valid"), c.accuracy < 0);
    }
}

// Covers the time-out from both sides: still updating after 44 s, stopped after 46 s, so the limit
// lies between the two.
TEST(NRVIPhoneStandardAppDelegateGPS, TimesOutKeepsTheManagerAndRestartsOnACoarseFix)
{
    GPSFixture f;
    f.delegate->startLocationServices();
    // Kept so that the later comparison can tell the same manager from a newly made one.
    auto manager = f.delegate->gpsManager();
    f.env.fastForwardBy(44);
    EXPECT_TRUE(f.delegate->locationUpdating());
    f.env.fastForwardBy(2);
    EXPECT_TRUE(f.env.log().contains("Timeout finding a GPS location"));
    EXPECT_FALSE(f.delegate->locationUpdating());
    EXPECT_FALSE(manager->isUpdatingLocation());
    EXPECT_FALSE(f.searching());

    // The manager stays, so starting again does nothing until the services stop.
    f.delegate->startLocationServices();
    EXPECT_EQ(f.delegate->gpsManager(), manager);
    EXPECT_FALSE(f.delegate->locationUpdating());

    // A coarse fix that still arrives starts the search again, with a new time-out.
    f.delegate->locationManagerDidUpdateToLocationFromLocation(
        *manager, Location({ 1, 2 }, 5000, platform::Date(f.env.now())), std::nullopt);
    EXPECT_TRUE(f.delegate->locationUpdating());
    EXPECT_TRUE(f.delegate->hasGPSTimer());
}

// Checks what may start or stop the search besides fixes: the app's own setting, a change of
// authorization, and errors from the location manager.
TEST(NRVIPhoneStandardAppDelegateGPS, FollowsTheSwitchAuthorizationAndErrors)
{
    GPSFixture f;
    NRVSettingsService::sharedInstance()->setAppLocationServiceEnabled(false);
    f.delegate->startLocationServices();
    EXPECT_FALSE(f.delegate->gpsManager());
    EXPECT_EQ(f.delegate->gpsLocation().latitude, 0);
    NRVSettingsService::sharedInstance()->setAppLocationServiceEnabled(true);

    auto& self = *f.delegate;
    // A manager the delegate did not create. The callbacks are expected to act on the delegate's
    // own search, whichever manager is passed in.
    auto otherManager = platform::LocationManager::create();
    auto& any = *otherManager;
    // An undecided authorization must not start the search. Authorized, two lines on, does.
    self.locationManagerDidChangeAuthorizationStatus(any, LocationAuthorizationStatus::NotDetermined);
    EXPECT_FALSE(self.gpsManager());
    self.locationManagerDidChangeAuthorizationStatus(any, LocationAuthorizationStatus::Authorized);
    ASSERT_TRUE(self.gpsManager());
    for (auto status : { LocationAuthorizationStatus::Denied, LocationAuthorizationStatus::Restricted }) {
        // Gives each refusal something to stop. On the first pass the manager from the Authorized
        // callback is still there. On the second, Denied has removed it and this call makes a new
        // one.
        self.startLocationServices();
        self.locationManagerDidChangeAuthorizationStatus(any, status);
        EXPECT_FALSE(self.gpsManager());
        EXPECT_FALSE(self.hasGPSTimer());
    }

    self.startLocationServices();
    // An unknown location counts as temporary, so the manager stays and the log says it is
    // waiting. The Denied error below ends the search and drops the manager.
    self.locationManagerDidFailWithError(any, { platform::LocationError::LocationUnknown, "unknown" });
    EXPECT_TRUE(f.env.log().contains("Waiting for a GPS Fix..."));
    EXPECT_TRUE(self.gpsManager());
    self.locationManagerDidFailWithError(any, { platform::LocationError::Denied, "denied" });
    EXPECT_TRUE(f.env.log().contains("GPS Error: "));
    EXPECT_FALSE(self.gpsManager());
    EXPECT_FALSE(self.locationUpdating());
}

} // namespace

namespace {

// Follows the screens from consent to the root and then the GPS through background, foreground and
// termination. The search is expected to run already while the splash shows.
TEST(NRVIPhoneStandardAppDelegate, SplashUntilTheServicesAreReadyThenTheRootAndGPSAcrossTheBackground)
{
    GPSFixture f;
    platform::Screen::setBoundsForTesting({ 320, 568 });
    auto& app = *platform::Application::sharedApplication();
    app.setDelegate(f.delegate);
    f.delegate->setWindow(platform::Window::createWithScreenBounds());
    f.delegate->setShowTutorial(true);
    // The upgrade flag is set before consent completes, and the splash is then expected to report
    // an updated privacy policy.
    f.delegate->setApplicationUpgraded(true);
    f.delegate->legalConsentComplete();
    f.delegate->window()->makeKeyAndVisible();
    auto splash = std::dynamic_pointer_cast<SplashScreenViewController>(f.delegate->window()->rootViewController());
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->privacyPolicyUpdated());
    EXPECT_TRUE(f.delegate->gpsManager());

    // Eleven virtual seconds are enough for the splash to give way to the root.
    f.env.fastForwardBy(11);
    auto root = f.delegate->rootViewController();
    ASSERT_TRUE(root);
    EXPECT_EQ(f.delegate->window()->rootViewController(), root);
    EXPECT_EQ(f.delegate->masterViewController(), root);
    EXPECT_FALSE(root->showTutorial()) << "shown at the root's first appearance";
    EXPECT_FALSE(root->ftlView->isHidden());

    // Entering the background drops the manager instead of pausing it, so the foreground has to
    // create one again.
    f.delegate->applicationDidEnterBackground(app);
    EXPECT_FALSE(f.delegate->gpsManager());
    f.delegate->applicationWillEnterForeground(app);
    EXPECT_TRUE(f.delegate->gpsManager());
    f.delegate->applicationWillTerminate(app);
    EXPECT_FALSE(f.delegate->gpsManager());

    // The root registered itself with the shared cache when its view loaded. It is taken off, and
    // the delegate cleared, before the fixture goes away.
    root->deregisterForLocationUpdates();
    app.setDelegate(nullptr);
}

} // namespace

namespace {

// The base delegate's rule: without a last version, an upgrade only when an older release left its
// place list; otherwise when the versions differ. Its folders are the sandbox's.
TEST(NRVAppDelegate, UpgradeRuleAndFolders)
{
    struct Case {
        std::optional<std::string> last;
        bool oldList;
        bool upgraded;
    };
    for (auto c : { Case { std::nullopt, false, false }, Case { std::nullopt, true, true }, Case { "5.1", true, true },
             Case { "5.2", false, false } }) {
        // A new environment per case keeps an old place list written by one case out of the next.
        // The last case relies on finding none.
        platform::TestEnvironment env;
        if (c.oldList)
            platform::UserDefaults::standardUserDefaults()->setObjectForKey(
                platform::Value(platform::Value::Array { platform::Value("USGA0028") }), NRVAppDelegate::kOldLocationListKey);
        auto delegate = std::make_shared<NRVAppDelegate>();
        delegate->setLastVersion(c.last);
        delegate->setCurrentVersion("5.2");
        EXPECT_EQ(delegate->oldLocationsExist(), c.oldList) << c.last.value_or("(none)");
        EXPECT_EQ(delegate->applicationUpgraded(), c.upgraded) << c.last.value_or("(none)");
        EXPECT_EQ(delegate->applicationDocumentsDirectory(), env.sandbox() / "Documents");
        EXPECT_EQ(delegate->applicationCachesDirectory(), env.sandbox() / "Library" / "Caches");
        EXPECT_EQ(delegate->applicationLibraryDirectory(), env.sandbox() / "Library");
    }
}

// Runs a whole launch per row and checks the beacons in order, the launch type given to the ads (1
// first run, 2 upgrade, 0 ordinary) and the tutorial flag. Moving from 5.2 to 4.2.1 counts as an
// upgrade because the versions differ, whichever is higher.
TEST(NRVIPhoneStandardAppDelegate, LaunchCountsTheRunAndWritesTheVersionAtResign)
{
    struct Case {
        const char* what;
        std::optional<std::string> lastVersion;
        bool fromPush;
        int32_t launchType;
        Strings beacons;
        bool tutorial;
    };
    for (const auto& c : {
             Case { "first run", std::nullopt, false, 1, { "launch:first-time" }, true },
             Case { "upgrade from 5.2", "5.2", false, 2, { "launch:after-upgrade" }, true },
             Case { "ordinary from a push", "4.2.1", true, 0,
                 { "launch-from-push-notification", "launch:push-notification" }, false },
             Case { "ordinary", "4.2.1", false, 0, { "launch:clean" }, false },
         }) {
        SCOPED_TRACE(c.what);
        GPSFixture f;
        // The beacon service is created and its queued work run before the recorder starts, so
        // beacons from that step cannot mix with the launch's own.
        NRVBeaconService::sharedInstance();
        f.env.runUntilIdle();
        NRVBeaconRecorder beacons;
        auto defaults = platform::UserDefaults::standardUserDefaults();
        // A run of that version leaves the core library's record of it too.
        if (c.lastVersion) {
            defaults->setObjectForKey(
                platform::Value(*c.lastVersion), NRVIPhoneStandardAppDelegate::kLastVersionRanKey);
            KZServiceDefaults::setObjectForKey(
                platform::Value(*c.lastVersion), KZApplicationVersionService::kKZApplicationVersionServiceLastVersionRan);
        }
        platform::Value options = platform::Value::Dictionary {};
        // The key's presence is enough to mark a launch from a push. Its payload may be empty.
        if (c.fromPush)
            options.set(platform::Value(platform::UIApplicationLaunchOptionsRemoteNotificationKey),
                platform::Value::Dictionary {});
        auto& app = *platform::Application::sharedApplication();
        app.setDelegate(f.delegate);
        EXPECT_TRUE(f.delegate->applicationDidFinishLaunchingWithOptions(app, options));
        EXPECT_EQ(beacons.names(), c.beacons);
        EXPECT_EQ(NRVAdManager::sharedNRVAdManager()->launchType(), c.launchType);
        EXPECT_EQ(f.delegate->showTutorial(), c.tutorial);
        EXPECT_TRUE(std::dynamic_pointer_cast<SplashScreenViewController>(f.delegate->window()->rootViewController()));
        // The photo feature reaches the delegate's store from now on.
        EXPECT_EQ(LumoStore::applicationContext(), f.delegate->managedObjectContext());
        // With no valid current place the default one is current and a favourite.
        EXPECT_TRUE(NRVLocationManager::sharedInstance()->hasValidCurrentLocation());

        f.delegate->applicationWillResignActive(app);
        // All rows end at 4.2.1, since the ordinary ones start with it. The log check that follows
        // is what shows whether this launch wrote it.
        EXPECT_EQ(defaults->stringForKey(NRVIPhoneStandardAppDelegate::kLastVersionRanKey),
            c.lastVersion && !c.tutorial ? c.lastVersion : std::optional<std::string>("4.2.1"));
        EXPECT_EQ(f.env.log().contains("updating last version ran to 4.2.1"), c.tutorial);
        // Lets the splash finish, so that a root which has come up can be deregistered before the
        // environment ends.
        f.env.fastForwardBy(11);
        if (auto root = f.delegate->rootViewController())
            root->deregisterForLocationUpdates();
        app.setDelegate(nullptr);
    }
}

TEST(NRVIPhoneStandardAppDelegate, ObjectGraphStoreIsMadeOnceAndADamagedFileStillGivesAContext)
{
    for (bool damaged : { false, true }) {
        SCOPED_TRACE(damaged ? "damaged store file" : "no store file yet");
        TestEnvironment env;
        auto path = NRVIPhoneStandardAppDelegate::storePath();
        // The folder has to exist before the damaged file can be written into it.
        std::filesystem::create_directories(path.parent_path());
        if (damaged)
            std::ofstream(path) << "this is not a database, only some text that fills the header";
        auto delegate = std::make_shared<NRVIPhoneStandardAppDelegate>();
        // Two threads asking at once get the one context.
        std::shared_ptr<platform::ManagedObjectContext> first, second;
        std::thread other([&] { first = delegate->managedObjectContext(); });
        second = delegate->managedObjectContext();
        // The other thread writes `first` through a reference, so it must have ended before the
        // value is read.
        other.join();
        ASSERT_TRUE(first);
        EXPECT_EQ(first, second);
        // With a damaged file the context still exists, but its coordinator has no store and the
        // log records the failure.
        EXPECT_EQ(first->persistentStoreCoordinator()->hasStore(), !damaged);
        EXPECT_EQ(env.log().contains("could not add persistent store"), damaged);
    }
}

} // namespace
