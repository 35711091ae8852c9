/*
 * Keeps the user's places in memory, writes each change through to the user defaults and tells
 * observers and the push server about it. Favourites have their own list, while the push, pollen
 * and home places share one set of private methods selected by a list value; the public methods
 * for them are thin wrappers. A change takes the lock, edits the list, archives it and defers
 * whatever must be told to others until the lock is released. Public methods call each other with
 * the lock held, so sections nest. The GPS place runs apart from this, under its own lock, through
 * a chain of callbacks from the location-data cache.
 */
#include "app/data/NRVLocationManager.h"

#include "app/data/NRVCurrentLocationChange.h"
#include "app/data/NRVLocationDataCacheInterface.h"
#include "app/services/NRVPushRegister.h"
#include "app/services/NRVSettingsService.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <algorithm>

namespace {

// The provider is static state shared by all callers, so it has a lock of its own rather than the
// manager's.
struct CacheProviderSlot {
    std::mutex lock;
    NRVLocationManager::CacheProvider provider;
};

// The slot is created once and not deleted, which keeps the reference and the pointer held by the
// reset hook valid for the life of the process. A reset drops just the provider, so it has to be
// set again afterwards.
CacheProviderSlot& cacheProviderSlot()
{
    static CacheProviderSlot* shared = [] {
        auto* shared = new CacheProviderSlot;
        platform::SingletonRegistry::shared().addResetHook([shared] {
            std::lock_guard lock(shared->lock);
            shared->provider = nullptr;
        });
        return shared;
    }();
    return *shared;
}

// Compares the optional keys directly, so two places without a key match when their types agree.
// This differs from isEqualToLocation, which is false for them. Country and nickname play no part.
bool hasKeyAndType(const NRVLocationIdentity& entry, const NRVLocationIdentity& place)
{
    return entry.key() == place.key() && entry.type() == place.type();
}

// The deferred push calls invoke this when they run, so they use the token known at that time and
// not the one from when the list changed.
std::optional<platform::Value::Data> deviceToken() { return NRVSettingsService::sharedInstance()->apnDeviceToken(); }

} // namespace

std::shared_ptr<NRVLocationManager> NRVLocationManager::sharedInstance()
{
    return platform::singletonMadeOnce<NRVLocationManager>([] { return std::make_shared<NRVLocationManager>(); });
}

void NRVLocationManager::setLocationDataCacheProvider(CacheProvider provider)
{
    auto& slot = cacheProviderSlot();
    std::lock_guard lock(slot.lock);
    slot.provider = std::move(provider);
}

std::shared_ptr<NRVLocationDataCacheInterface> NRVLocationManager::locationDataCache() const
{
    // The provider is copied under the lock and called after it is released, so a provider that
    // takes long or sets another provider does not block on the slot.
    CacheProvider provider;
    {
        auto& slot = cacheProviderSlot();
        std::lock_guard lock(slot.lock);
        provider = slot.provider;
    }
    return provider ? provider() : nullptr;
}

NRVLocationManager::NRVLocationManager()
{
    // Each load fills a different member, so the order is free. Loading neither archives,
    // announces nor registers places with the push server.
    loadFavoritesFromArchive();
    loadPushLocationsFromArchive();
    loadPollenPushLocationsFromArchive();
    loadHomeLocationsFromArchive();
    loadPopRanksFromArchive();
}

// Archives and user defaults.

void NRVLocationManager::storePlaces(const Places& places, const char* key)
{
    platform::KeyedArchiver::Records records(places.begin(), places.end());
    // When archiving yields no data, the entry already stored under the key is left as it is.
    if (auto data = platform::KeyedArchiver::archivedDataWithRootObjects(records))
        KZServiceDefaults::setObjectForKey(platform::Value(std::move(*data)), key);
    KZServiceDefaults::synchronize();
}

