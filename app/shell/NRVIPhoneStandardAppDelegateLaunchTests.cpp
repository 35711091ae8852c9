/*
 * Launches the delegate against a simulated platform and checks what can be observed from outside:
 * recorded calls, beacons, alerts, the badge, the log and push requests. A harness prepares the
 * shared services first; a test then stores a previous version or launch options, launches, and
 * advances the virtual clock to complete the splash screen. That order matters, because the launch
 * reads the stored state, and the root screen, the push tutorial and the bar styling come only
 * with the splash screen's completion. Tests with a table of launches build a new harness for each
 * row.
 */
#include "app/ads/NRVAdManager.h"
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocationIdentity.h"
#include "app/data/NRVLocationManager.h"
#include "app/maps/NRVMapCache.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/NRVIPhoneStandardAppDelegate.h"
#include "app/shell/NRVMasterViewController.h"
#include "app/shell/SplashScreenViewController.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/version/KZApplicationVersionService.h"
#include "platform/base/CallRecorder.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/intl/Device.h"
#include "platform/intl/Screen.h"
#include "platform/location/LocationServices.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/AudienceMeasurement.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CrashReportKit.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

using Strings = std::vector<std::string>;
using platform::Value;

// Looked for in two places: the audience kit must hold it and the log must not contain it.
constexpr const char* kSampleSecret = "sample-audience-publisher-secret";

// The application on the sample bundle, launched through its delegate under the virtual clock.
struct LaunchHarness {
    LaunchHarness()
    {
        platform::Screen::setBoundsForTesting({ 320, 568 });
        // Location is allowed system-wide, by authorization and in the application's own settings,
        // so that a launch gets as far as starting the GPS.
        platform::LocationServices::setLocationServicesEnabled(true);
        platform::LocationServices::setAuthorizationStatus(platform::LocationAuthorizationStatus::Authorized);
        NRVSettingsService::sharedInstance()->setAppLocationServiceEnabled(true);
        // The beacon service is created and its queued work run off here, before a test installs a
        // recorder, so that this work does not show up among the launch's calls.
        NRVBeaconService::sharedInstance();
        env.runUntilIdle();
        app.setDelegate(delegate);
    }
    // Runs before the members are destroyed. The application object is shared, so the delegate has
    // to be detached from it, and the GPS search and the root's location registration are ended
    // first. A test that never completes the splash screen has no root, hence the check.
    ~LaunchHarness()
    {
        delegate->stopLocationServices();
        if (auto root = delegate->rootViewController())
            root->deregisterForLocationUpdates();
        app.setDelegate(nullptr);
    }

    // Without an alert the payload still has its "aps" dictionary, just no text in it; a payload
    // lacking "aps" altogether is an empty dictionary instead.
    static Value pushPayload(std::optional<std::string> alert)
    {
        Value aps = Value::makeDictionary();
        if (alert)
            aps.set("alert", *alert);
        Value payload = Value::makeDictionary();
        payload.set("aps", aps);
        return payload;
    }
    // Has to be called before launch(), which compares the stored version with the running one.
    // Passing no value writes nothing, which is the state of a first run.
    void setLastVersion(const std::optional<std::string>& version)
    {
        // A run of that version leaves the core library's record of it too.
        if (version) {
            defaults()->setObjectForKey(Value(*version), NRVIPhoneStandardAppDelegate::kLastVersionRanKey);
            KZServiceDefaults::setObjectForKey(
                Value(*version), KZApplicationVersionService::kKZApplicationVersionServiceLastVersionRan);
        }
    }
    void launch(Value options = Value::makeDictionary())
    {
        // A failed assertion leaves only this helper, not the test that called it, so the test's
        // later checks still run.
        ASSERT_TRUE(delegate->applicationDidFinishLaunchingWithOptions(app, options));
    }
    // The splash screen waits for the services to be ready.
    void completeSplash() { env.fastForwardBy(11); }
    std::shared_ptr<platform::UserDefaults> defaults() { return platform::UserDefaults::standardUserDefaults(); }
    // Needs a launched window. The cast gives null once the root screen has replaced the splash
    // screen, so tests ask for it before completeSplash().
    std::shared_ptr<SplashScreenViewController> splash()
    {
        return std::dynamic_pointer_cast<SplashScreenViewController>(delegate->window()->rootViewController());
    }
    static std::vector<std::string> alertMessages()
    {
        Strings messages;
        for (auto& alert : platform::AlertView::visibleAlerts())
            messages.push_back(alert->message());
        return messages;
    }

