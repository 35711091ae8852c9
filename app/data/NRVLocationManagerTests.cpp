/*
 * Drives the location manager through its public calls and checks four results: what it returns,
 * what it writes to the service defaults, which observers it tells, and which requests reach the
 * fake transport. Every test creates its TestEnvironment before it touches the manager, because
 * the expected results assume empty defaults and a manager without places. The helpers build
 * places either as bare identities or as full records, so that tests can see which form was kept.
 * Tests that set alert places also install a fake transport and a device token, and at their end
 * answer the open requests and let the run loop go idle.
 */
#include "app/data/NRVCurrentLocationChange.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationDataCacheInterface.h"
#include "app/data/NRVLocationManager.h"
#include "app/data/NRVTestPlaces.h"
#include "app/services/NRVSettingsService.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/testing/ThreadProbe.h"
#include "platform/values/KeyedUnarchiver.h"

#include <gtest/gtest.h>

namespace {

// The nickname is set only when one is passed. The check is needed because building a std::string
// from a null pointer is undefined.
std::shared_ptr<NRVLocationIdentity> identity(const char* key, const char* nickname = nullptr)
{
    auto place = testPlace(key);
    if (nickname)
        place->setNickname(std::string(nickname));
    return place;
}

// Builds the full record type instead of a bare identity. With the same key it counts as the same
// place as identity(key), so a test can pass either form and then read className() to learn
// whether the manager kept the record or reduced it.
std::shared_ptr<NRVLocation> record(const char* key, const char* city)
{
    auto place = std::make_shared<NRVLocation>();
    place->setKey(std::string(key));
    place->setType(NRVLocationIdentity::kTypeLocationId);
    place->setCountryCode(std::string("US"));
    place->setCity(std::string(city));
    return place;
}

// Keeps the list's order, so comparisons check order as well as content. A place without a key
// still takes up a slot, which keeps the lengths comparable.
std::vector<std::string> keys(const NRVLocationManager::Places& places)
{
    std::vector<std::string> keys;
    for (auto& place : places)
        keys.push_back(place->key().value_or(""));
    return keys;
}

// Collects the notifications of one name.
struct Recorder {
    explicit Recorder(const char* name)
    {
        // The Recorder's own address is the observer token and is also captured by the callback,
        // so a Recorder must stay where it was constructed and not be copied.
        platform::NotificationCenter::defaultCenter()->addObserver(
            this, name, [this](const platform::Notification& n) { notifications.push_back(n); });
    }
    // Without this the centre would keep a callback into a destroyed object. Tests declare the
    // Recorder after the environment, so it is destroyed, and unregistered, first.
    ~Recorder() { platform::NotificationCenter::defaultCenter()->removeObserver(this); }
    std::vector<platform::Notification> notifications;
};

// The location-data cache as the manager sees it: resolves every coordinate to one place and
// delivers its stored record to each listener.
class FakeLocationDataCache : public NRVLocationDataCacheInterface {
public:
    // Calls back before returning, so a test can check the outcome right after
    // updateLocationWithGPS() without running the loop.
    void getLocationForCoordinatesCallback(NRVLocation::Coordinate coordinate, ResolvedPlaceCallback callback) override
    {
        lastCoordinate = coordinate;
        callback(identity("USGA0028"));
    }
    // Registers the listener first and then delivers the stored record, if there is one, within
    // the same call. A place without a record registers silently and hears nothing until a test
    // calls its listener.
    void startListeningForLocationIdDelegate(const std::shared_ptr<NRVLocationIdentity>& place,
        const std::shared_ptr<ApplicationCacheLocationChangedDelegate>& listener) override
    {
        // The shared pointer keeps the listener alive, so a test can send it a later record by
        // hand.
        listeners.push_back(listener);
        if (auto stored = cachedLocation(place))
            listener->locationDataChanged(stored);
    }
    // Records are found by the full identifier, such as "USGA0028:1", and not by the key alone. An
    // unknown place gives null.
    std::shared_ptr<NRVLocation> cachedLocation(const std::shared_ptr<NRVLocationIdentity>& place) override
    {
        auto found = records.find(place->identifierAsString());
        return found == records.end() ? nullptr : found->second;
    }
    std::map<std::string, std::shared_ptr<NRVLocation>> records;
    std::vector<std::shared_ptr<ApplicationCacheLocationChangedDelegate>> listeners;
    // Empty until the first lookup, which lets a test tell "never asked" from "asked with these
    // coordinates".
    std::optional<NRVLocation::Coordinate> lastCoordinate;
};

} // namespace