// An entry that does not decode as a list of places reads as an empty list.
NRVLocationManager::Places NRVLocationManager::loadPlaces(const char* key)
{
    Places places;
    auto stored = KZServiceDefaults::objectForKey(key);
    auto* data = stored ? stored->data() : nullptr;
    if (!data)
        return places;
    auto records = platform::KeyedUnarchiver::unarchiveObjectsWithData(*data);
    if (!records)
        return places;
    for (auto& record : *records) {
        // A record of another class, or a null one, is skipped and the others keep their order.
        // The lists therefore hold no null entries.
        if (auto place = std::dynamic_pointer_cast<NRVLocationIdentity>(record))
            places.push_back(std::move(place));
    }
    return places;
}

// Answers the stored entry itself, not a copy. Callers depend on that: removal erases by this
// pointer and setting a nickname edits the entry in place. The first match wins, and a null place
// matches nothing. Call it with the lock held when passing a member list, since it walks the list
// by reference.
std::shared_ptr<NRVLocationIdentity> NRVLocationManager::matching(
    const Places& places, const std::shared_ptr<NRVLocationIdentity>& place)
{
    if (!place)
        return nullptr;
    auto identity = place->identity();
    for (auto& entry : places) {
        if (hasKeyAndType(*entry, *identity))
            return entry;
    }
    return nullptr;
}

// Current place.

std::shared_ptr<NRVLocationIdentity> NRVLocationManager::currentLocation()
{
    // The first call reads the archive, and later calls answer the member. If nothing usable is
    // stored, an empty identity of type 0 is kept in the member, so the defaults are not read
    // again. setCurrentLocation and allLocations call this while already holding the lock.
    platform::DeferringMutex::Section section(m_lock);
    if (!m_currentLocation) {
        auto stored = KZServiceDefaults::objectForKey(kCurrentLocationData);
        auto* data = stored ? stored->data() : nullptr;
        if (data)
            m_currentLocation = platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<NRVLocationIdentity>(*data);
        if (!m_currentLocation)
            m_currentLocation = std::make_shared<NRVLocationIdentity>();
    }
    return m_currentLocation;
}

bool NRVLocationManager::hasValidCurrentLocation()
{
    return currentLocation()->type() != NRVLocationIdentity::kTypeEmpty;
}

// Setting the place that is already current returns early: it is not archived, counted or
// announced again. Otherwise the new place is stored, its use count goes up by one, and the
// notification is queued.
void NRVLocationManager::setCurrentLocation(const std::shared_ptr<NRVLocationIdentity>& place)
{
    platform::DeferringMutex::Section section(m_lock);
    if (m_currentLocation && place && m_currentLocation->isEqualToLocation(place))
        return;
    if (!place) {
        platform::logFormat("Old current location [%@] and/or new current locaiton [%@] are nil",
            m_currentLocation ? m_currentLocation->description() : std::string("(null)"), "(null)");
        return;
    }
    // Built before the member is overwritten, because it needs the old place. currentLocation()
    // also loads that place from the archive if nobody has asked for it yet.
    auto change = std::make_shared<NRVCurrentLocationChange>(currentLocation(), place);

    // Keeps the identity of the place, so a full place record passed in is neither held nor
    // archived here.
    m_currentLocation = place->identity();
    if (auto data = platform::KeyedArchiver::archivedDataWithRootObject(m_currentLocation))
        KZServiceDefaults::setObjectForKey(platform::Value(std::move(*data)), kCurrentLocationData);

    auto identifier = place->identifierAsString();
    // A place without a count, or with one that is no integer, starts at 0. For "USGA0028:1" the
    // first use stores 1, and a stored 3 becomes 4.
    auto* count = m_popRank.find(std::string_view(identifier));
    int64_t uses = count ? count->int64Value().value_or(0) : 0;
    m_popRank.set(identifier, uses + 1);
    // This also synchronizes the defaults, which covers the current place written above. Moving it
    // ahead of that write would leave the place without a synchronize.
    archivePopRankData();

    // Observers may call back into the manager, so the post waits for the lock to be released. The
    // change object is captured and needs nothing from the manager by then.
    m_lock.defer([change] {
        platform::NotificationCenter::defaultCenter()->postNotificationName(
            kCurrentLocationUpdatedNotification, change);
    });
}

