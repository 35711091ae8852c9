/*
 * Files listeners under place identifiers, hands them weather records and passes look-ups on to
 * the data client. Starting to listen files the listener first, then either queues a delivery of
 * the stored record or queues a request to the client; a record passed to
 * notifyDelegatesForLocation reaches whoever is filed under its identifier. Current-place
 * listeners are kept in a list of their own as well, so that a change of place can move their
 * filings from the old identifier to the new one. Calls to place listeners and requests for places
 * are deferred until the lock is let go. Storage itself comes from subclasses: the storing methods
 * here raise.
 */
#include "app/cache/ApplicationCache.h"

#include "app/cache/ApplicationCacheConfigurationChangedDelegate.h"
#include "app/data/NRVCurrentLocationChange.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationIdentity.h"
#include "app/data/NRVLocationManager.h"
#include "app/data/NRVMobileAppConfig.h"
#include "app/datasource/NRVDatasourceFactory.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"

#include <algorithm>

namespace {

// Compares shared pointers, so two listeners are the same only when they are the same object.
template <typename L> bool contains(const std::vector<L>& list, const L& listener)
{
    return std::find(list.begin(), list.end(), listener) != list.end();
}

} // namespace

// Observing does not start here: startObserving needs a weak pointer to the cache, which exists
// only once a shared pointer owns it.
ApplicationCache::ApplicationCache()
    : m_datasource(NRVDatasourceFactory::sharedInstance()->datasource())
{
}

ApplicationCache::~ApplicationCache() { platform::NotificationCenter::defaultCenter()->removeObserver(this); }

void ApplicationCache::startObserving()
{
    // The observer block holds the cache weakly, so that being registered does not keep the cache
    // alive and the destructor can run and remove the observer.
    std::weak_ptr<ApplicationCache> weakThis = weakAs<ApplicationCache>();
    platform::NotificationCenter::defaultCenter()->addObserver(this,
        NRVLocationManager::kCurrentLocationUpdatedNotification,
        [weakThis](const platform::Notification& notification) {
            if (auto self = weakThis.lock())
                self->currentLocationUpdated(notification);
        });
}

std::shared_ptr<NRVDatasource> ApplicationCache::datasource() const
{
    // The returned shared pointer keeps the client alive for the caller even if setDatasource
    // replaces it right after the lock is let go.
    platform::DeferringMutex::Section section(m_lock);
    return m_datasource;
}

void ApplicationCache::setDatasource(std::shared_ptr<NRVDatasource> datasource)
{
    platform::DeferringMutex::Section section(m_lock);
    m_datasource = std::move(datasource);
}

// The list primitives.

template <typename L>
void ApplicationCache::startListeningForObjectIdDelegateUsingMapping(
    const std::string& key, const L& listener, Mapping<L>& mapping)
{
    platform::DeferringMutex::Section section(m_lock);
    // The index operator creates an empty list for a key seen for the first time.
    auto& list = mapping[key];
    if (!contains(list, listener))
        list.push_back(listener);
}

template <typename L>
void ApplicationCache::stopListeningForObjectIdDelegateUsingMapping(
    const std::string& key, const L& listener, Mapping<L>& mapping)
{
    platform::DeferringMutex::Section section(m_lock);
    // Uses find rather than the index operator, so stopping for a key that was never filed adds no
    // empty list.
    auto list = mapping.find(key);
    if (list != mapping.end())
        std::erase(list->second, listener);
}

template <typename L>
void ApplicationCache::stopListeningForDelegateUsingMapping(const L& listener, Mapping<L>& mapping)
{
    platform::DeferringMutex::Section section(m_lock);
    // Erases inside the lists only; no key is removed, so the iteration over the mapping stays
    // valid.
    for (auto& [key, list] : mapping)
        std::erase(list, listener);
}

// The template bodies live in this source file, so other files can link only against the
// instantiations named here. A third listener type would need its own three lines.
template void ApplicationCache::startListeningForObjectIdDelegateUsingMapping(
    const std::string&, const Listener&, ListenerMapping&);
template void ApplicationCache::stopListeningForObjectIdDelegateUsingMapping(
    const std::string&, const Listener&, ListenerMapping&);
template void ApplicationCache::stopListeningForDelegateUsingMapping(const Listener&, ListenerMapping&);
template void ApplicationCache::startListeningForObjectIdDelegateUsingMapping(
    const std::string&, const ConfigurationListener&, ConfigurationMapping&);
template void ApplicationCache::stopListeningForObjectIdDelegateUsingMapping(
    const std::string&, const ConfigurationListener&, ConfigurationMapping&);
template void ApplicationCache::stopListeningForDelegateUsingMapping(
    const ConfigurationListener&, ConfigurationMapping&);

