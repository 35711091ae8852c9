// The application delegate's GPS tracking.

#include "app/shell/NRVIPhoneStandardAppDelegate.h"

#include "app/data/NRVLocationManager.h"
#include "app/services/NRVHyperLocalService.h"
#include "app/services/NRVSettingsService.h"
#include "platform/base/Log.h"
#include "platform/location/LocationError.h"
#include "platform/location/LocationManager.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/Timer.h"

#include <cmath>

// Works in two layers: holding a manager means location services are started, while
// m_locationUpdating and the timer mean a search is in progress within them. A timeout or a
// precise, fresh fix ends just the search, so a later coarse fix can begin another. An
// authorization other than granted or undetermined, or an error other than an unknown location,
// drops the manager as well. Fixes arrive in the delegate callback, which passes them to the
// shared services on the main and global queues.
void NRVIPhoneStandardAppDelegate::startLocationServices()
{
    // A second start while a manager is held does nothing, so a repeated authorization callback
    // neither clears m_locationFound nor restarts the 45 s.
    if (!NRVSettingsService::sharedInstance()->gpsEnabled() || m_gpsManager)
        return;
    m_locationFound = false;
    m_gpsManager = platform::LocationManager::create();
    m_gpsManager->setDesiredAccuracy(platform::kLocationAccuracyNearestTenMeters);
    m_gpsManager->setDistanceFilter(platform::kLocationDistanceFilterNone);
    m_gpsManager->setDelegate(
        std::static_pointer_cast<platform::LocationManagerDelegate>(sharedAs<NRVIPhoneStandardAppDelegate>()));
    startUpdatingLocation();
    m_gpsManager->stopMonitoringSignificantLocationChanges();
}

void NRVIPhoneStandardAppDelegate::stopLocationServices()
{
    // Must run while the manager is still held, because it is what tells the manager to stop
    // updating.
    stopUpdatingLocation();
    if (m_gpsManager)
        m_gpsManager->setDelegate({});
    m_gpsManager = nullptr;
    m_locationUpdating = false;
}

void NRVIPhoneStandardAppDelegate::startUpdatingLocation()
{
    NRVLocationManager::sharedInstance()->setGpsSearching(true);
    // Each start counts its own 45 s; a timer left from an earlier search would cut this one
    // short.
    invalidateGPSTimer();
    // The timer holds the delegate weakly, so a pending search does not keep it alive.
    auto weakSelf = weakAs<NRVIPhoneStandardAppDelegate>();
    m_gpsTimer = platform::Timer::scheduledTimer(kGPSSearchTimeout, false, [weakSelf](platform::Timer&) {
        if (auto self = weakSelf.lock())
            self->gpsTimedOut();
    });
    m_locationUpdating = true;
    if (m_gpsManager)
        m_gpsManager->startUpdatingLocation();
}

void NRVIPhoneStandardAppDelegate::stopUpdatingLocation()
{
    invalidateGPSTimer();
    if (m_gpsManager)
        m_gpsManager->stopUpdatingLocation();
    m_locationUpdating = false;
    NRVLocationManager::sharedInstance()->setGpsSearching(false);
}

void NRVIPhoneStandardAppDelegate::invalidateGPSTimer()
{
    if (m_gpsTimer)
        m_gpsTimer->invalidate();
    m_gpsTimer = nullptr;
}

bool NRVIPhoneStandardAppDelegate::hasGPSTimer() const { return m_gpsTimer && m_gpsTimer->isValid(); }

void NRVIPhoneStandardAppDelegate::gpsTimedOut()
{
    platform::log("Timeout finding a GPS location");
    stopUpdatingLocation();
}

void NRVIPhoneStandardAppDelegate::locationManagerDidChangeAuthorizationStatus(
    platform::LocationManager&, platform::LocationAuthorizationStatus status)
{
    switch (status) {
    case platform::LocationAuthorizationStatus::NotDetermined:
        return;
    case platform::LocationAuthorizationStatus::Authorized:
        startLocationServices();
        return;
    default:
        stopLocationServices();
    }
}

void NRVIPhoneStandardAppDelegate::locationManagerDidFailWithError(
    platform::LocationManager&, const platform::LocationError& error)
{
    // An unknown location is a passing state: the search goes on and the running timer still
    // bounds it.
    if (error.code == platform::LocationError::LocationUnknown) {
        platform::log("Waiting for a GPS Fix...");
        return;
    }
    platform::logFormat("GPS Error: %@", platform::formatDescription(error));
    stopLocationServices();
}

void NRVIPhoneStandardAppDelegate::locationManagerDidUpdateToLocationFromLocation(
    platform::LocationManager&, const platform::Location& fix, const std::optional<platform::Location>&)
{
    double accuracy = fix.horizontalAccuracy();
    // A negative accuracy marks the coordinate as invalid, so it must not reach m_gpsLocation.
    if (accuracy < 0) {
        platform::log("Location is not valid");
        return;
    }
    m_gpsLocation = fix.coordinate();
    bool usable = accuracy <= platform::kLocationAccuracyThreeKilometers;
    // With fixes of 5000 m, 2000 m and 1500 m, the first two go for geocoding, the second sets
    // m_locationFound, and the third skips this block.
    if (!m_locationFound) {
        NRVLocation::Coordinate coordinate { fix.coordinate().latitude, fix.coordinate().longitude };
        platform::DispatchQueue::main()->async(
            [coordinate] { NRVLocationManager::sharedInstance()->updateLocationWithGPS(coordinate); });
        if (usable) {
            m_locationFound = true;
            NRVLocationManager::sharedInstance()->setGpsSearching(false);
        }
    }
    if (usable) {
        auto shared = std::make_shared<const platform::Location>(fix);
        platform::DispatchQueue::global()->async(
            [shared] { NRVHyperLocalService::sharedInstance()->setLastKnownLocation(shared); });
        // A past timestamp gives a negative interval, hence the absolute value: an 8 m fix taken
        // 200 s ago ends the search, one taken 400 s ago does not.
        if (accuracy <= kPreciseFixMeters && std::fabs(fix.timestamp().timeIntervalSinceNow()) <= kFreshFixSeconds)
            stopUpdatingLocation();
    } else if (!m_locationUpdating) {
        startUpdatingLocation();
    }
}