// Favourites.

NRVLocationManager::Places NRVLocationManager::favoriteLocations() const
{
    // The returned vector is a copy that later changes do not touch, but its entries are the
    // shared objects, so a new nickname shows through it.
    platform::DeferringMutex::Section section(m_lock);
    return m_favoriteLocations;
}

// A null place or one already listed is not added or announced, though the list is still archived.
// New favourites go to the end, as identities.
void NRVLocationManager::addFavoriteLocation(const std::shared_ptr<NRVLocationIdentity>& place)
{
    platform::DeferringMutex::Section section(m_lock);
    if (place && !matching(m_favoriteLocations, place)) {
        m_favoriteLocations.push_back(place->identity());
        announceFavorites();
        announceFavoriteChange(place, kFavoriteNotificationLocationAdded);
    }
    archiveFavorites();
}

// The announcements and the clean-up of the other lists do not depend on an entry being found. The
// calls nested here take the lock again, and what they defer waits until it is released.
void NRVLocationManager::removeFavoriteLocation(const std::shared_ptr<NRVLocationIdentity>& place)
{
    platform::DeferringMutex::Section section(m_lock);
    if (place) {
        if (auto entry = matching(m_favoriteLocations, place))
            std::erase(m_favoriteLocations, entry);
        announceFavorites();
        announceFavoriteChange(place, kFavoriteNotificationLocationRemoved);
        // A place that is no longer saved keeps no alerts and is no longer home.
        if (pushLocation()->isEqualToLocation(place))
            removeAllPushLocations();
        // With no such place set, the getter answers an identity without a key, which equals
        // nothing. The comparison is then false without a separate check for an empty list.
        if (pollenPushLocation()->isEqualToLocation(place))
            removeAllPollenPushLocations();
        if (homeLocation()->isEqualToLocation(place))
            removeAllHomeLocations();
    }
    archiveFavorites();
}

// Unlike removing a single favourite, this posts no favourite-change notification and leaves the
// push, pollen and home places as they are. Observers of the list are told once.
void NRVLocationManager::removeAllFavorites()
{
    platform::DeferringMutex::Section section(m_lock);
    m_favoriteLocations.clear();
    announceFavorites();
    archiveFavorites();
}

bool NRVLocationManager::favoritesContainsLocation(const std::shared_ptr<NRVLocationIdentity>& place) const
{
    return favoriteForLocation(place) != nullptr;
}

std::shared_ptr<NRVLocationIdentity> NRVLocationManager::favoriteForLocation(
    const std::shared_ptr<NRVLocationIdentity>& place) const
{
    platform::DeferringMutex::Section section(m_lock);
    return matching(m_favoriteLocations, place);
}

// Looks the place up in the cache by its favourite entry when there is one, since that entry
// carries the nickname, and otherwise by the place itself. Without a cache, a place or a cached
// record there is no name. The lock is released again before the cache is asked.
std::optional<std::string> NRVLocationManager::favoriteNameForLocation(
    const std::shared_ptr<NRVLocationIdentity>& place)
{
    auto cache = locationDataCache();
    if (!cache || !place)
        return std::nullopt;
    auto favorite = favoriteForLocation(place);
    auto record = cache->cachedLocation(favorite ? favorite : place);
    if (!record)
        return std::nullopt;
    return record->displayName();
}

