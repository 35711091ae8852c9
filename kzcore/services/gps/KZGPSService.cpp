/*
 * Runs the search for the device's position and passes fixes on as notifications. Starting creates
 * a location manager with this service as its delegate and arms a time limit; the delegate
 * callbacks then store fixes, announce them and decide when the search is over and when updates
 * can stop. Manager, timer and last location each have their own lock. Where two are held
 * together, `m_managerLock` is taken before `m_timeoutLock`, an order new code must keep.
 */
#include "kzcore/services/gps/KZGPSService.h"

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"

#include <cmath>
#include <utility>

using namespace platform;

std::shared_ptr<KZGPSService> KZGPSService::sharedInstance() { return registeredSharedInstance<KZGPSService>(); }

KZGPSService::KZGPSService()
    : m_timeoutTimer(DispatchTimerSource::create(DispatchQueue::global(DispatchQueue::Priority::Default)))
{
}

KZGPSService::~KZGPSService()
{
    m_timeoutTimer->cancel();
    if (m_gpsManager)
        m_gpsManager->stopUpdatingLocation();
}

void KZGPSService::serviceDidStart()
{
    KZService::serviceDidStart();
    startLocationServices();
}

void KZGPSService::serviceDidStop()
{
    stopLocationServices();
    KZService::serviceDidStop();
}

// Hands out a shared copy, so the caller can use the manager without the lock even if
// `stopLocationServices` drops it meanwhile.
std::shared_ptr<LocationManager> KZGPSService::gpsManager() const
{
    std::lock_guard lock(m_managerLock);
    return m_gpsManager;
}

void KZGPSService::startLocationServices()
{
    {
        std::lock_guard lock(m_managerLock);
        // A repeated start does nothing while a manager exists, for example when the authorization
        // callback arrives after `serviceDidStart`.
        if (m_gpsManager)
            return;
        m_locationFound = false;
        m_gpsManager = LocationManager::create();
        m_gpsManager->setDesiredAccuracy(kLocationAccuracyNearestTenMeters);
        m_gpsManager->setDistanceFilter(kLocationDistanceFilterNone);
        m_gpsManager->setDelegate(sharedAs<KZGPSService>());
    }
    // Called after the block has released `m_managerLock`, because it posts a notification and
    // then takes that lock itself.
    startUpdatingLocation();
    if (auto manager = gpsManager())
        manager->stopMonitoringSignificantLocationChanges();
}

void KZGPSService::stopLocationServices()
{
    // Must come before the manager is taken out below, since it stops the updates through
    // `m_gpsManager`.
    stopUpdatingLocation();
    std::shared_ptr<LocationManager> manager;
    {
        std::lock_guard lock(m_managerLock);
        manager = std::exchange(m_gpsManager, nullptr);
    }
    if (manager)
        manager->setDelegate({});
    setSearching(false);
}

void KZGPSService::startUpdatingLocation()
{
    // Posted before any lock is taken: observers may call back into the service.
    searching(true);
    std::lock_guard lock(m_managerLock);
    m_locationUpdating = true;
    armTimeout();
    if (m_gpsManager)
        m_gpsManager->startUpdatingLocation();
}

void KZGPSService::stopUpdatingLocation()
{
    std::lock_guard lock(m_managerLock);
    disarmTimeout();
    if (m_gpsManager)
        m_gpsManager->stopUpdatingLocation();
    m_locationUpdating = false;
}

void KZGPSService::searching(bool isSearching)
{
    NotificationCenter::defaultCenter()->postNotificationName(
        isSearching ? kKZGPSServiceGPSStartedNotification : kKZGPSServiceGPSStoppedNotification, shared_from_this());
    setSearching(isSearching);
}

std::optional<Location> KZGPSService::geophysicalLocation() const
{
    std::lock_guard lock(m_locationLock);
    return m_geophysicalLocation;
}

void KZGPSService::setGeophysicalLocation(std::optional<Location> location)
{
    std::lock_guard lock(m_locationLock);
    m_geophysicalLocation = std::move(location);
}

