#pragma once

#include "app/data/ApplicationCacheLocationChangedDelegate.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationIdentity.h"
#include "platform/base/DeferringMutex.h"
#include "platform/base/Object.h"
#include "platform/runloop/ObserverList.h"
#include "platform/values/Value.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class NRVLocationDataCacheInterface;

// The user's places: the current place, the favourites in the user's order, the one place
// registered for severe-weather alerts, the one for pollen alerts, the home place, and how often
// each place became current. Each is kept in the user defaults as a keyed archive. Changes are
// announced by notification, push places are registered with the push server, and the GPS position
// is resolved to a place through the location-data cache.
//
// `currentLocation` never answers null: an identity of type 0 stands for no current place.
class NRVLocationManager : public platform::Object, public ApplicationCacheLocationChangedDelegate {
    PLATFORM_OBJECT(NRVLocationManager, platform::Object)
public:
    using Places = std::vector<std::shared_ptr<NRVLocationIdentity>>;
    using CacheProvider = std::function<std::shared_ptr<NRVLocationDataCacheInterface>()>;

    static constexpr const char* kCurrentLocationData = "currentLocationData";
    static constexpr const char* kFavoriteLocationData = "favoriteLocationData";
    static constexpr const char* kPushLocationData = "pushLocationData";
    static constexpr const char* kPollenLocationData = "pollenLocationData";
    static constexpr const char* kHomeLocationData = "homeLocationData";
    static constexpr const char* kPopRankData = "popRankData";

    static constexpr const char* kCurrentLocationUpdatedNotification = "CurrentLocationUpdatedNotification";
    static constexpr const char* kLocationFavoriteUpdatedNotification = "LocationFavoriteUpdatedNotification";
    static constexpr const char* kUpdateSucceededCurrentLocationWithGPSNotification
        = "updateSucceededCurrentLocationWithGPSNotification";
    // User info of the favourites notification. The place travels as its `identifierAsString`.
    static constexpr const char* kFavoriteNotificationLocationIdKey = "FavoriteNotificationLocationIdKey";
    static constexpr const char* kFavoriteNotificationLocationStatusKey = "FavoriteNotificationLocationStatusKey";
    static constexpr const char* kFavoriteNotificationLocationAdded = "FavoriteNotificationLocationAdded";
    static constexpr const char* kFavoriteNotificationLocationRemoved = "FavoriteNotificationLocationRemoved";
    // The key under which changes of the favourites are announced to their observers.
    static constexpr const char* kFavoriteLocationsKey = "favoriteLocations";

    static constexpr int kPushTypeSevereWeather = 0;
    static constexpr int kPushTypePollen = 1;

    static std::shared_ptr<NRVLocationManager> sharedInstance();
    // Where the manager finds the location-data cache; nothing is resolved without one.
    static void setLocationDataCacheProvider(CacheProvider);

    // Loads every list and the use counts from the user defaults; the current place is read lazily.
    NRVLocationManager();

    // Current place.
    std::shared_ptr<NRVLocationIdentity> currentLocation();
    bool hasValidCurrentLocation();
    void setCurrentLocation(const std::shared_ptr<NRVLocationIdentity>&); // setCurrentLocation:

    // Favourites.
    Places favoriteLocations() const;
    void addFavoriteLocation(const std::shared_ptr<NRVLocationIdentity>&); // addFavoriteLocation:
    void removeFavoriteLocation(const std::shared_ptr<NRVLocationIdentity>&); // removeFavoriteLocation:
    void removeAllFavorites();
    bool favoritesContainsLocation(const std::shared_ptr<NRVLocationIdentity>&) const; // favoritesContainsLocation:
    std::shared_ptr<NRVLocationIdentity> favoriteForLocation(
        const std::shared_ptr<NRVLocationIdentity>&) const; // favoriteForLocation:
    std::optional<std::string> favoriteNameForLocation(
        const std::shared_ptr<NRVLocationIdentity>&); // favoriteNameForLocation:
    // An empty nickname clears it; set on the matching entry of all four lists.
    void setNicknameForFavoriteLocation(const std::optional<std::string>& nickname,
        const std::shared_ptr<NRVLocationIdentity>&); // setNickname:forFavoriteLocation:
    void moveFavoriteFromIndexToIndex(size_t from, size_t to); // moveFavoriteFromIndex:toIndex:
    // The favourites last first, then the current place when it is a place and no favourite.
    Places allLocations();
    void archiveFavorites();
    void loadFavoritesFromArchive();
    void addFavoriteLocationsObserver(const void* observer, std::function<void()>);
    void removeFavoriteLocationsObserver(const void* observer);
    // Told the name of a list after each change of it: "favoriteLocations", "pushLocations",
    // "homeLocations" or "pollenPushLocations". Called on the changing thread.
    void addListsObserver(const void* observer, std::function<void(std::string key)>);
    void removeListsObserver(const void* observer);

    // Severe-weather push place (push type 0).
    Places pushLocations() const;
    void addPushLocation(const std::shared_ptr<NRVLocationIdentity>&); // addPushLocation:
    void removePushLocation(const std::shared_ptr<NRVLocationIdentity>&); // removePushLocation:
    void removeAllPushLocations();
    void setPushLocation(const std::shared_ptr<NRVLocationIdentity>&); // setPushLocation:
    std::shared_ptr<NRVLocationIdentity> pushLocation() const;
    bool pushLocationsContainsLocation(
        const std::shared_ptr<NRVLocationIdentity>&) const; // pushLocationsContainsLocation:
    std::shared_ptr<NRVLocationIdentity> pushLocationForLocation(
        const std::shared_ptr<NRVLocationIdentity>&) const; // pushLocationForLocation:
    void archivePushLocations();
    void loadPushLocationsFromArchive();