void NRVLocationManager::setNicknameForFavoriteLocation(
    const std::optional<std::string>& nickname, const std::shared_ptr<NRVLocationIdentity>& place)
{
    // An empty string is turned into no nickname here, so the entries do not have to tell the two
    // apart.
    auto name = nickname && nickname->empty() ? std::nullopt : nickname;
    platform::DeferringMutex::Section section(m_lock);
    if (auto entry = matching(m_favoriteLocations, place))
        entry->setNickname(name);
    // The same place can be a separate object in each list, because these lists keep the object
    // they were given while favourites keep its identity. Each match has to be renamed on its own.
    for (auto list : { PushList, PollenList, HomeList }) {
        if (auto entry = matching(listLocked(list), place))
            entry->setNickname(name);
    }
    archiveFavorites();
    // All three lists are archived whether or not they had a match, so list observers hear all
    // three names.
    for (auto list : { PushList, PollenList, HomeList })
        archive(list);
}

// The target index refers to the list after the entry has been taken out. With A, B, C, D, moving
// 0 to 2 leaves B, C, D and gives B, C, A, D. Moving 0 to 3 finds only three entries left and
// appends, as does any larger target. An out-of-range source is logged and changes nothing.
void NRVLocationManager::moveFavoriteFromIndexToIndex(size_t from, size_t to)
{
    if (from == to)
        return;
    platform::DeferringMutex::Section section(m_lock);
    if (from >= m_favoriteLocations.size()) {
        platform::logFormat("Favorite index %lu is out of range (%lu favorites); nothing moved",
            static_cast<unsigned long>(from), static_cast<unsigned long>(m_favoriteLocations.size()));
        return;
    }
    auto place = m_favoriteLocations[from];
    m_favoriteLocations.erase(m_favoriteLocations.begin() + static_cast<ptrdiff_t>(from));
    if (to < m_favoriteLocations.size())
        m_favoriteLocations.insert(m_favoriteLocations.begin() + static_cast<ptrdiff_t>(to), place);
    else
        m_favoriteLocations.push_back(place);
    archiveFavorites();
}

NRVLocationManager::Places NRVLocationManager::allLocations()
{
    platform::DeferringMutex::Section section(m_lock);
    Places places(m_favoriteLocations.rbegin(), m_favoriteLocations.rend());
    // May load the current place from the defaults, which is why this method is not const.
    auto current = currentLocation();
    // The empty identity stands for no current place and is no place to list.
    if (current->type() != NRVLocationIdentity::kTypeEmpty && !matching(m_favoriteLocations, current))
        places.push_back(current);
    return places;
}

void NRVLocationManager::archiveFavorites()
{
    // Storing while the lock is held keeps two threads from writing their lists in the wrong
    // order, which could leave the older one in the defaults.
    platform::DeferringMutex::Section section(m_lock);
    storePlaces(m_favoriteLocations, kFavoriteLocationData);
}

void NRVLocationManager::loadFavoritesFromArchive()
{
    // Reading and decoding happen before the lock is taken, so other threads wait just for the
    // swap.
    auto places = loadPlaces(kFavoriteLocationData);
    platform::DeferringMutex::Section section(m_lock);
    m_favoriteLocations = std::move(places);
}

void NRVLocationManager::addFavoriteLocationsObserver(const void* observer, std::function<void()> callback)
{
    m_favoriteLocationsObservers.add(observer, std::move(callback));
}

void NRVLocationManager::removeFavoriteLocationsObserver(const void* observer)
{
    m_favoriteLocationsObservers.remove(observer);
}

// The single-place lists.

NRVLocationManager::Places& NRVLocationManager::listLocked(SinglePlaceList list) { return m_singlePlaceLists[list]; }

const NRVLocationManager::Places& NRVLocationManager::listLocked(SinglePlaceList list) const
{
    return m_singlePlaceLists[list];
}

// A new list needs a case here, in pushType and in listName. Without one it would fall through to
// the home list's key and overwrite the home place.
const char* NRVLocationManager::defaultsKey(SinglePlaceList list)
{
    switch (list) {
    case PushList:
        return kPushLocationData;
    case PollenList:
        return kPollenLocationData;
    case HomeList:
    case SinglePlaceListCount:
        break;
    }
    return kHomeLocationData;
}

