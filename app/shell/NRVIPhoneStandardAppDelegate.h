#pragma once

#include "app/features/lumo/LumoStore.h"
#include "app/screens/legal/LegalConsentCapturedProtocol.h"
#include "app/shell/NRVAppDelegate.h"
#include "app/shell/SplashScreenDelegate.h"
#include "platform/location/Location.h"
#include "platform/location/LocationManagerDelegate.h"
#include "platform/location/LocationServices.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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
                                     public LumoManagedObjectContextSource {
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
    static constexpr const char* kDefaultLocationKey = "USGA0028";

    // The launch: version state, launch type and beacon, the default place, then the window with
    // the splash screen.
    bool applicationDidFinishLaunchingWithOptions(
        platform::Application&, const platform::Value& launchOptions) override;
    void applicationWillResignActive(platform::Application&) override;
    void setUpDefaultLocation();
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
    // Set when this run's version differs from the one that ran last.
    bool applicationUpgraded() const { return m_applicationUpgraded; }
    void setApplicationUpgraded(bool upgraded) { m_applicationUpgraded = upgraded; }
    const std::optional<std::string>& lastVersion() const { return m_lastVersion; }
    const std::string& currentVersion() const { return m_currentVersion; }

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
    std::optional<std::string> m_lastVersion;
    std::string m_currentVersion;
    bool m_consentComplete { false };
    bool m_showTutorial { false };
    bool m_applicationUpgraded { false };
    std::once_flag m_contextOnce;
    std::shared_ptr<platform::ManagedObjectContext> m_managedObjectContext;
};