    // Pollen push place (push type 1).
    Places pollenPushLocations() const;
    void addPollenPushLocation(const std::shared_ptr<NRVLocationIdentity>&); // addPollenPushLocation:
    // Also unregisters the place as passed in.
    void removePollenPushLocation(const std::shared_ptr<NRVLocationIdentity>&); // removePollenPushLocation:
    void removeAllPollenPushLocations();
    void setPollenPushLocation(const std::shared_ptr<NRVLocationIdentity>&); // setPollenPushLocation:
    std::shared_ptr<NRVLocationIdentity> pollenPushLocation() const;
    bool pollenPushLocationsContainsLocation(
        const std::shared_ptr<NRVLocationIdentity>&) const; // pollenPushLocationsContainsLocation:
    std::shared_ptr<NRVLocationIdentity> pollenPushLocationForLocation(
        const std::shared_ptr<NRVLocationIdentity>&) const; // pollenPushLocationForLocation:
    void archivePollenPushLocations();
    void loadPollenPushLocationsFromArchive();

    // Home place; no push registration.
    Places homeLocations() const;
    void addHomeLocation(const std::shared_ptr<NRVLocationIdentity>&); // addHomeLocation:
    void removeHomeLocation(const std::shared_ptr<NRVLocationIdentity>&); // removeHomeLocation:
    void removeAllHomeLocations();
    void setHomeLocation(const std::shared_ptr<NRVLocationIdentity>&); // setHomeLocation:
    std::shared_ptr<NRVLocationIdentity> homeLocation() const;
    bool homeLocationsContainsLocation(
        const std::shared_ptr<NRVLocationIdentity>&) const; // homeLocationsContainsLocation:
    std::shared_ptr<NRVLocationIdentity> homeLocationForLocation(
        const std::shared_ptr<NRVLocationIdentity>&) const; // homeLocationForLocation:
    void archiveHomeLocations();
    void loadHomeLocationsFromArchive();

    // Use counts: `identifierAsString` -> times the place became current.
    platform::Value popRank() const;
    void setPopRank(platform::Value);
    void loadPopRanksFromArchive();
    void archivePopRankData();

    // GPS place.
    void updateLocationWithGPS(NRVLocation::Coordinate); // updateLocationWithGPS:
    void locationFromCoordinatesUpdated(const std::shared_ptr<NRVLocationIdentity>&); // locationFromCoordinatesUpdated:
    void locationDataChanged(const std::shared_ptr<NRVLocation>&) override;
    std::shared_ptr<NRVLocation> currentGPSLocation() const;
    void setCurrentGPSLocation(std::shared_ptr<NRVLocation>);
    // Called on the setting thread after every change of `currentGPSLocation`.
    void addCurrentGPSLocationObserver(const void* observer, std::function<void()>);
    void removeCurrentGPSLocationObserver(const void* observer);
    bool gpsSearching() const { return m_gpsSearching.load(); }
    void setGpsSearching(bool searching) { m_gpsSearching.store(searching); }
    bool locationHasUpdated() const { return m_locationHasUpdated.load(); }
    void setLocationHasUpdated(bool updated) { m_locationHasUpdated.store(updated); }

private:
    // The three lists of at most one place in use.
    enum SinglePlaceList { PushList, PollenList, HomeList, SinglePlaceListCount };

    Places& listLocked(SinglePlaceList);
    const Places& listLocked(SinglePlaceList) const;
    static const char* defaultsKey(SinglePlaceList);
    static const char* listName(SinglePlaceList);
    void announceFavorites() const;
    // Posts the favourite-change notification with the place and its status.
    void announceFavoriteChange(const std::shared_ptr<NRVLocationIdentity>&, const char* status);
    // The push type the list registers with, or nothing for the home list.
    static std::optional<int> pushType(SinglePlaceList);
    Places copyOf(SinglePlaceList) const;
    void add(SinglePlaceList, const std::shared_ptr<NRVLocationIdentity>&);
    void remove(SinglePlaceList, const std::shared_ptr<NRVLocationIdentity>&);
    void removeAll(SinglePlaceList);
    void set(SinglePlaceList, const std::shared_ptr<NRVLocationIdentity>&);
    std::shared_ptr<NRVLocationIdentity> head(SinglePlaceList) const;
    std::shared_ptr<NRVLocationIdentity> entryFor(SinglePlaceList, const std::shared_ptr<NRVLocationIdentity>&) const;
    void archive(SinglePlaceList);
    void load(SinglePlaceList);

    static void storePlaces(const Places&, const char* key);
    static Places loadPlaces(const char* key);
    static std::shared_ptr<NRVLocationIdentity> matching(const Places&, const std::shared_ptr<NRVLocationIdentity>&);
    std::shared_ptr<NRVLocationDataCacheInterface> locationDataCache() const;

    // What the manager tells others while it holds the lock (notifications, observers, the push
    // server) is told once the lock is let go.
    mutable platform::DeferringMutex m_lock;
    Places m_favoriteLocations;
    std::shared_ptr<NRVLocationIdentity> m_currentLocation;
    std::array<Places, SinglePlaceListCount> m_singlePlaceLists;
    platform::Value m_popRank;
    mutable std::mutex m_gpsLock;
    std::shared_ptr<NRVLocation> m_currentGPSLocation;
    std::atomic<bool> m_locationHasUpdated { false };
    std::atomic<bool> m_gpsSearching { false };
    platform::ObserverList<> m_favoriteLocationsObservers;
    platform::ObserverList<std::string> m_listsObservers;
    platform::ObserverList<> m_currentGPSLocationObservers;
};