// Callers must test whether a type is present, not its value: severe weather is type 0, which
// would read as false if unwrapped first.
std::optional<int> NRVLocationManager::pushType(SinglePlaceList list)
{
    switch (list) {
    case PushList:
        return kPushTypeSevereWeather;
    case PollenList:
        return kPushTypePollen;
    case HomeList:
    case SinglePlaceListCount:
        break;
    }
    return std::nullopt;
}

NRVLocationManager::Places NRVLocationManager::copyOf(SinglePlaceList list) const
{
    platform::DeferringMutex::Section section(m_lock);
    return listLocked(list);
}

// Appends without limiting the list to one place; replacing the old one is up to set(). The object
// is stored as passed in, and a duplicate or null place is not registered but still leads to an
// archive.
void NRVLocationManager::add(SinglePlaceList list, const std::shared_ptr<NRVLocationIdentity>& place)
{
    platform::DeferringMutex::Section section(m_lock);
    if (place && !matching(listLocked(list), place)) {
        listLocked(list).push_back(place);
        if (auto type = pushType(list)) {
            m_lock.defer([place, type = *type] {
                NRVPushRegister::sharedInstance()->registerDeviceForLocationType(deviceToken(), place, type);
            });
        }
    }
    archive(list);
}

// Null returns before anything is archived. For the pollen list the server is told even when no
// entry matched.
void NRVLocationManager::remove(SinglePlaceList list, const std::shared_ptr<NRVLocationIdentity>& place)
{
    platform::DeferringMutex::Section section(m_lock);
    if (!place)
        return;
    if (auto entry = matching(listLocked(list), place))
        std::erase(listLocked(list), entry);
    // Only the pollen list tells the server; a severe-weather place is unregistered by
    // removeAllPushLocations.
    if (list == PollenList) {
        m_lock.defer([place] {
            NRVPushRegister::sharedInstance()->removeLocationForDeviceType(place, deviceToken(), kPushTypePollen);
        });
    }
    archive(list);
}

void NRVLocationManager::removeAll(SinglePlaceList list)
{
    platform::DeferringMutex::Section section(m_lock);
    if (auto type = pushType(list)) {
        // The list is copied into the callback now, because it is cleared before the callback
        // runs. Capturing a reference would leave nothing to unregister.
        m_lock.defer([places = listLocked(list), type = *type] {
            for (auto& entry : places)
                NRVPushRegister::sharedInstance()->removeLocationForDeviceType(entry, deviceToken(), type);
        });
    }
    listLocked(list).clear();
    archive(list);
}

void NRVLocationManager::set(SinglePlaceList list, const std::shared_ptr<NRVLocationIdentity>& place)
{
    platform::DeferringMutex::Section section(m_lock);
    // The same place again changes nothing: removing and registering it anew would race at the
    // push server.
    auto current = head(list);
    if (place && current && current->isEqualToLocation(place))
        return;
    // Removal comes first so that the old place's unregistration is queued ahead of the new
    // registration. A null place gets past the check above, is ignored by add, and so just clears
    // the list.
    removeAll(list);
    add(list, place);
    archive(list);
}

// Null when the list is empty. set() needs that distinction, while the public getters replace it
// with an empty identity.
std::shared_ptr<NRVLocationIdentity> NRVLocationManager::head(SinglePlaceList list) const
{
    platform::DeferringMutex::Section section(m_lock);
    auto& places = listLocked(list);
    return places.empty() ? nullptr : places.front();
}

std::shared_ptr<NRVLocationIdentity> NRVLocationManager::entryFor(
    SinglePlaceList list, const std::shared_ptr<NRVLocationIdentity>& place) const
{
    platform::DeferringMutex::Section section(m_lock);
    return matching(listLocked(list), place);
}