// A single place that was never set reads as an identity of the empty type, not as null, so
// callers can dereference the result. The lists are empty, and the rank is a dictionary even
// before anything has been counted.
TEST(NRVLocationManager, FreshInstallHasNoPlaces)
{
    platform::TestEnvironment env;
    auto manager = NRVLocationManager::sharedInstance();
    EXPECT_EQ(manager->currentLocation()->type(), NRVLocationIdentity::kTypeEmpty);
    EXPECT_FALSE(manager->hasValidCurrentLocation());
    EXPECT_EQ(manager->pushLocation()->type(), NRVLocationIdentity::kTypeEmpty);
    EXPECT_EQ(manager->pollenPushLocation()->type(), NRVLocationIdentity::kTypeEmpty);
    EXPECT_EQ(manager->homeLocation()->type(), NRVLocationIdentity::kTypeEmpty);
    EXPECT_TRUE(manager->favoriteLocations().empty());
    EXPECT_TRUE(manager->allLocations().empty());
    EXPECT_TRUE(manager->popRank().isDictionary());
}

// Setting the current place has three effects: a notification with the old and new place, a stored
// identity, and a raised count in the rank. All three depend on the place really changing.
TEST(NRVLocationManager, SettingTheCurrentPlaceStoresABareIdentityAndPostsOnce)
{
    platform::TestEnvironment env;
    Recorder posted(NRVLocationManager::kCurrentLocationUpdatedNotification);
    auto manager = NRVLocationManager::sharedInstance();
    auto atlanta = record("USGA0028", "Atlanta");
    atlanta->setNickname(std::string("Home town"));

    manager->setCurrentLocation(atlanta);
    ASSERT_EQ(posted.notifications.size(), 1u);
    auto change = std::dynamic_pointer_cast<NRVCurrentLocationChange>(posted.notifications[0].object);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->oldLocation()->type(), NRVLocationIdentity::kTypeEmpty);
    // Compares pointers: the notification carries the very object that was passed in, nickname
    // included, although the stored form is reduced.
    EXPECT_EQ(change->newLocation(), atlanta);

    // Reads the defaults directly, since asking the manager would not show what was written.
    auto stored = KZServiceDefaults::objectForKey(NRVLocationManager::kCurrentLocationData);
    ASSERT_TRUE(stored && stored->data());
    auto decoded = platform::KeyedUnarchiver::unarchiveObjectWithData(*stored->data());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->className(), "NRVLocationIdentity");
    auto decodedIdentity = std::static_pointer_cast<NRVLocationIdentity>(decoded);
    EXPECT_EQ(decodedIdentity->key(), "USGA0028");
    // The record had the nickname "Home town"; the stored current place drops it.
    EXPECT_FALSE(decodedIdentity->nickname());
    // The rank counts by identifier, which here is the key, a colon and the type.
    EXPECT_EQ(manager->popRank().optionalInt64("USGA0028:1"), 1);

    // The same place again: nothing posted, nothing counted.
    manager->setCurrentLocation(identity("USGA0028"));
    EXPECT_EQ(posted.notifications.size(), 1u);
    EXPECT_EQ(manager->popRank().optionalInt64("USGA0028:1"), 1);

    // Going to New York and back makes two real changes, so the notifications rise from 1 to 3 and
    // the count for Atlanta from 1 to 2.
    manager->setCurrentLocation(identity("USNY0996"));
    manager->setCurrentLocation(identity("USGA0028"));
    EXPECT_EQ(posted.notifications.size(), 3u);
    EXPECT_EQ(manager->popRank().optionalInt64("USGA0028:1"), 2);

    // A null place is refused: it is logged, nothing is posted, and the previous current place
    // stays.
    manager->setCurrentLocation(nullptr);
    EXPECT_EQ(posted.notifications.size(), 3u);
    EXPECT_TRUE(env.log().contains("are nil"));
    EXPECT_EQ(manager->currentLocation()->key(), "USGA0028");
}

