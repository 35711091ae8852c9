/*
 * Keeps one client's location settings and last fix, and passes events on to its delegate. The
 * start and stop calls set two flags, which isReceivingFixes combines for LocationServices; the
 * deliver methods do not check them again. One mutex guards all the mutable members, and delegate
 * methods run with it released.
 */
#include "platform/location/LocationManager.h"

#include "platform/base/CallRecorder.h"
#include "platform/location/LocationServices.h"

namespace platform {

std::shared_ptr<LocationManager> LocationManager::create()
{
    auto manager = std::make_shared<LocationManager>();
    // Registration is done here and not in a constructor, because no shared pointer to the object
    // exists until construction has finished.
    LocationServices::addManager(manager);
    return manager;
}

LocationManager::~LocationManager() = default;

LocationAccuracy LocationManager::desiredAccuracy() const
{
    std::lock_guard lock(m_lock);
    return m_desiredAccuracy;
}

void LocationManager::setDesiredAccuracy(LocationAccuracy accuracy)
{
    std::lock_guard lock(m_lock);
    m_desiredAccuracy = accuracy;
}

LocationDistance LocationManager::distanceFilter() const
{
    std::lock_guard lock(m_lock);
    return m_distanceFilter;
}

void LocationManager::setDistanceFilter(LocationDistance distance)
{
    std::lock_guard lock(m_lock);
    m_distanceFilter = distance;
}

std::shared_ptr<LocationManagerDelegate> LocationManager::delegate() const
{
    std::lock_guard lock(m_lock);
    // Null once the delegate is gone; otherwise the strong reference keeps it alive while the
    // caller uses it.
    return m_delegate.lock();
}

void LocationManager::setDelegate(std::weak_ptr<LocationManagerDelegate> delegate)
{
    std::lock_guard lock(m_lock);
    m_delegate = std::move(delegate);
}

void LocationManager::startUpdatingLocation()
{
    CallRecorder::record("location: start updating");
    std::lock_guard lock(m_lock);
    m_isUpdatingLocation = true;
}

void LocationManager::stopUpdatingLocation()
{
    std::lock_guard lock(m_lock);
    m_isUpdatingLocation = false;
}

bool LocationManager::isUpdatingLocation() const
{
    std::lock_guard lock(m_lock);
    return m_isUpdatingLocation;
}

void LocationManager::startMonitoringSignificantLocationChanges()
{
    std::lock_guard lock(m_lock);
    m_isMonitoringSignificantChanges = true;
}

void LocationManager::stopMonitoringSignificantLocationChanges()
{
    std::lock_guard lock(m_lock);
    m_isMonitoringSignificantChanges = false;
}

bool LocationManager::isMonitoringSignificantLocationChanges() const
{
    std::lock_guard lock(m_lock);
    return m_isMonitoringSignificantChanges;
}

std::optional<Location> LocationManager::location() const
{
    std::lock_guard lock(m_lock);
    return m_location;
}

bool LocationManager::isReceivingFixes() const
{
    std::lock_guard lock(m_lock);
    // Stopping one kind of reporting does not end the fixes while the other still runs.
    return m_isUpdatingLocation || m_isMonitoringSignificantChanges;
}

void LocationManager::deliverLocation(const Location& location)
{
    std::shared_ptr<LocationManagerDelegate> delegate;
    std::optional<Location> previous;
    {
        std::lock_guard lock(m_lock);
        // The old fix has to be read before it is overwritten: when a fix of accuracy 10 follows
        // one of 65, the delegate gets 10 as new and 65 as old. The new fix is stored even when
        // there is no delegate.
        previous = m_location;
        m_location = location;
        delegate = m_delegate.lock();
    }
    // Called after the lock is released, so the delegate may call location() or
    // stopUpdatingLocation() on this manager without deadlocking.
    if (delegate)
        delegate->locationManagerDidUpdateToLocationFromLocation(*this, location, previous);
}

void LocationManager::deliverError(const LocationError& error)
{
    if (auto delegate = this->delegate())
        delegate->locationManagerDidFailWithError(*this, error);
}

void LocationManager::deliverAuthorizationStatus(LocationAuthorizationStatus status)
{
    if (auto delegate = this->delegate())
        delegate->locationManagerDidChangeAuthorizationStatus(*this, status);
}

} // namespace platform