    // Declared first, so the environment exists before the application and the delegate are
    // obtained and is destroyed after the delegate is released.
    platform::TestEnvironment env;
    platform::Application& app = *platform::Application::sharedApplication();
    std::shared_ptr<NRVIPhoneStandardAppDelegate> delegate = std::make_shared<NRVIPhoneStandardAppDelegate>();
};

// For tests that need a single launch. The table tests use plain TEST and make a LaunchHarness per
// row, since a fixture would give them one launch for the whole table.
class LaunchTest : public testing::Test, protected LaunchHarness { };

TEST_F(LaunchTest, StepsRunInTheirOrderWithTwoTasksOnTheGlobalQueue)
{
    app.setDeviceToken(std::vector<uint8_t> { 0x01, 0xab });
    // Created after the harness is set up, so the list starts with the launch itself. No last
    // version is stored, which makes this a first run with launch type 1.
    platform::CallRecorder calls;
    Value options = Value::makeDictionary();
    options.set(platform::UIApplicationLaunchOptionsRemoteNotificationKey, pushPayload("Rain ahead"));
    launch(options);
    EXPECT_EQ(calls.calls(),
        (Strings {
            "crash reports: update manager 00000000000000000000000000000000",
            "crash reports: crash manager 00000000000000000000000000000000",
            "crash reports: delegate",
            "device: orientation notifications on",
            "beacon launch-from-push-notification",
            "beacon launch:first-time",
            "location: start updating",
            "window: root SplashScreenViewController",
            "window: key and visible",
            "rating prompt: foreground",
        }));
    EXPECT_EQ(NRVAdManager::sharedNRVAdManager()->launchType(), 1);
    EXPECT_TRUE(platform::Device::isGeneratingDeviceOrientationNotifications());
    EXPECT_FALSE(platform::AudienceMeasurement::isStarted()) << "handed to the global queue";

    // Emptied so that the next list holds only what happens after the launch call returned.
    calls.clear();
    completeSplash();
    auto after = calls.calls();
    // The global queue's two tasks ran at the first turn after the launch.
    ASSERT_GE(after.size(), 4u);
    // Only the presence of this call is checked, not its position among the other calls that
    // follow the launch.
    EXPECT_NE(std::find(after.begin(), after.end(), "audience measurement: start 0000000"), after.end());
    EXPECT_TRUE(platform::AudienceMeasurement::holdsPublisherSecret(kSampleSecret));
    EXPECT_FALSE(env.log().contains(kSampleSecret));
    // Then the splash screen's completion, among the root's own beacons.
    Strings completion;
    // Dropping the beacon and audience calls leaves three whose order is compared exactly: the
    // tutorial alert and the push registration come before the window changes its root.
    std::copy_if(after.begin(), after.end(), std::back_inserter(completion),
        [](const std::string& call) { return !call.starts_with("beacon ") && !call.starts_with("audience "); });
    EXPECT_EQ(
        completion, (Strings { "alert: Push Alerts", "push: register 6", "window: root NRVMasterViewController" }));

    // The token the push service answers with is registered for both push places.
    auto manager = NRVLocationManager::sharedInstance();
    // The two places get different keys so that each request can be traced to its place: USGA0028
    // for severe alerts, USNY0996 for pollen.
    auto pollen = std::make_shared<NRVLocationIdentity>();
    pollen->setType(NRVLocationIdentity::kTypeLocationId);
    pollen->setKey(std::string("USNY0996"));
    manager->setPollenPushLocation(pollen);
    // A copy takes over the type, and changing its key leaves the pollen place as it was.
    auto severe = std::make_shared<NRVLocationIdentity>(*pollen);
    severe->setKey(std::string("USGA0028"));
    manager->setPushLocation(severe);
    // Launch and splash completion may have sent requests already, so the registration is measured
    // as an increase of two and read from the end of the list.
    size_t before = env.transport()->requests().size();
    delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(app, { 0x01, 0xab });
    auto all = env.transport()->requests();
    // Stops the test on a wrong count, because the slice below needs at least two requests. The
    // severe-alert registration is expected first, the pollen one second.
    ASSERT_EQ(all.size(), before + 2);
    std::vector requests(all.end() - 2, all.end());
    EXPECT_NE(requests[0].url().find("locations=!USGA0028:1:US"), std::string::npos);
    EXPECT_NE(requests[0].url().find("&platform=IPHONEENT"), std::string::npos);
    EXPECT_NE(requests[1].url().find("locations=!USNY0996:1:US"), std::string::npos);
    EXPECT_NE(requests[1].url().find("&platform=IPHONEENT-POLLEN"), std::string::npos);

    // The map cache was made on the global queue, and the kits name this install.
    EXPECT_TRUE(NRVMapCache::sharedInstance());
    EXPECT_EQ(platform::CrashReportKit::updateManagerDelegate(), delegate);
    EXPECT_EQ(platform::CrashReportKit::reportDeviceIdentifier(), NRVSettingsService::sharedInstance()->guid());
}