// Observers may call back into the manager, even by way of another thread, so it must not hold its
// lock while it tells them. The test covers both notification types and both kinds of direct
// observer, and also fixes the order in which they hear of a change.
TEST(NRVLocationManager, OthersAreToldWithTheManagerFree)
{
    platform::TestEnvironment env;
    platform::ThreadProbe threads;
    std::vector<std::string> told;
    std::vector<bool> managerWasFree;
    auto manager = NRVLocationManager::sharedInstance();
    // Each one told looks at the manager from another thread.
    auto probe = [&](const std::string& what) {
        told.push_back(what);
        // The probe runs favoriteLocations() on another thread while the callback is still waiting
        // here. If the manager were locked during the callback, that thread could not finish in
        // time and false would be recorded.
        managerWasFree.push_back(threads.finishesInTime([manager] { manager->favoriteLocations(); }));
    };
    // All four registrations use the address of told as their token, so the same address removes
    // them again below.
    auto center = platform::NotificationCenter::defaultCenter();
    center->addObserver(&told, NRVLocationManager::kCurrentLocationUpdatedNotification,
        [&](const platform::Notification&) { probe("current"); });
    center->addObserver(&told, NRVLocationManager::kLocationFavoriteUpdatedNotification,
        [&](const platform::Notification&) { probe("favorite"); });
    manager->addFavoriteLocationsObserver(&told, [&] { probe("favorites"); });
    manager->addListsObserver(&told, [&](const std::string& key) { probe(key); });

    manager->setCurrentLocation(identity("USGA0028"));
    manager->addFavoriteLocation(identity("USNY0996"));
    manager->setHomeLocation(identity("USNY0996"));
    // The callbacks refer to local variables of this test, so they have to be removed before the
    // test returns.
    center->removeObserver(&told);
    manager->removeFavoriteLocationsObserver(&told);
    manager->removeListsObserver(&told);

    // The current place gives one entry. Adding a favourite tells the favourites observer first,
    // then the lists observer with the list's key, and posts the notification last. Setting the
    // home place reports its list three times, even though the list was empty before.
    EXPECT_EQ(told,
        (std::vector<std::string> { "current", "favorites", NRVLocationManager::kFavoriteLocationsKey, "favorite",
            "homeLocations", "homeLocations", "homeLocations" }));
    EXPECT_EQ(managerWasFree, std::vector<bool>(told.size(), true));
}

// Writes places through one manager and reads them through a second one built on the same
// defaults. Both are constructed directly, because sharedInstance() could hand back the first
// manager with its places still in memory.
TEST(NRVLocationManager, PlacesSurviveARelaunch)
{
    platform::TestEnvironment env;
    auto transport = platform::FakeTransport::install();
    NRVSettingsService::sharedInstance()->setApnDeviceToken(platform::Value::Data { 0x01 });
    {
        auto manager = std::make_shared<NRVLocationManager>();
        manager->setCurrentLocation(record("USGA0028", "Atlanta"));
        // Favourites keep a nickname that came with the place, unlike the stored current place.
        manager->addFavoriteLocation(identity("USGA0028", "Home"));
        manager->addFavoriteLocation(record("USNY0996", "New York"));
        manager->setPushLocation(identity("USNY0996"));
        manager->setPollenPushLocation(record("USGA0028", "Atlanta"));
        manager->setHomeLocation(identity("USGA0028"));
    }
    // Setting the alert places sent requests. The loop answers them until none is left, and the
    // idle run then lets the remaining work finish before the second manager is built.
    while (transport->respondToNext({}))
        ;
    env.runUntilIdle();

    auto relaunched = std::make_shared<NRVLocationManager>();
    EXPECT_EQ(relaunched->currentLocation()->key(), "USGA0028");
    EXPECT_TRUE(relaunched->hasValidCurrentLocation());
    // The favourites come back in the order in which they were added.
    EXPECT_EQ(keys(relaunched->favoriteLocations()), (std::vector<std::string> { "USGA0028", "USNY0996" }));
    EXPECT_EQ(relaunched->favoriteLocations()[0]->nickname(), "Home");
    // Favourites keep identities; the alert lists keep what was added.
    EXPECT_EQ(relaunched->favoriteLocations()[1]->className(), "NRVLocationIdentity");
    EXPECT_EQ(relaunched->pushLocation()->key(), "USNY0996");
    EXPECT_EQ(relaunched->pollenPushLocation()->className(), "NRVLocation");
    EXPECT_EQ(relaunched->homeLocation()->key(), "USGA0028");
    // The count also survives and is still 1: loading the current place again does not count as
    // choosing it.
    EXPECT_EQ(relaunched->popRank().optionalInt64("USGA0028:1"), 1);
}