// Takes no lock itself: the caller must hold it while the mapping is searched, as deliverLocation
// does.
bool ApplicationCache::isFiled(const std::string& identifierAsString, const Listener& listener) const
{
    auto list = m_listenerMappings.find(identifierAsString);
    return list != m_listenerMappings.end() && contains(list->second, listener);
}

std::vector<ApplicationCache::Listener> ApplicationCache::listenersForLocationId(
    const std::string& identifierAsString) const
{
    // Returns a copy, so a caller can walk it while listeners are added or removed; an unknown
    // identifier gives an empty list.
    platform::DeferringMutex::Section section(m_lock);
    auto list = m_listenerMappings.find(identifierAsString);
    return list != m_listenerMappings.end() ? list->second : std::vector<Listener> {};
}

std::vector<ApplicationCache::Listener> ApplicationCache::currentLocationListeners() const
{
    platform::DeferringMutex::Section section(m_lock);
    return m_currentLocationListeners;
}

// Listening by place.

void ApplicationCache::startListeningForLocationIdDelegate(
    const std::shared_ptr<NRVLocationIdentity>& place, const Listener& listener)
{
    // A null place is ignored here, which lets the current-place code pass on whatever it has
    // without checking, even when there is no current place.
    if (!place || !listener)
        return;
    auto identifier = place->identifierAsString();
    platform::DeferringMutex::Section section(m_lock);
    // Filing comes before delivery because the deferred delivery drops listeners that are not
    // filed. A listener already filed is not added twice but still goes through the steps below,
    // which is what the forced refreshes rely on.
    startListeningForObjectIdDelegateUsingMapping(identifier, listener, m_listenerMappings);
    if (auto record = cachedLocation(place)) {
        // The record takes the nickname of the place asked for before anyone hears it.
        record->setNickname(place->nickname());
        deliverLocation(identifier, listener, record);
    } else if (auto datasource = m_datasource) {
        // The block holds the client and the place itself, so it asks the client that was set at
        // this moment even if another is set before the lock is let go.
        m_lock.defer([datasource, place] { datasource->requestLocation(place); });
    }
}

void ApplicationCache::stopListeningForLocationIdDelegate(
    const std::shared_ptr<NRVLocationIdentity>& place, const Listener& listener)
{
    if (place)
        stopListeningForObjectIdDelegateUsingMapping(place->identifierAsString(), listener, m_listenerMappings);
}

// Covers places and the current place, including a current-place registration still queued.
// Configuration listeners are kept in another mapping and are not touched.
void ApplicationCache::stopListeningForDelegate(const Listener& listener)
{
    stopListeningForDelegateUsingMapping(listener, m_listenerMappings);
    stopListeningForCurrentLocationWithDelegate(listener);
}

void ApplicationCache::startListeningForLocationsWithDelegate(
    const std::vector<std::shared_ptr<platform::Object>>& places, const Listener& listener)
{
    // Held around the whole loop, so deliveries and requests wait until every place is filed: with
    // three places, the first record is told after the third filing.
    platform::DeferringMutex::Section section(m_lock);
    for (auto& element : places) {
        if (auto place = std::dynamic_pointer_cast<NRVLocationIdentity>(element))
            startListeningForLocationIdDelegate(place, listener);
    }
}

void ApplicationCache::stopListeningForLocationsWithDelegate(
    const std::vector<std::shared_ptr<platform::Object>>& places, const Listener& listener)
{
    platform::DeferringMutex::Section section(m_lock);
    for (auto& element : places) {
        if (auto place = std::dynamic_pointer_cast<NRVLocationIdentity>(element))
            stopListeningForLocationIdDelegate(place, listener);
    }
}

// Listening for the current place.

void ApplicationCache::startListeningForCurrentLocationWithDelegate(const Listener& listener)
{
    if (!listener)
        return;
    {
        platform::DeferringMutex::Section section(m_lock);
        // A listener waits here at most once, however many calls are queued. After start, stop,
        // start there are two queued blocks and one entry: the first block to run takes the entry
        // and registers, the second finds none and returns.
        if (!contains(m_pendingCurrentLocationListeners, listener))
            m_pendingCurrentLocationListeners.push_back(listener);
    }
    std::weak_ptr<ApplicationCache> weakThis = weakAs<ApplicationCache>();
    platform::DispatchQueue::main()->async([weakThis, listener] {
        auto self = weakThis.lock();
        if (!self)
            return;
        // Asked before the lock is taken: the place manager is not called with it held.
        auto current = NRVLocationManager::sharedInstance()->currentLocation();
        platform::DeferringMutex::Section section(self->m_lock);
        // A stop since this call was queued, or a second queued registration, leaves nothing to do.
        if (!contains(self->m_pendingCurrentLocationListeners, listener))
            return;
        std::erase(self->m_pendingCurrentLocationListeners, listener);
        // Already registered for the current place: it is neither filed nor told again.
        if (contains(self->m_currentLocationListeners, listener))
            return;
        // Joins the list even when there is no current place. The next line then does nothing, and
        // the listener gets its first place from currentLocationUpdated.
        self->m_currentLocationListeners.push_back(listener);
        self->startListeningForLocationIdDelegate(current, listener);
    });
}

