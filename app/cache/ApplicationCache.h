#pragma once

#include "app/data/ApplicationCacheLocationChangedDelegate.h"
#include "app/data/NRVLocationDataCacheInterface.h"
#include "app/datasource/NRVDatasource.h"
#include "platform/base/DeferringMutex.h"
#include "platform/base/KeyedHash.h"
#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
struct Notification;
}

class ApplicationCacheConfigurationChangedDelegate;
class NRVLocation;
class NRVLocationIdentity;
class NRVMobileAppConfig;
class NRVPOIList;
class NRVPointOfInterest;

// The hub between everything that shows weather data and the weather-data client. Screens listen
// for the current place, one place or a list of places and hear each record through
// `locationDataChanged`: at once from the store when the cache holds one (whatever its age), and
// again whenever a newer one is stored. What the store lacks is asked of the client. Storage and
// refresh belong to the subclasses.
//
// One re-entrant lock guards the lists (and a subclass's files). Nothing outside the cache (a
// listener, the client, the place manager) is called with it held: listeners hear on the caller's
// thread once the lock is let go, before the call that told them returns, and may call back into
// the cache. Every user runs on the main thread. Lists hold their listeners until they stop
// listening; a listener that has stopped is never called again, even by a delivery already under way.
class ApplicationCache : public platform::Object, public NRVLocationDataCacheInterface {
    PLATFORM_OBJECT(ApplicationCache, platform::Object)
public:
    using Listener = std::shared_ptr<ApplicationCacheLocationChangedDelegate>;
    using ConfigurationListener = std::shared_ptr<ApplicationCacheConfigurationChangedDelegate>;
    template <typename L> using Mapping = platform::KeyedStringMap<std::vector<L>>;
    using ListenerMapping = Mapping<Listener>;
    using ConfigurationMapping = Mapping<ConfigurationListener>;
    using Points = std::vector<std::shared_ptr<NRVPointOfInterest>>;
    // The tile's list; an empty callback stands for a caller that takes no answer.
    using POIListCallback = std::function<void(const std::shared_ptr<NRVPOIList>&)>;

    static constexpr const char* kRequestLocationWithTypeAheadNotification = "requestLocationWithTypeAheadNotification";
    static constexpr const char* kRequestLocationWithCoordinateNotification
        = "requestLocationWithCoordinateNotification";
    static constexpr const char* kRequestLocationWithZipNotification = "requestLocationWithZipNotification";

    // User info of a points-of-interest request: it travels with the request and comes back with
    // the answer to `storePOIListWithUserInfo`.
    static constexpr const char* kPOIQuadKeyKey = "kPOIQuadKeyKey";
    static constexpr const char* kPOITypeKey = "kPOITypeKey";

    // Takes the shared client and observes the current-place change; call `startObserving` once
    // the cache is owned (the factory's subclasses do so in their `create`).
    ApplicationCache();
    ~ApplicationCache() override;

    std::shared_ptr<NRVDatasource> datasource() const;
    void setDatasource(std::shared_ptr<NRVDatasource>); // setDatasource:

    // Listening by place.
    void startListeningForLocationIdDelegate(const std::shared_ptr<NRVLocationIdentity>&,
        const Listener&) override; // startListeningForLocationId:delegate:
    void stopListeningForLocationIdDelegate(
        const std::shared_ptr<NRVLocationIdentity>&, const Listener&); // stopListeningForLocationId:delegate:
    // Every place and the current place.
    void stopListeningForDelegate(const Listener&); // stopListeningForDelegate:
    // Elements that are not place identities are skipped.
    void startListeningForLocationsWithDelegate(const std::vector<std::shared_ptr<platform::Object>>&,
        const Listener&); // startListeningForLocations:withDelegate:
    void stopListeningForLocationsWithDelegate(const std::vector<std::shared_ptr<platform::Object>>&,
        const Listener&); // stopListeningForLocations:withDelegate:

    // Listening for whatever the current place is. The registration runs on the main queue after
    // this call returns; a stop before then cancels it.
    void startListeningForCurrentLocationWithDelegate(const Listener&); // startListeningForCurrentLocationWithDelegate:
    void stopListeningForCurrentLocationWithDelegate(const Listener&); // stopListeningForCurrentLocationWithDelegate:

    // Delivery.
    void notifyDelegatesForLocation(const std::shared_ptr<NRVLocation>&); // notifyDelegatesForLocation:
    void notifyDelegatesForConfiguration(
        const std::shared_ptr<NRVMobileAppConfig>&); // notifyDelegatesForConfiguration:

    // Storage of places, by the subclasses.
    std::shared_ptr<NRVLocation> cachedLocation(
        const std::shared_ptr<NRVLocationIdentity>&) override; // cachedLocation:
    // Stores the record and tells the place's listeners.
    virtual void storeLocation(const std::shared_ptr<NRVLocation>&); // storeLocation:
    // Cancels the place's pending request and forgets its record; nobody is told.
    virtual void removeLocationHavingId(const std::shared_ptr<NRVLocationIdentity>&); // removeLocationHavingId:
    virtual void removeAllLocations();

    // Forced refresh: forgets the place's record, then registers every current-place listener (or
    // the one given) for it again, which asks for it anew.
    void forceUpdateForLocationIdentity(const std::shared_ptr<NRVLocationIdentity>&); // forceUpdateForLocationIdentity:
    void forceUpdateForLocationIdentityDelegate(const std::shared_ptr<NRVLocationIdentity>&,
        const Listener&); // forceUpdateForLocationIdentity:delegate:

    // Storage of configurations: no cache keeps them.
    virtual std::shared_ptr<NRVMobileAppConfig> cachedConfigurationForId(
        const std::string& applicationId); // cachedConfigurationForId:
    virtual void storeConfiguration(const std::shared_ptr<NRVMobileAppConfig>&); // storeConfiguration:
    virtual void removeConfigurationHavingId(const std::string& applicationId); // removeConfigurationHavingId:
    virtual void removeAllConfigurations();

    // Look-ups, announced and forwarded to the client, which answers the callback.
    void getTypeAheadWithSearchStringForNumberOfResultsCallbackObjectCallbackSelector(const std::string& searchText,
        unsigned numberOfResults,
        NRVDatasource::
            PlaceListCallback); // getTypeAheadWithSearchString:forNumberOfResults:callbackObject:callbackSelector:
    void getLocationForCoordinatesCallbackObjectCallbackSelector(double latitude, double longitude,
        NRVDatasource::PlaceCallback); // getLocationForCoordinates:callbackObject:callbackSelector:
    void getLocationForCoordinatesCallback(NRVLocation::Coordinate,
        ResolvedPlaceCallback) override; // getLocationForCoordinates:callbackObject:callbackSelector:
    void getLocationForZipCallbackObjectCallbackSelector(
        const std::string& zip, NRVDatasource::PlaceCallback); // getLocationForZip:callbackObject:callbackSelector:

    // Moves every current-place listener from the old place to the new one.
    void currentLocationUpdated(const platform::Notification&); // currentLocationUpdated:

    // Points of interest of one map tile and type, by the subclasses: answered from the store
    // when fresh, else asked of the client and answered when `storePOIListWithUserInfo` gets them.
    virtual void cachedPOITypeForQuadKeyCallbackObjCallbackSelector(int64_t type, const std::string& quadKey,
        POIListCallback); // cachedPOIType:forQuadKey:callbackObj:callbackSelector:
    virtual void storePOIListWithUserInfo(const Points&, const platform::Value& userInfo); // storePOIList:withUserInfo:
    // The tile's request ended without points (it failed or the tile is empty): its waiting callers
    // are let go without an answer, with whatever their callbacks hold.
    virtual void releasePOICallersWithUserInfo(const platform::Value& userInfo);

    // The list primitives, under the lock. A listener is filed once per key; an emptied list stays.
    template <typename L>
    void startListeningForObjectIdDelegateUsingMapping(
        const std::string& key, const L&, Mapping<L>&); // startListeningForObjectId:delegate:usingMapping:
    template <typename L>
    void stopListeningForObjectIdDelegateUsingMapping(
        const std::string& key, const L&, Mapping<L>&); // stopListeningForObjectId:delegate:usingMapping:
    template <typename L>
    void stopListeningForDelegateUsingMapping(const L&, Mapping<L>&); // stopListeningForDelegate:usingMapping:

    // What is filed, for inspection.
    std::vector<Listener> listenersForLocationId(const std::string& identifierAsString) const;
    std::vector<Listener> currentLocationListeners() const;

protected:
    // Observes the current-place change; needs the cache to be owned already.
    void startObserving();
    // Calls out made while it is held go through its `defer`.
    platform::DeferringMutex& lock() const { return m_lock; }
    ListenerMapping& listenerMappings() { return m_listenerMappings; }
    ConfigurationMapping& configurationMappings() { return m_configurationMappings; }

private:
    bool isFiled(const std::string& identifierAsString, const Listener&) const;
    // Tells the listener of the record once the lock is let go, if it still listens for the place then.
    void deliverLocation(const std::string& identifierAsString, const Listener&, const std::shared_ptr<NRVLocation>&);

    mutable platform::DeferringMutex m_lock;
    ListenerMapping m_listenerMappings;
    std::shared_ptr<NRVDatasource> m_datasource;
    ConfigurationMapping m_configurationMappings;
    std::vector<Listener> m_currentLocationListeners;
    // Current-place registrations queued and not yet run; a stop removes its listener here.
    std::vector<Listener> m_pendingCurrentLocationListeners;
};