// Covers two sorts of damage: bytes that are no archive, for the favourites and the rank, and a
// value of the wrong type, a string where data belongs, for the current place. The entries are
// written before the manager is requested, so that it meets them when it loads. Each has to read
// as if nothing were stored.
TEST(NRVLocationManager, DamagedEntriesReadAsEmpty)
{
    platform::TestEnvironment env;
    KZServiceDefaults::setObjectForKey(
        platform::Value(platform::Value::Data { 1, 2, 3 }), NRVLocationManager::kFavoriteLocationData);
    KZServiceDefaults::setObjectForKey(platform::Value("not data"), NRVLocationManager::kCurrentLocationData);
    KZServiceDefaults::setObjectForKey(platform::Value(platform::Value::Data { 9 }), NRVLocationManager::kPopRankData);
    auto manager = NRVLocationManager::sharedInstance();
    EXPECT_TRUE(manager->favoriteLocations().empty());
    EXPECT_EQ(manager->currentLocation()->type(), NRVLocationIdentity::kTypeEmpty);
    EXPECT_TRUE(manager->popRank().isDictionary());
}

// Favourites have two channels: a notification naming the place and its status, and a plain
// observer that hears of list changes. The test follows both counts, because they do not always
// move together.
TEST(NRVLocationManager, FavouritesAreAnnouncedAndDuplicatesOnlyRewrite)
{
    platform::TestEnvironment env;
    Recorder posted(NRVLocationManager::kLocationFavoriteUpdatedNotification);
    auto manager = NRVLocationManager::sharedInstance();
    int observed = 0;
    manager->addFavoriteLocationsObserver(&observed, [&] { ++observed; });

    manager->addFavoriteLocation(record("USGA0028", "Atlanta"));
    ASSERT_EQ(posted.notifications.size(), 1u);
    EXPECT_EQ(posted.notifications[0].object, manager);
    EXPECT_EQ(posted.notifications[0].userInfo.optionalString(NRVLocationManager::kFavoriteNotificationLocationIdKey),
        "USGA0028:1");
    EXPECT_EQ(
        posted.notifications[0].userInfo.optionalString(NRVLocationManager::kFavoriteNotificationLocationStatusKey),
        NRVLocationManager::kFavoriteNotificationLocationAdded);
    EXPECT_EQ(observed, 1);
    // The favourite is the bare identity of the record.
    EXPECT_EQ(manager->favoriteLocations()[0]->className(), "NRVLocationIdentity");

    // The stored list is deleted first, so that finding it again below proves that it was
    // rewritten although no favourite was added.
    KZServiceDefaults::removeObjectForKey(NRVLocationManager::kFavoriteLocationData);
    manager->addFavoriteLocation(identity("USGA0028", "Other name"));
    manager->addFavoriteLocation(nullptr);
    // Neither the duplicate nor the null place is announced on either channel.
    EXPECT_EQ(posted.notifications.size(), 1u);
    EXPECT_EQ(observed, 1);
    EXPECT_TRUE(KZServiceDefaults::objectForKey(NRVLocationManager::kFavoriteLocationData));
    EXPECT_TRUE(manager->favoritesContainsLocation(identity("USGA0028")));
    EXPECT_FALSE(manager->favoritesContainsLocation(identity("USNY0996")));

    // Removing a place that is no favourite is still announced.
    manager->removeFavoriteLocation(identity("USNY0996"));
    ASSERT_EQ(posted.notifications.size(), 2u);
    EXPECT_EQ(
        posted.notifications[1].userInfo.optionalString(NRVLocationManager::kFavoriteNotificationLocationStatusKey),
        NRVLocationManager::kFavoriteNotificationLocationRemoved);

    // Clearing the list tells the observer but posts no notification. The observer's count goes
    // from 1 to 3 through the single removal and this call, while the notifications stay at 2.
    manager->removeAllFavorites();
    EXPECT_TRUE(manager->favoriteLocations().empty());
    EXPECT_EQ(posted.notifications.size(), 2u);
    EXPECT_EQ(observed, 3);
    manager->removeFavoriteLocationsObserver(&observed);
}