void ApplicationCache::stopListeningForCurrentLocationWithDelegate(const Listener& listener)
{
    // Asked before the lock is taken, as in the start, so the place manager is not called with it
    // held.
    auto current = NRVLocationManager::sharedInstance()->currentLocation();
    platform::DeferringMutex::Section section(m_lock);
    // Removing the pending entry is what cancels a registration whose block has not run yet.
    std::erase(m_pendingCurrentLocationListeners, listener);
    std::erase(m_currentLocationListeners, listener);
    stopListeningForLocationIdDelegate(current, listener);
}

void ApplicationCache::currentLocationUpdated(const platform::Notification& notification)
{
    auto change = std::dynamic_pointer_cast<NRVCurrentLocationChange>(notification.object);
    if (!change)
        return;
    platform::DeferringMutex::Section section(m_lock);
    // Walks a copy, so a change to the member list during the loop cannot invalidate the
    // iteration.
    auto listeners = m_currentLocationListeners;
    for (auto& listener : listeners) {
        // A listener that left while an earlier one was being moved stays gone.
        if (!contains(m_currentLocationListeners, listener))
            continue;
        // The old place must be left before the new one is joined. If both have the same
        // identifier, the listener is removed and filed again; in the reverse order it would end
        // up filed nowhere. A null place on either side is skipped by the method called.
        stopListeningForLocationIdDelegate(change->oldLocation(), listener);
        startListeningForLocationIdDelegate(change->newLocation(), listener);
    }
}

// Delivery.

void ApplicationCache::notifyDelegatesForLocation(const std::shared_ptr<NRVLocation>& record)
{
    if (!record)
        return;
    platform::DeferringMutex::Section section(m_lock);
    auto identifier = record->identifierAsString();
    // Each listener gets a deferred call of its own, so each is checked again just before it is
    // told.
    for (auto& listener : listenersForLocationId(identifier))
        deliverLocation(identifier, listener, record);
}

void ApplicationCache::deliverLocation(
    const std::string& identifier, const Listener& listener, const std::shared_ptr<NRVLocation>& record)
{
    // Told once the lock is let go. Earlier listeners may stop later ones: a listener that stopped
    // by then hears nothing more.
    std::weak_ptr<ApplicationCache> weakThis = weakAs<ApplicationCache>();
    m_lock.defer([weakThis, identifier, listener, record] {
        auto self = weakThis.lock();
        if (!self)
            return;
        bool isListening = false;
        {
            // The lock covers only the check and is released before the listener is called, so the
            // listener may call back into the cache.
            platform::DeferringMutex::Section section(self->m_lock);
            isListening = self->isFiled(identifier, listener);
        }
        if (isListening)
            listener->locationDataChanged(record);
    });
}

// Needs an application id, since configuration listeners are filed by it; a configuration without
// one is dropped. Unlike records, configurations are told from a block on the main queue, after
// this call returns.
void ApplicationCache::notifyDelegatesForConfiguration(const std::shared_ptr<NRVMobileAppConfig>& configuration)
{
    if (!configuration || !configuration->applicationId())
        return;
    std::weak_ptr<ApplicationCache> weakThis = weakAs<ApplicationCache>();
    platform::DispatchQueue::main()->async([weakThis, configuration] {
        auto self = weakThis.lock();
        if (!self)
            return;
        std::vector<ConfigurationListener> listeners;
        {
            platform::DeferringMutex::Section section(self->m_lock);
            // Looked up when the block runs, not when it was queued, so a listener filed in
            // between hears this configuration too.
            auto list = self->m_configurationMappings.find(*configuration->applicationId());
            if (list == self->m_configurationMappings.end())
                return;
            // Copied so that the listeners can be called without the lock and may change the list
            // meanwhile.
            listeners = list->second;
        }
        for (auto& listener : listeners)
            listener->configurationChanged(configuration);
    });
}

// Forced refresh.