// Every call queues a notice to the list observers, including the public archive methods, which
// change nothing. Methods that archive through here need no announcement of their own.
void NRVLocationManager::archive(SinglePlaceList list)
{
    platform::DeferringMutex::Section section(m_lock);
    storePlaces(listLocked(list), defaultsKey(list));
    m_lock.defer([this, name = listName(list)] { m_listsObservers.notify(name); });
}

// These strings are what observers compare against, and they differ from the keys in the defaults:
// the pollen list is announced as "pollenPushLocations" but stored under "pollenLocationData".
const char* NRVLocationManager::listName(SinglePlaceList list)
{
    switch (list) {
    case PushList:
        return "pushLocations";
    case PollenList:
        return "pollenPushLocations";
    case HomeList:
    case SinglePlaceListCount:
        break;
    }
    return "homeLocations";
}

// Favourites have two audiences: their own observers, called without an argument, and the
// observers of all lists, called with the list's key. archiveFavorites does not announce, so a
// method that changes the list has to call this.
void NRVLocationManager::announceFavorites() const
{
    m_lock.defer([this] {
        m_favoriteLocationsObservers.notify();
        m_listsObservers.notify(kFavoriteLocationsKey);
    });
}

void NRVLocationManager::announceFavoriteChange(const std::shared_ptr<NRVLocationIdentity>& place, const char* status)
{
    // Built at once, so the message holds the identifier as it is now, for example "USGA0028:1",
    // whatever happens to the place before posting.
    auto userInfo
        = platform::Value::makeDictionary({ { kFavoriteNotificationLocationIdKey, place->identifierAsString() },
            { kFavoriteNotificationLocationStatusKey, status } });
    // The captured pointer keeps the manager alive until the notification is posted with it as
    // sender.
    m_lock.defer([self = sharedAs<NRVLocationManager>(), userInfo] {
        platform::NotificationCenter::defaultCenter()->postNotificationName(
            kLocationFavoriteUpdatedNotification, self, userInfo);
    });
}

void NRVLocationManager::addListsObserver(const void* observer, std::function<void(std::string)> callback)
{
    m_listsObservers.add(observer, std::move(callback));
}

void NRVLocationManager::removeListsObserver(const void* observer) { m_listsObservers.remove(observer); }

// Replaces the list in memory with the stored one. Observers are not told and no place is
// registered, so unsaved entries would be lost silently.
void NRVLocationManager::load(SinglePlaceList list)
{
    auto places = loadPlaces(defaultsKey(list));
    platform::DeferringMutex::Section section(m_lock);
    listLocked(list) = std::move(places);
}

NRVLocationManager::Places NRVLocationManager::pushLocations() const { return copyOf(PushList); }
void NRVLocationManager::addPushLocation(const std::shared_ptr<NRVLocationIdentity>& place) { add(PushList, place); }
void NRVLocationManager::removePushLocation(const std::shared_ptr<NRVLocationIdentity>& place)
{
    remove(PushList, place);
}
void NRVLocationManager::removeAllPushLocations() { removeAll(PushList); }
void NRVLocationManager::setPushLocation(const std::shared_ptr<NRVLocationIdentity>& place) { set(PushList, place); }

// The empty identity is new on each call and not kept in the list, so changing it has no effect on
// the manager. An answer of type 0 means that no place is set.
std::shared_ptr<NRVLocationIdentity> NRVLocationManager::pushLocation() const
{
    auto place = head(PushList);
    return place ? place : std::make_shared<NRVLocationIdentity>();
}

bool NRVLocationManager::pushLocationsContainsLocation(const std::shared_ptr<NRVLocationIdentity>& place) const
{
    return entryFor(PushList, place) != nullptr;
}