// The sample bundle runs as 4.2.1, as the "same version" row shows. Difference alone makes an
// upgrade, so 5.2 counts as one although it is the higher number. The privacy notice follows each
// upgrade row, while the tutorial depends on the old version: 4.9 and 5.0.1 get it, 5.2 does not.
TEST(NRVIPhoneStandardAppDelegateLaunch, UpgradesDecideTheLaunchTypeTheNoticesAndThePushTutorialOnce)
{
    struct Case {
        const char* what;
        std::optional<std::string> lastVersion;
        int32_t launchType;
        const char* beacon;
        bool privacyNotice;
        bool pushTutorial;
    };
    for (const auto& c : {
             Case { "first run", std::nullopt, 1, "launch:first-time", false, true },
             Case { "from 5.2", "5.2", 2, "launch:after-upgrade", true, false },
             Case { "from 5.0.1", "5.0.1", 2, "launch:after-upgrade", true, true },
             Case { "from 4.9", "4.9", 2, "launch:after-upgrade", true, true },
             Case { "same version", "4.2.1", 0, "launch:clean", false, false },
         }) {
        SCOPED_TRACE(c.what);
        LaunchHarness h;
        h.setLastVersion(c.lastVersion);
        // Installed after the harness and read before the splash screen completes, because the
        // root screen sends beacons of its own that would break the exact comparison.
        NRVBeaconRecorder beacons;
        h.launch();
        EXPECT_EQ(beacons.names(), Strings { c.beacon });
        EXPECT_EQ(NRVAdManager::sharedNRVAdManager()->launchType(), c.launchType);
        auto splash = h.splash();
        ASSERT_TRUE(splash);
        // The label belongs to the splash screen, so it is read before completion puts the root
        // screen in the window.
        EXPECT_EQ(splash->privacyPolicyLabel->isHidden(), !c.privacyNotice);

        h.completeSplash();
        ASSERT_TRUE(h.delegate->rootViewController());
        EXPECT_EQ(LaunchHarness::alertMessages().size(), c.pushTutorial ? 1u : 0u);
        // The stored flag is expected only in the rows that showed the tutorial; a skipped offer
        // leaves it unset.
        EXPECT_EQ(h.defaults()->boolForKey(NRVIPhoneStandardAppDelegate::kPushTutorialScreen), c.pushTutorial);
        // Dismisses what is showing, so that an empty list further down can only mean that no new
        // alert was raised. In rows that never had the tutorial, the second call must stay silent
        // too.
        for (auto& alert : platform::AlertView::visibleAlerts())
            alert->answerWithButtonIndex(0);
        // Once answered, the tutorial is not offered again.
        h.delegate->showPushTutorialAlert();
        EXPECT_TRUE(LaunchHarness::alertMessages().empty());
    }
}

TEST_F(LaunchTest, PushTutorialAsksToUseTheHomePlaceWhenThereIsOne)
{
    auto home = std::make_shared<NRVLocationIdentity>();
    home->setType(NRVLocationIdentity::kTypeLocationId);
    home->setKey(std::string("USNY0996"));
    // The home place is set before the launch because the tutorial appears during splash
    // completion and its yes button relies on it.
    NRVLocationManager::sharedInstance()->setHomeLocation(home);
    launch();
    completeSplash();
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Push Alerts");
    EXPECT_EQ(alerts[0]->buttonTitles(), (Strings { "No", "Yes" }));
    // Index 1 is "Yes" in the titles checked above; answering it must make USNY0996 the
    // severe-alert place.
    alerts[0]->answerWithButtonIndex(1);
    auto push = NRVLocationManager::sharedInstance()->pushLocation();
    ASSERT_TRUE(push);
    EXPECT_EQ(push->key(), "USNY0996");
}

