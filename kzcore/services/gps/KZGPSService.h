#pragma once

#include "kzcore/services/KZService.h"
#include "platform/location/Location.h"
#include "platform/location/LocationManager.h"
#include "platform/location/LocationManagerDelegate.h"
#include "platform/runloop/DispatchTimerSource.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The core library's source of the device position. While the core services run it keeps its own
// location manager going, searches for a usable fix with a time limit and keeps the last valid
// fix. It reports through four notifications, each with the service as object:
// - started: a search begins (on the thread that began it);
// - stopped: the search ended, with the first fix accurate to 3 km or better, or by timing out;
// - new location: each valid fix of a search up to and including the first usable one (main queue);
// - new hyper location: every valid fix accurate to 3 km or better (default global queue).
// The fix travels in the user info under `kKZGPSServiceLocationKey`, in its dictionary form
// (`platform::Location::fromValue` reads it back).
class KZGPSService : public KZService, public platform::LocationManagerDelegate {
    PLATFORM_OBJECT(KZGPSService, KZService)
public:
    static constexpr const char* kKZGPSServiceGPSStartedNotification = "kKZGPSServiceGPSStartedNotification";
    static constexpr const char* kKZGPSServiceGPSStoppedNotification = "kKZGPSServiceGPSStoppedNotification";
    static constexpr const char* kKZGPSServiceNewLocationNotification = "kKZGPSServiceNewLocationNotification";
    static constexpr const char* kKZGPSServiceNewHyperLocationNotification
        = "kKZGPSServiceNewHyperLocationNotification";
    static constexpr const char* kKZGPSServiceLocationKey = "kKZGPSServiceLocationKey";

    // How long a search may run without a usable fix.
    static constexpr platform::TimeInterval kSearchTimeout = 45;
    static constexpr platform::TimeInterval kSearchTimeoutLeeway = 2;
    // A precise fix older (or further ahead) than this may be a cached one, so updates go on.
    static constexpr platform::TimeInterval kFreshFixAge = 300;

    static std::shared_ptr<KZGPSService> sharedInstance();

    KZGPSService();
    ~KZGPSService() override;

    std::string name() const override { return "KZ GPS Service"; }
    void serviceDidStart() override;
    void serviceDidStop() override;

    // Makes and starts a location manager unless one runs already.
    void startLocationServices();
    // Stops updates and lets the manager go; `searching` becomes false without a notification.
    void stopLocationServices();
    // Begins a search: started notification, updates on, time limit armed.
    void startUpdatingLocation();
    // Ends the updates and disarms the time limit; `searching` keeps its value.
    void stopUpdatingLocation();

    // Posts the started notification for true, the stopped one for false, then sets `searching`.
    void searching(bool); // searching:
    bool searching() const { return m_searching.load(); }
    void setSearching(bool isSearching) { m_searching.store(isSearching); }

    // The last valid fix.
    std::optional<platform::Location> geophysicalLocation() const;
    void setGeophysicalLocation(std::optional<platform::Location>); // setGeophysicalLocation:

    bool locationFound() const { return m_locationFound.load(); }
    bool locationUpdating() const { return m_locationUpdating.load(); }
    // Present while location services run.
    std::shared_ptr<platform::LocationManager> gpsManager() const;

    void locationManagerDidChangeAuthorizationStatus(platform::LocationManager&,
        platform::LocationAuthorizationStatus) override; // locationManager:didChangeAuthorizationStatus:
    void locationManagerDidFailWithError(
        platform::LocationManager&, const platform::LocationError&) override; // locationManager:didFailWithError:
    void locationManagerDidUpdateToLocationFromLocation(platform::LocationManager&,
        const platform::Location& newLocation,
        const std::optional<platform::Location>& oldLocation)
        override; // locationManager:didUpdateToLocation:fromLocation:

private:
    void armTimeout();
    void disarmTimeout();
    void searchTimedOut();
    void postNotificationWithLocation(const char* name, const platform::Location&);

    // The delivery thread and the time limit's queue may both stop updates.
    mutable std::mutex m_managerLock;
    std::shared_ptr<platform::LocationManager> m_gpsManager;
    std::atomic<bool> m_locationFound { false };
    std::atomic<bool> m_locationUpdating { false };
    std::atomic<bool> m_searching { false };

    mutable std::mutex m_locationLock;
    std::optional<platform::Location> m_geophysicalLocation;

    // One-shot, made suspended; resumed while a search runs.
    std::mutex m_timeoutLock;
    std::shared_ptr<platform::DispatchTimerSource> m_timeoutTimer;
    bool m_isTimeoutArmed { false };
};