std::shared_ptr<NRVLocationIdentity> NRVLocationManager::pushLocationForLocation(
    const std::shared_ptr<NRVLocationIdentity>& place) const
{
    return entryFor(PushList, place);
}

// Also makes the list observers hear "pushLocations", even if the list is the same as before.
void NRVLocationManager::archivePushLocations() { archive(PushList); }
void NRVLocationManager::loadPushLocationsFromArchive() { load(PushList); }

NRVLocationManager::Places NRVLocationManager::pollenPushLocations() const { return copyOf(PollenList); }
void NRVLocationManager::addPollenPushLocation(const std::shared_ptr<NRVLocationIdentity>& place)
{
    add(PollenList, place);
}

void NRVLocationManager::removePollenPushLocation(const std::shared_ptr<NRVLocationIdentity>& place)
{
    remove(PollenList, place);
}

void NRVLocationManager::removeAllPollenPushLocations() { removeAll(PollenList); }
void NRVLocationManager::setPollenPushLocation(const std::shared_ptr<NRVLocationIdentity>& place)
{
    set(PollenList, place);
}

// Follows the same rule as pushLocation: callers get an identity of type 0 instead of null.
std::shared_ptr<NRVLocationIdentity> NRVLocationManager::pollenPushLocation() const
{
    auto place = head(PollenList);
    return place ? place : std::make_shared<NRVLocationIdentity>();
}

bool NRVLocationManager::pollenPushLocationsContainsLocation(const std::shared_ptr<NRVLocationIdentity>& place) const
{
    return entryFor(PollenList, place) != nullptr;
}

std::shared_ptr<NRVLocationIdentity> NRVLocationManager::pollenPushLocationForLocation(
    const std::shared_ptr<NRVLocationIdentity>& place) const
{
    return entryFor(PollenList, place);
}

void NRVLocationManager::archivePollenPushLocations() { archive(PollenList); }
void NRVLocationManager::loadPollenPushLocationsFromArchive() { load(PollenList); }

NRVLocationManager::Places NRVLocationManager::homeLocations() const { return copyOf(HomeList); }
void NRVLocationManager::addHomeLocation(const std::shared_ptr<NRVLocationIdentity>& place) { add(HomeList, place); }
void NRVLocationManager::removeHomeLocation(const std::shared_ptr<NRVLocationIdentity>& place)
{
    remove(HomeList, place);
}
// The home list has no push type, so this clears and archives it without contacting the push
// server.
void NRVLocationManager::removeAllHomeLocations() { removeAll(HomeList); }
void NRVLocationManager::setHomeLocation(const std::shared_ptr<NRVLocationIdentity>& place) { set(HomeList, place); }

std::shared_ptr<NRVLocationIdentity> NRVLocationManager::homeLocation() const
{
    auto place = head(HomeList);
    return place ? place : std::make_shared<NRVLocationIdentity>();
}

bool NRVLocationManager::homeLocationsContainsLocation(const std::shared_ptr<NRVLocationIdentity>& place) const
{
    return entryFor(HomeList, place) != nullptr;
}

std::shared_ptr<NRVLocationIdentity> NRVLocationManager::homeLocationForLocation(
    const std::shared_ptr<NRVLocationIdentity>& place) const
{
    return entryFor(HomeList, place);
}

void NRVLocationManager::archiveHomeLocations() { archive(HomeList); }
void NRVLocationManager::loadHomeLocationsFromArchive() { load(HomeList); }

// Use counts.

platform::Value NRVLocationManager::popRank() const
{
    platform::DeferringMutex::Section section(m_lock);
    return m_popRank;
}

// Whatever is not a dictionary becomes an empty one, because setCurrentLocation looks up and sets
// entries without checking. The counts change in memory and are stored by archivePopRankData.
void NRVLocationManager::setPopRank(platform::Value popRank)
{
    platform::DeferringMutex::Section section(m_lock);
    m_popRank = popRank.isDictionary() ? std::move(popRank) : platform::Value::makeDictionary();
}