// Each row starts with a badge of 3. A pollen address or push takes it to 0 and cancels the local
// notifications once; the others leave 3 and cancel nothing. The row in capitals shows that the
// word is matched regardless of case.
TEST(NRVIPhoneStandardAppDelegateLaunch, PollenClearsTheBadgeAtSplashCompletionOrWhenAPushNamesIt)
{
    struct Case {
        const char* what;
        const char* option;
        Value value;
        bool clears;
    };
    for (const auto& c :
        {
            Case { "pollen address", platform::UIApplicationLaunchOptionsURLKey, Value("nrv://inseason/pollen"), true },
            Case { "other address", platform::UIApplicationLaunchOptionsURLKey, Value("nrv://maps"), false },
            Case { "push in capitals", platform::UIApplicationLaunchOptionsRemoteNotificationKey,
                LaunchHarness::pushPayload("HIGH POLLEN today"), true },
            Case { "push without the word", platform::UIApplicationLaunchOptionsRemoteNotificationKey,
                LaunchHarness::pushPayload("Rain ahead"), false },
            Case { "push without an alert", platform::UIApplicationLaunchOptionsRemoteNotificationKey,
                LaunchHarness::pushPayload(std::nullopt), false },
        }) {
        SCOPED_TRACE(c.what);
        LaunchHarness h;
        h.app.setApplicationIconBadgeNumber(3);
        // The counter belongs to the shared application and need not start at zero, so the test
        // compares the difference.
        int cancelled = h.app.localNotificationCancelCount();
        Value options = Value::makeDictionary();
        options.set(c.option, c.value);
        h.launch(options);
        // Launch options are only remembered at launch; acting on them waits for the root screen.
        EXPECT_EQ(h.app.applicationIconBadgeNumber(), 3) << "not before the splash screen completes";
        h.completeSplash();
        ASSERT_TRUE(h.delegate->rootViewController());
        EXPECT_EQ(h.app.applicationIconBadgeNumber(), c.clears ? 0 : 3);
        EXPECT_EQ(h.app.localNotificationCancelCount() - cancelled, c.clears ? 1 : 0);
    }
}

TEST_F(LaunchTest, WhileRunningThePollenAddressIsOnlyAcceptedAndPollenPushesClear)
{
    launch();
    completeSplash();
    app.setApplicationIconBadgeNumber(4);
    // The same address that clears the badge at launch is merely answered with true here: the
    // badge stays at 4. An address that is not recognized is answered with false.
    EXPECT_TRUE(delegate->applicationOpenURLSourceApplicationAnnotation(app, "nrv://inseason/pollen", "", {}));
    EXPECT_FALSE(delegate->applicationOpenURLSourceApplicationAnnotation(app, "nrv://inseason/flu", "", {}));
    EXPECT_EQ(app.applicationIconBadgeNumber(), 4);

    struct Case {
        Value payload;
        int badge;
    };
    // The badge is not set again between rows, so the clearing push has to come last: 4, 4, then
    // 0.
    for (const auto& c : { Case { pushPayload("Rain ahead"), 4 }, Case { Value::makeDictionary(), 4 },
             Case { pushPayload("Pollen count is high"), 0 } }) {
        delegate->applicationDidReceiveRemoteNotification(app, c.payload);
        EXPECT_EQ(app.applicationIconBadgeNumber(), c.badge);
    }
    // A missing alert becomes this placeholder text, which does not contain the pollen word, so
    // such a push matches nothing.
    EXPECT_EQ(NRVIPhoneStandardAppDelegate::alertTextOfPush(Value::makeDictionary()), "(null)");
}

TEST_F(LaunchTest, LifeCycleStopsAndRestartsWhatTheLaunchStarted)
{
    // The stored version equals the running one, which makes this an ordinary run without upgrade
    // steps or a tutorial alert.
    setLastVersion("4.2.1");
    launch();
    completeSplash();
    // Any value other than 1 would do: the return to the foreground must set the count to 1, not
    // add to it.
    NRVAdManager::sharedNRVAdManager()->setVwCount(7);
    ASSERT_TRUE(delegate->gpsManager());

    // Both recorders start after the launch, so they hold only the life-cycle calls.
    NRVBeaconRecorder beacons;
    platform::CallRecorder calls;
    delegate->applicationDidEnterBackground(app);
    // Going to the background releases the manager rather than pausing it, so the foreground call
    // has to create a new one.
    EXPECT_FALSE(delegate->gpsManager());
    // "kTermsViewShouldHide" was never written: consent given at launch restarts the GPS all the same.
    delegate->applicationWillEnterForeground(app);
    EXPECT_TRUE(delegate->gpsManager());
    EXPECT_EQ(NRVAdManager::sharedNRVAdManager()->vwCount(), 1);
    // Set after the return to the foreground, so that becoming active is shown to be what clears
    // it.
    app.setApplicationIconBadgeNumber(2);
    delegate->applicationDidBecomeActive(app);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
    EXPECT_EQ(beacons.names(), (Strings { "launch:return-from-background", "launch:report-current-settings" }));
    // The two beacons appear again here, now placed among the other calls: the rating prompt comes
    // before the GPS restart, and the settings report follows only when the application becomes
    // active.
    EXPECT_EQ(calls.calls(),
        (Strings { "beacon launch:return-from-background", "rating prompt: foreground", "location: start updating",
            "beacon launch:report-current-settings" }));

    delegate->applicationWillResignActive(app);
    EXPECT_FALSE(env.log().contains("updating last version ran")) << "an ordinary run";
    delegate->applicationWillTerminate(app);
    // The harness stops location services once more on destruction; with the manager already gone
    // that call has nothing left to release.
    EXPECT_FALSE(delegate->gpsManager());
}