// Removing a favourite cascades: the same place also leaves both alert lists and the home list,
// and both alert registrations are withdrawn from the server.
TEST(NRVLocationManager, RemovingAFavouriteDropsItsAlertAndHomePlaces)
{
    platform::TestEnvironment env;
    auto transport = platform::FakeTransport::install();
    NRVSettingsService::sharedInstance()->setApnDeviceToken(platform::Value::Data { 0xab });
    auto manager = NRVLocationManager::sharedInstance();
    manager->addFavoriteLocation(identity("USGA0028"));
    manager->setPushLocation(identity("USGA0028"));
    manager->setPollenPushLocation(identity("USGA0028"));
    manager->setHomeLocation(identity("USGA0028"));
    // One registration for each of the two alert places; the home place sends nothing.
    EXPECT_EQ(transport->requestCount(), 2u);

    manager->removeFavoriteLocation(identity("USGA0028"));
    auto requests = transport->requests();
    // Two registrations plus two unregistrations. This differs from removePushLocation(), which
    // empties its list without a request.
    ASSERT_EQ(requests.size(), 4u);
    // An unregistration names the place without the leading "!" that a registration has. The
    // platform at the end of the URL tells the lists apart, and the severe-weather request goes
    // out before the pollen one.
    EXPECT_NE(requests[2].url().find("locations=USGA0028:1:US&"), std::string::npos);
    EXPECT_TRUE(requests[2].url().ends_with("&platform=IPHONEENT"));
    EXPECT_TRUE(requests[3].url().ends_with("&platform=IPHONEENT-POLLEN"));
    EXPECT_TRUE(manager->pushLocations().empty());
    EXPECT_TRUE(manager->pollenPushLocations().empty());
    EXPECT_TRUE(manager->homeLocations().empty());
    while (transport->respondToNext({}))
        ;
    env.runUntilIdle();
}

// Follows the request count through each change of an alert list. The indexes into requests depend
// on the order of the calls, so a step added in between shifts all the later ones.
TEST(NRVLocationManager, AlertPlacesRegisterAndUnregisterAsTheirListsChange)
{
    platform::TestEnvironment env;
    auto transport = platform::FakeTransport::install();
    NRVSettingsService::sharedInstance()->setApnDeviceToken(platform::Value::Data { 0xab });
    auto manager = NRVLocationManager::sharedInstance();

    manager->setPushLocation(identity("USGA0028"));
    EXPECT_EQ(transport->requestCount(), 1u);
    // The same place, even as another object, neither unregisters nor registers again.
    manager->setPushLocation(record("USGA0028", "Atlanta"));
    EXPECT_EQ(transport->requestCount(), 1u);
    // Replacing a place sends two requests, raising the count from 1 to 3: the old place is
    // unregistered first, then the new one is registered. The list afterwards holds the new place
    // alone, so the setter replaces and does not append.
    manager->setPushLocation(identity("USNY0996"));
    auto requests = transport->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[1].url().find("locations=USGA0028:1:US&"), std::string::npos);
    EXPECT_NE(requests[2].url().find("locations=!USNY0996:1:US&"), std::string::npos);
    EXPECT_EQ(keys(manager->pushLocations()), (std::vector<std::string> { "USNY0996" }));

    // Removing the severe-weather place leaves the server alone; the pollen place is unregistered.
    manager->removePushLocation(identity("USNY0996"));
    EXPECT_EQ(transport->requestCount(), 3u);
    EXPECT_TRUE(manager->pushLocations().empty());
    // Adding the pollen place sends the fourth request and removing it the fifth, which is the one
    // at index 4.
    manager->addPollenPushLocation(identity("USNY0996"));
    manager->removePollenPushLocation(identity("USNY0996"));
    requests = transport->requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_TRUE(requests[4].url().ends_with("&platform=IPHONEENT-POLLEN"));
    EXPECT_NE(requests[4].url().find("locations=USNY0996:1:US&"), std::string::npos);

    // The home place never reaches the server.
    manager->setHomeLocation(identity("USGA0028"));
    manager->setHomeLocation(identity("USNY0996"));
    EXPECT_EQ(transport->requestCount(), 5u);
    EXPECT_EQ(manager->homeLocation()->key(), "USNY0996");
    while (transport->respondToNext({}))
        ;
    env.runUntilIdle();
}

