#pragma once

#include "app/beacons/NRVBeaconServiceDelegate.h"
#include "app/features/lumo/LumoStore.h"
#include "app/screens/legal/LegalConsentCapturedProtocol.h"
#include "app/shell/NRVAppDelegate.h"
#include "app/shell/SplashScreenDelegate.h"
#include "platform/location/Location.h"
#include "platform/location/LocationManagerDelegate.h"
#include "platform/location/LocationServices.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/CrashReportKit.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class NRVMasterViewController;

namespace platform {
class LocationManager;
class Timer;
class Window;
}

// The application's delegate on a phone: it owns the window, which shows the splash screen until the
// application services are ready and then the root screen for good, and the device's GPS tracking.
//
// GPS tracking looks for a fix whenever location services are started. Fixes go to the saved-place
// manager for reverse geocoding until the first one of 3 km or better (that one included); every
// fix of 3 km or better goes to the location-attributes service; the search stops after a precise
// and fresh fix or after 45 s without one, and keeps the manager until location services stop.
class NRVIPhoneStandardAppDelegate : public NRVAppDelegate,
                                     public platform::LocationManagerDelegate,
                                     public SplashScreenDelegate,
                                     public LegalConsentCapturedProtocol,
                                     public LumoManagedObjectContextSource,
                                     public NRVBeaconServiceDelegate,
                                     public platform::AlertViewDelegate,
                                     public platform::CrashReportKitDelegate {
    PLATFORM_OBJECT(NRVIPhoneStandardAppDelegate, NRVAppDelegate)
public:
    static constexpr double kGPSSearchTimeout = 45;
    static constexpr double kPreciseFixMeters = 10;
    static constexpr double kFreshFixSeconds = 300;

    ~NRVIPhoneStandardAppDelegate() override;

    std::shared_ptr<NRVRootScreen> masterViewController() const override;
    const std::shared_ptr<NRVMasterViewController>& rootViewController() const { return m_masterViewController; }
    void setMasterViewController(std::shared_ptr<NRVMasterViewController> root)
    {
        m_masterViewController = std::move(root);
    }

    static constexpr const char* kLastVersionRanKey = "lastVersionRan";
    static constexpr const char* kPushTutorialScreen = "kPushTutorialScreen";
    static constexpr const char* kTermsViewShouldHide = "kTermsViewShouldHide";
    // The address that opens the pollen page, and the word of a push about pollen.
    static constexpr const char* kPollenURL = "nrv://inseason/pollen";
    static constexpr const char* kPollenWord = "pollen";
    // Info.plist keys of the kits.
    static constexpr const char* kCrashReportIdentifierKey = "HockeyAppId";
    static constexpr const char* kAudienceClientIdKey = "NRVComScoreClientID";
    static constexpr const char* kAudiencePublisherSecretKey = "NRVComScorePublisherSecret";
    static constexpr const char* kPushTutorialVariant = "FREE";
    // The throttle that lets the rating prompt show.
    static constexpr const char* kRateMeThrottle = "rateMe";

    // The launch: the core services and the kits, version state, launch type and beacon, the
    // default place, the map cache's start on a global queue, then the window with the splash
    // screen, the rating prompt and the audience measurement.
    bool applicationDidFinishLaunchingWithOptions(
        platform::Application&, const platform::Value& launchOptions) override;
    void applicationWillResignActive(platform::Application&) override;
    void applicationDidBecomeActive(platform::Application&) override;
    bool applicationOpenURLSourceApplicationAnnotation(platform::Application&, const std::string& url,
        const std::string& sourceApplication,
        const platform::Value& annotation) override; // application:openURL:sourceApplication:annotation:
    // The token goes to the push server twice: for the severe-alert place and the pollen place.
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(platform::Application&,
        const std::vector<uint8_t>& token) override; // application:didRegisterForRemoteNotificationsWithDeviceToken:
    // A push about pollen clears the badge and the local notifications; others do nothing.
    void applicationDidReceiveRemoteNotification(
        platform::Application&, const platform::Value& userInfo) override; // application:didReceiveRemoteNotification:
    void setUpDefaultLocation();
    // Offers severe-weather alerts once, on a first run or after some upgrades, in the free variant.
    void showPushTutorialAlert();
    // Styles every segmented control, navigation bar, toolbar and bar button item.
    void configureSegmentedControls();
    // The yes button of the push tutorial makes the home place the severe-alert place.
    void alertViewDidDismissWithButtonIndex(
        platform::AlertView&, int buttonIndex) override; // alertView:didDismissWithButtonIndex:
    // What the beacons of the downloaded configuration ask to log or to show.
    void logMessage(const std::string&) override; // logMessage:
    void showAlertWithMessage(const std::string&) override; // showAlertWithMessage:
    // Crash reports name the install by the settings' per-install identifier.
    std::optional<std::string> customDeviceIdentifier() override;
    const platform::Value& launchNotificaitionInfo() const { return m_launchNotificationInfo; }
    const std::optional<std::string>& launchURL() const { return m_launchURL; }
    // The text form of a push's alert, "(null)" when it has none.
    static std::string alertTextOfPush(const platform::Value& userInfo);
    // Starts the application services and location services and shows the splash screen.
    void legalConsentComplete() override;
    // The services are ready: the root screen takes the splash screen's place.
    void splashScreenComplete() override;
    void applicationDidEnterBackground(platform::Application&) override;
    void applicationWillEnterForeground(platform::Application&) override;
    void applicationWillTerminate(platform::Application&) override;
    std::shared_ptr<platform::Window> window() const override { return m_window; }
    void setWindow(std::shared_ptr<platform::Window> window) { m_window = std::move(window); }
    bool showTutorial() const { return m_showTutorial; }
    void setShowTutorial(bool show) { m_showTutorial = show; }
    // Set when this run's version differs from the one that ran last; a first run is no upgrade.
    bool applicationUpgraded() const override { return m_applicationUpgraded; }
    void setApplicationUpgraded(bool upgraded) { m_applicationUpgraded = upgraded; }

    // GPS tracking.
    void startLocationServices();
    void stopLocationServices();
    void startUpdatingLocation();
    void stopUpdatingLocation();
    void gpsTimedOut();
    void locationManagerDidChangeAuthorizationStatus(platform::LocationManager&,
        platform::LocationAuthorizationStatus) override; // locationManager:didChangeAuthorizationStatus:
    void locationManagerDidFailWithError(
        platform::LocationManager&, const platform::LocationError&) override; // locationManager:didFailWithError:
    void locationManagerDidUpdateToLocationFromLocation(platform::LocationManager&,
        const platform::Location& newLocation,
        const std::optional<platform::Location>& oldLocation)
        override; // locationManager:didUpdateToLocation:fromLocation:

    platform::LocationCoordinate2D gpsLocation() const { return m_gpsLocation; }
    const std::shared_ptr<platform::LocationManager>& gpsManager() const { return m_gpsManager; }
    bool locationFound() const { return m_locationFound; }
    bool locationUpdating() const { return m_locationUpdating; }
    bool hasGPSTimer() const;

    // The photo feature's object-graph store: made on the first request, once even when two
    // threads ask at the same time. A store file that cannot be opened leaves a context without
    // a store.
    std::shared_ptr<platform::ManagedObjectContext> managedObjectContext() override;
    static std::filesystem::path storePath();

private:
    void invalidateGPSTimer();

    std::shared_ptr<platform::Window> m_window;
    std::shared_ptr<NRVMasterViewController> m_masterViewController;
    std::shared_ptr<platform::LocationManager> m_gpsManager;
    std::shared_ptr<platform::Timer> m_gpsTimer;
    platform::LocationCoordinate2D m_gpsLocation;
    bool m_locationFound { false };
    bool m_locationUpdating { false };
    bool m_consentComplete { false };
    platform::Value m_launchNotificationInfo;
    std::optional<std::string> m_launchURL;
    bool m_showTutorial { false };
    bool m_applicationUpgraded { false };
    std::once_flag m_contextOnce;
    std::shared_ptr<platform::ManagedObjectContext> m_managedObjectContext;
};