void KZGPSService::armTimeout()
{
    std::lock_guard lock(m_timeoutLock);
    // The service owns the timer, so the handler holds it weakly; a strong reference would keep
    // both alive for good.
    m_timeoutTimer->setEventHandler([weak = weakAs<KZGPSService>()] {
        if (auto service = weak.lock())
            service->searchTimedOut();
    });
    // A one-shot timer: each search gets the full time anew.
    m_timeoutTimer->setTimer(kSearchTimeout, 0, kSearchTimeoutLeeway);
    // Resume and suspend have to stay in balance. Arming again during a search only sets the time
    // anew and does not resume twice.
    if (!m_isTimeoutArmed) {
        m_isTimeoutArmed = true;
        m_timeoutTimer->resume();
    }
}

void KZGPSService::disarmTimeout()
{
    std::lock_guard lock(m_timeoutLock);
    // Makes repeated calls harmless: after a usable fix has disarmed the timer,
    // `stopUpdatingLocation` comes here again and must not suspend it a second time.
    if (!m_isTimeoutArmed)
        return;
    m_isTimeoutArmed = false;
    m_timeoutTimer->suspend();
}

void KZGPSService::searchTimedOut()
{
    log("Timeout finding a GPS location");
    stopUpdatingLocation();
    // The search is over, so listeners waiting for its end hear of it even without a fix.
    searching(false);
}

void KZGPSService::postNotificationWithLocation(const char* name, const Location& location)
{
    auto userInfo = Value::makeDictionary({ { kKZGPSServiceLocationKey, location.toValue() } });
    NotificationCenter::defaultCenter()->postNotificationName(name, shared_from_this(), userInfo);
}

void KZGPSService::locationManagerDidChangeAuthorizationStatus(LocationManager&, LocationAuthorizationStatus status)
{
    switch (status) {
    // Has no effect when the service already runs, as `startLocationServices` returns early.
    case LocationAuthorizationStatus::Authorized:
        startLocationServices();
        break;
    case LocationAuthorizationStatus::Restricted:
    case LocationAuthorizationStatus::Denied:
        stopLocationServices();
        break;
    case LocationAuthorizationStatus::NotDetermined:
        break;
    }
}

void KZGPSService::locationManagerDidFailWithError(LocationManager&, const LocationError& error)
{
    // No position yet is a passing state, so the search goes on under its time limit. Other errors
    // drop the manager, and a later start creates a new one.
    if (error.code == LocationError::LocationUnknown) {
        log("Waiting for a GPS Fix...");
        return;
    }
    logFormat("GPS Error: %@", error);
    stopLocationServices();
}

// Stores each valid fix, then acts on its accuracy. Until a usable one arrives, valid fixes are
// announced on the main queue: one good to 5 km is posted and the search goes on, one good to 500
// m is posted and ends it. Usable fixes also go out as hyper locations from a background queue. An
// unusable fix that arrives while updates are off starts a new search.
void KZGPSService::locationManagerDidUpdateToLocationFromLocation(
    LocationManager&, const Location& newLocation, const std::optional<Location>&)
{
    auto accuracy = newLocation.horizontalAccuracy();
    // Written so that a fix without a number for its accuracy is no more valid than a negative one.
    if (!(accuracy >= 0)) {
        log("Location is not valid");
        return;
    }
    setGeophysicalLocation(newLocation);

    // The queued blocks hold this strong reference, so the service lives until they have run.
    auto self = sharedAs<KZGPSService>();
    bool isUsable = accuracy <= kLocationAccuracyThreeKilometers;
    if (!m_locationFound) {
        DispatchQueue::main()->async([self, newLocation] {
            self->postNotificationWithLocation(kKZGPSServiceNewLocationNotification, newLocation);
        });
        if (isUsable) {
            m_locationFound = true;
            // The search ends here even though updates go on: its time limit must not end it again.
            disarmTimeout();
            searching(false);
        }
    }

    if (isUsable) {
        DispatchQueue::global(DispatchQueue::Priority::Default)->async([self, newLocation] {
            self->postNotificationWithLocation(kKZGPSServiceNewHyperLocationNotification, newLocation);
        });
        // The absolute value is needed because a past timestamp gives a negative interval. A
        // precise but old fix does not stop the updates, and neither does a fresh one good to 500
        // m; one good to 8 m and fresh does.
        bool isFresh = std::fabs(newLocation.timestamp().timeIntervalSinceNow()) <= kFreshFixAge;
        if (accuracy <= kLocationAccuracyNearestTenMeters && isFresh)
            stopUpdatingLocation();
    } else if (!m_locationUpdating)
        startUpdatingLocation();
}