TEST(NRVLocationManager, MovingFavourites)
{
    // Each row starts from A, B, C. The last field says whether the move is expected to write the
    // stored list.
    struct Case {
        size_t from;
        size_t to;
        std::vector<std::string> expected;
        bool rewrites;
    };
    // The target index applies after the place has been taken out, and one beyond the end means
    // the end. For 1 to 5, removing B leaves A, C, and B goes last, giving A, C, B. For 0 to 2,
    // removing A leaves B, C, and A goes in at 2. Moving a place onto itself, or from an index
    // that does not exist, changes and writes nothing.
    const Case cases[] = {
        { 1, 5, { "A", "C", "B" }, true },
        { 0, 2, { "B", "C", "A" }, true },
        { 2, 0, { "C", "A", "B" }, true },
        { 0, 0, { "A", "B", "C" }, false },
        { 7, 0, { "A", "B", "C" }, false },
    };
    for (auto& c : cases) {
        // A new environment for each row, so that the favourites of the previous row are gone.
        platform::TestEnvironment env;
        auto manager = NRVLocationManager::sharedInstance();
        for (auto key : { "A", "B", "C" })
            manager->addFavoriteLocation(identity(key));
        // Adding the favourites has already written the list. Deleting it here means that a stored
        // entry after the move can only come from the move.
        KZServiceDefaults::removeObjectForKey(NRVLocationManager::kFavoriteLocationData);
        manager->moveFavoriteFromIndexToIndex(c.from, c.to);
        EXPECT_EQ(keys(manager->favoriteLocations()), c.expected) << c.from << " to " << c.to;
        EXPECT_EQ(KZServiceDefaults::objectForKey(NRVLocationManager::kFavoriteLocationData).has_value(), c.rewrites);
    }
    // Without favourites, index 3 does not exist; the move is logged and otherwise ignored.
    platform::TestEnvironment env;
    NRVLocationManager::sharedInstance()->moveFavoriteFromIndexToIndex(3, 1);
    EXPECT_TRUE(env.log().contains("out of range"));
}

