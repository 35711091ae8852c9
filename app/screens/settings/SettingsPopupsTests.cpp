/*
 * Launches the application delegate in a test environment, then works it through the static entry
 * points of SettingsPopups and LocationServicesStarter, taking the presence of a gpsManager as the
 * sign that tracking runs.
 */
#include "app/screens/search/LocationServicesStarter.h"
#include "app/screens/settings/SettingsPopups.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/NRVIPhoneStandardAppDelegate.h"
#include "app/shell/NRVMasterViewController.h"
#include "platform/location/LocationManager.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

// The launched application delegate is what the settings switch and the place search reach:
// the switch stops and starts GPS tracking at once, and the search starts it.
TEST(SettingsPopups, TheLaunchedDelegateAnswersTheLocationSwitchAndThePlaceSearch)
{
    platform::TestEnvironment env;
    // The system switch, the authorization and the app's own setting are all on before launch, so
    // a missing gpsManager later can come from the switch under test.
    platform::LocationServices::setLocationServicesEnabled(true);
    platform::LocationServices::setAuthorizationStatus(platform::LocationAuthorizationStatus::Authorized);
    NRVSettingsService::sharedInstance()->setAppLocationServiceEnabled(true);
    auto delegate = std::make_shared<NRVIPhoneStandardAppDelegate>();
    auto& app = *platform::Application::sharedApplication();
    app.setDelegate(delegate);
    ASSERT_TRUE(delegate->applicationDidFinishLaunchingWithOptions(app, platform::Value::Dictionary {}));
    env.runUntilIdle();
    delegate->startLocationServices();
    ASSERT_TRUE(delegate->gpsManager());

    SettingsPopups::switchLocationServices(false);
    EXPECT_FALSE(delegate->gpsManager());
    SettingsPopups::switchLocationServices(true);
    EXPECT_TRUE(delegate->gpsManager());
    // Tracking is switched off again first; otherwise the last expectation would hold even if the
    // search started nothing.
    SettingsPopups::switchLocationServices(false);
    LocationServicesStarter::startLocationServices();
    EXPECT_TRUE(delegate->gpsManager());

    delegate->stopLocationServices();
    env.fastForwardBy(11);
    if (auto root = delegate->rootViewController())
        root->deregisterForLocationUpdates();
    // The application object and both hooks outlive this test, so they are cleared to keep later
    // tests from reaching this delegate.
    app.setDelegate(nullptr);
    SettingsPopups::setLocationServicesSwitch({});
    LocationServicesStarter::setStarter({});
}