void ApplicationCache::forceUpdateForLocationIdentity(const std::shared_ptr<NRVLocationIdentity>& place)
{
    platform::DeferringMutex::Section section(m_lock);
    // The record has to go first: with it gone, registering again finds nothing stored and asks
    // the client instead of delivering the old record.
    removeLocationHavingId(place);
    auto listeners = m_currentLocationListeners;
    // Each registration defers its own request, so two listeners lead to two calls to the client,
    // and with no current-place listener the record is only forgotten.
    for (auto& listener : listeners)
        startListeningForLocationIdDelegate(place, listener);
}

// The listener need not be listening yet: it is filed for the place here if it was not.
void ApplicationCache::forceUpdateForLocationIdentityDelegate(
    const std::shared_ptr<NRVLocationIdentity>& place, const Listener& listener)
{
    platform::DeferringMutex::Section section(m_lock);
    removeLocationHavingId(place);
    startListeningForLocationIdDelegate(place, listener);
}

// Look-ups.

void ApplicationCache::getTypeAheadWithSearchStringForNumberOfResultsCallbackObjectCallbackSelector(
    const std::string& searchText, unsigned numberOfResults, NRVDatasource::PlaceListCallback callback)
{
    // Announced before the client is looked up, so observers hear of the search even when no
    // client is set; in that case the callback is dropped without an answer.
    platform::NotificationCenter::defaultCenter()->postNotificationName(kRequestLocationWithTypeAheadNotification);
    // The qualifier is needed because the new variable hides the method of the same name within
    // its own initializer.
    if (auto datasource = this->datasource())
        datasource->requestTypeAheadWithSearchStringForNumberOfResultsCallBackObjectCallBackSelector(
            searchText, numberOfResults, std::move(callback));
}

void ApplicationCache::getLocationForCoordinatesCallbackObjectCallbackSelector(
    double latitude, double longitude, NRVDatasource::PlaceCallback callback)
{
    platform::NotificationCenter::defaultCenter()->postNotificationName(kRequestLocationWithCoordinateNotification);
    if (auto datasource = this->datasource())
        datasource->requestLocationForCoordinatesCallbackObjectCallbackSelector(
            latitude, longitude, std::move(callback));
}

// Goes through the method above, so the same notification is posted for callers that come through
// the interface.
void ApplicationCache::getLocationForCoordinatesCallback(
    NRVLocation::Coordinate coordinate, ResolvedPlaceCallback callback)
{
    getLocationForCoordinatesCallbackObjectCallbackSelector(
        coordinate.latitude, coordinate.longitude, std::move(callback));
}

void ApplicationCache::getLocationForZipCallbackObjectCallbackSelector(
    const std::string& zip, NRVDatasource::PlaceCallback callback)
{
    platform::NotificationCenter::defaultCenter()->postNotificationName(kRequestLocationWithZipNotification);
    if (auto datasource = this->datasource())
        datasource->requestLocationForZipCallbackObjectCallbackSelectorAlternateSearch(zip, std::move(callback), false);
}

// What the subclasses provide.

std::shared_ptr<NRVLocation> ApplicationCache::cachedLocation(const std::shared_ptr<NRVLocationIdentity>&)
{
    // There is no return statement after this call, so it must not come back; the same holds for
    // the configuration look-up below.
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "cachedLocation:");
}

// Listeners hear of a new record only through notifyDelegatesForLocation, so an override has to
// call it after storing.
void ApplicationCache::storeLocation(const std::shared_ptr<NRVLocation>&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "storeLocation:");
}

// Both forced refreshes call this with the lock held, just before they register listeners again.
void ApplicationCache::removeLocationHavingId(const std::shared_ptr<NRVLocationIdentity>&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "removeLocationHavingId:");
}

void ApplicationCache::removeAllLocations()
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "removeAllLocations");
}

std::shared_ptr<NRVMobileAppConfig> ApplicationCache::cachedConfigurationForId(const std::string&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "cachedConfigurationForId:");
}

void ApplicationCache::storeConfiguration(const std::shared_ptr<NRVMobileAppConfig>&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "storeConfiguration:");
}

void ApplicationCache::removeConfigurationHavingId(const std::string&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "removeConfigurationHavingId:");
}

void ApplicationCache::removeAllConfigurations()
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "removeAllConfigurations");
}

void ApplicationCache::cachedPOITypeForQuadKeyCallbackObjCallbackSelector(int64_t, const std::string&, POIListCallback)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "cachedPOIType:forQuadKey:callbackObj:callbackSelector:");
}

// Does nothing rather than raise, so a subclass that keeps no waiting callers need not override
// it.
void ApplicationCache::releasePOICallersWithUserInfo(const platform::Value&) { }

void ApplicationCache::storePOIListWithUserInfo(const Points&, const platform::Value&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "storePOIList:withUserInfo:");
}