// Checks two things that span the lists: the merged list of all places, and nicknames, which have
// to stay the same wherever a place is kept.
TEST(NRVLocationManager, AllLocationsAndNicknames)
{
    platform::TestEnvironment env;
    auto transport = platform::FakeTransport::install();
    NRVSettingsService::sharedInstance()->setApnDeviceToken(platform::Value::Data { 0xab });
    auto manager = NRVLocationManager::sharedInstance();
    for (auto key : { "A", "B", "C" })
        manager->addFavoriteLocation(identity(key));
    manager->setCurrentLocation(identity("D"));
    // Favourites come out in reverse order of adding, followed by the current place when it is no
    // favourite.
    EXPECT_EQ(keys(manager->allLocations()), (std::vector<std::string> { "C", "B", "A", "D" }));
    // B is already a favourite, so it is not listed a second time as the current place.
    manager->setCurrentLocation(identity("B"));
    EXPECT_EQ(keys(manager->allLocations()), (std::vector<std::string> { "C", "B", "A" }));

    manager->setPushLocation(identity("B"));
    manager->setPollenPushLocation(identity("B"));
    manager->setHomeLocation(identity("B"));
    // Naming a favourite also renames the copy in the alert list, which was added before the name
    // existed.
    manager->setNicknameForFavoriteLocation(std::string("Work"), identity("B"));
    EXPECT_EQ(manager->favoriteForLocation(identity("B"))->nickname(), "Work");
    EXPECT_EQ(manager->pushLocation()->nickname(), "Work");
    // An empty name removes the nickname in all four places, instead of storing an empty one.
    manager->setNicknameForFavoriteLocation(std::string(), identity("B"));
    for (auto& place : { manager->favoriteForLocation(identity("B")), manager->pushLocation(),
             manager->pollenPushLocation(), manager->homeLocation() })
        EXPECT_FALSE(place->nickname());
    // Written as well: a relaunch sees the cleared names.
    EXPECT_FALSE(std::make_shared<NRVLocationManager>()->homeLocation()->nickname());
    while (transport->respondToNext({}))
        ;
    env.runUntilIdle();
}

// Follows a position through the whole chain: the coordinates go to the cache, the cache answers
// with a place, the manager starts listening for that place, and the record delivered to the
// listener becomes the GPS place and is posted.
TEST(NRVLocationManager, GPSPlaceComesThroughTheLocationDataCache)
{
    platform::TestEnvironment env;
    auto manager = NRVLocationManager::sharedInstance();
    // Without a cache nothing happens.
    manager->updateLocationWithGPS({ 33.75, -84.39 });
    EXPECT_FALSE(manager->currentGPSLocation());
    EXPECT_FALSE(manager->favoriteNameForLocation(identity("USGA0028")));

    auto cache = std::make_shared<FakeLocationDataCache>();
    // The key has to equal identifierAsString() of the place that the fake resolves to, or no
    // record would be delivered.
    cache->records["USGA0028:1"] = record("USGA0028", "Atlanta");
    // The manager already exists and has tried one update without a cache. That the next update
    // works shows that the provider is not consulted just once.
    NRVLocationManager::setLocationDataCacheProvider([cache] { return cache; });
    Recorder posted(NRVLocationManager::kUpdateSucceededCurrentLocationWithGPSNotification);

    manager->updateLocationWithGPS({ 33.75, -84.39 });
    ASSERT_TRUE(cache->lastCoordinate);
    EXPECT_DOUBLE_EQ(cache->lastCoordinate->latitude, 33.75);
    ASSERT_TRUE(manager->currentGPSLocation());
    EXPECT_EQ(manager->currentGPSLocation()->city(), "Atlanta");
    ASSERT_EQ(posted.notifications.size(), 1u);
    // The notification carries the GPS place itself as its object, not the manager as the
    // favourite notification does.
    EXPECT_EQ(posted.notifications[0].object, manager->currentGPSLocation());

    // The manager keeps listening: a later record of that place becomes the GPS place too.
    auto newer = record("USGA0028", "Atlanta (newer)");
    // One update registers exactly one listener, so the record delivered next arrives once and
    // raises the notifications from 1 to 2.
    ASSERT_EQ(cache->listeners.size(), 1u);
    cache->listeners[0]->locationDataChanged(newer);
    EXPECT_EQ(manager->currentGPSLocation(), newer);
    EXPECT_EQ(posted.notifications.size(), 2u);

    // Names come from the stored record.
    manager->addFavoriteLocation(identity("USGA0028"));
    EXPECT_EQ(manager->favoriteNameForLocation(identity("USGA0028")), cache->records["USGA0028:1"]->displayName());
    // New York is neither a favourite nor in the cache, so it has no name.
    EXPECT_FALSE(manager->favoriteNameForLocation(identity("USNY0996")));

    manager->setGpsSearching(true);
    EXPECT_TRUE(manager->gpsSearching());
}