void NRVLocationManager::loadPopRanksFromArchive()
{
    // Stays empty when the entry is absent, does not decode or decodes to something else, so
    // loading replaces earlier counts in each case.
    platform::Value popRank = platform::Value::makeDictionary();
    auto stored = KZServiceDefaults::objectForKey(kPopRankData);
    if (auto* data = stored ? stored->data() : nullptr) {
        auto value = platform::KeyedUnarchiver::unarchiveValueWithData(*data);
        if (value && value->isDictionary())
            popRank = std::move(*value);
    }
    setPopRank(std::move(popRank));
}

// Called by setCurrentLocation with the lock already held. If the counts cannot be archived, the
// stored ones stay.
void NRVLocationManager::archivePopRankData()
{
    platform::DeferringMutex::Section section(m_lock);
    if (auto data = platform::KeyedArchiver::archivedDataWithRootValue(m_popRank))
        KZServiceDefaults::setObjectForKey(platform::Value(std::move(*data)), kPopRankData);
    KZServiceDefaults::synchronize();
}

// GPS place.

void NRVLocationManager::updateLocationWithGPS(NRVLocation::Coordinate coordinate)
{
    // First of three steps. The cache turns the coordinate into a place,
    // locationFromCoordinatesUpdated asks for its data, and locationDataChanged receives the
    // record. Without a cache the request ends here with a log line.
    auto cache = locationDataCache();
    if (!cache) {
        platform::log("No location-data cache to resolve the GPS position");
        return;
    }
    // A pending lookup must not keep the manager alive, so the callback holds a weak pointer and
    // an answer that arrives too late is dropped.
    std::weak_ptr<NRVLocationManager> weakThis = weakAs<NRVLocationManager>();
    cache->getLocationForCoordinatesCallback(coordinate, [weakThis](const std::shared_ptr<NRVLocationIdentity>& place) {
        if (auto self = weakThis.lock())
            self->locationFromCoordinatesUpdated(place);
    });
}

// Second step: names the manager as delegate for the place, so that its record arrives in
// locationDataChanged. A coordinate that gave no place ends the search without an announcement.
void NRVLocationManager::locationFromCoordinatesUpdated(const std::shared_ptr<NRVLocationIdentity>& place)
{
    auto cache = locationDataCache();
    if (!cache || !place)
        return;
    cache->startListeningForLocationIdDelegate(place, sharedAs<NRVLocationManager>());
}

void NRVLocationManager::locationDataChanged(const std::shared_ptr<NRVLocation>& record)
{
    // Stored before the notification is posted, so a receiver that reads currentGPSLocation finds
    // this record. The GPS observers run first, and the user's current place is left alone.
    setCurrentGPSLocation(record);
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        kUpdateSucceededCurrentLocationWithGPSNotification, record);
}

std::shared_ptr<NRVLocation> NRVLocationManager::currentGPSLocation() const
{
    // The GPS record has its own lock, so reading it does not wait while a list is being archived.
    std::lock_guard lock(m_gpsLock);
    return m_currentGPSLocation;
}

void NRVLocationManager::setCurrentGPSLocation(std::shared_ptr<NRVLocation> record)
{
    {
        // The block ends before the observers are notified. This mutex cannot be taken twice by
        // one thread, so an observer that read currentGPSLocation inside it would deadlock.
        // Setting the same record again notifies as well.
        std::lock_guard lock(m_gpsLock);
        m_currentGPSLocation = std::move(record);
    }
    m_currentGPSLocationObservers.notify();
}

void NRVLocationManager::addCurrentGPSLocationObserver(const void* observer, std::function<void()> callback)
{
    m_currentGPSLocationObservers.add(observer, std::move(callback));
}

void NRVLocationManager::removeCurrentGPSLocationObserver(const void* observer)
{
    m_currentGPSLocationObservers.remove(observer);
}