TEST_F(LaunchTest, BeaconTextsGoToTheLogAndToAPlainAlert)
{
    // Neither call needs a launch, so this test makes none. The markup must reach the log
    // unchanged.
    delegate->logMessage("beacon says <b>hi</b>");
    EXPECT_TRUE(env.log().contains("beacon says <b>hi</b>"));
    delegate->showAlertWithMessage("fired");
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Beacon Fired");
    EXPECT_EQ(alerts[0]->message(), "fired");
    EXPECT_EQ(alerts[0]->buttonTitles(), Strings { "Ok" });
    alerts[0]->answerWithButtonIndex(0);
    auto push = NRVLocationManager::sharedInstance()->pushLocation();
    // Passes with no place at all as well as with a place that has no key.
    EXPECT_FALSE(push && push->key()) << "only the tutorial's yes sets a place";
}

TEST_F(LaunchTest, SplashCompletionStylesTheBarsAndControls)
{
    // Every picture by its name; the artwork itself is drawn at build time for the program.
    platform::Image::setNamedImageProvider([](const std::string& name) {
        // An empty image that carries only its name is enough, because the checks below compare
        // names and never pixels. The provider is set before the launch, as the styling asks for
        // its images during splash completion.
        auto image = std::make_shared<platform::Image>();
        image->setName(name);
        return image;
    });
    launch();
    completeSplash();
    using platform::BarMetrics;
    auto& segments = platform::SegmentedControl::appearance();
    // A missing image reads as "(none)", so a control left unstyled fails with a readable
    // difference instead of a null dereference.
    auto nameOf = [](const std::shared_ptr<platform::Image>& image) { return image ? image->name() : "(none)"; };
    EXPECT_EQ(nameOf(segments.backgroundImageForStateBarMetrics(platform::ControlStateNormal, BarMetrics::Default)),
        "subnav-unselected");
    EXPECT_EQ(nameOf(segments.backgroundImageForStateBarMetrics(platform::ControlStateSelected, BarMetrics::Default)),
        "subnav-selected");
    // The divider depends on both neighbours: this one lies between an unselected segment on the
    // left and a selected one on the right.
    EXPECT_EQ(nameOf(segments.dividerImageForLeftSegmentStateRightSegmentStateBarMetrics(
                  platform::ControlStateNormal, platform::ControlStateSelected, BarMetrics::Default)),
        "divider-right-selected");
    // Both states share the same title style, so selection shows in the background picture and the
    // dividers only.
    for (auto state : { platform::ControlStateNormal, platform::ControlStateSelected }) {
        auto attributes = segments.titleTextAttributesForState(state);
        // Ends the test when a state has no attributes, since the checks below dereference them.
        ASSERT_TRUE(attributes);
        EXPECT_EQ(attributes->font, platform::Font::fontWithNameSize("HelveticaNeue", 13));
        EXPECT_EQ(attributes->textColor, platform::Color::whiteColor());
        EXPECT_EQ(attributes->textShadowColor, platform::Color::colorWithWhiteAlpha(0, 0.4));
        EXPECT_EQ(attributes->textShadowOffset, (platform::Size { 0, 1 }));
    }
    EXPECT_TRUE(env.log().contains("normal attributes: "));
    EXPECT_EQ(
        nameOf(platform::NavigationBar::appearance().backgroundImageForBarMetrics(BarMetrics::Default)), "nav-topbar");
    // The bottom toolbar uses the navigation bar's picture.
    EXPECT_EQ(nameOf(platform::Toolbar::appearance().backgroundImageForToolbarPositionBarMetrics(
                  platform::ToolbarPosition::Bottom, BarMetrics::Default)),
        "nav-topbar");
    auto& items = platform::BarButtonItem::appearance();
    EXPECT_EQ(
        nameOf(items.backButtonBackgroundImageForStateBarMetrics(platform::ControlStateNormal, BarMetrics::Default)),
        "nav-topbar-button-back");
    // The size serves as an offset: the back title moves 3 points horizontally and none
    // vertically.
    EXPECT_EQ(items.backButtonTitlePositionAdjustmentForBarMetrics(BarMetrics::Default), (platform::Size { 3, 0 }));
}

} // namespace
