/*
 * Checks the cache through its listeners, its files and the requests it sends, mostly as the
 * factory makes it. A typical test stores a record or leaves it out, starts a listener, runs the
 * queued work and compares the listener's history with the paths the transport saw. Registering
 * for the current place waits for the main queue, while a stored record of a named place is
 * delivered within the call, so where runUntilIdle stands is part of what is tested.
 */
#include "app/cache/ApplicationCache.h"

#include "app/cache/ApplicationCacheConfigurationChangedDelegate.h"
#include "app/cache/ApplicationCacheTestSupport.h"
#include "app/cache/MemoryApplicationCache.h"
#include "app/data/NRVMobileAppConfig.h"
#include "app/data/NRVPOIList.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/ThreadProbe.h"

// Age does not hold a delivery back: at 3600 the record already counts as invalid, yet it is
// handed over within the call and listening to it sends no request.
TEST_F(ApplicationCacheTest, AStoredRecordIsDeliveredAtOnceWhateverItsAge)
{
    storeAged("USGA0028", 3600);
    auto listener = std::make_shared<RecordingListener>();
    auto place = makePlace("USGA0028");
    place->setNickname("Home");
    cache()->startListeningForLocationIdDelegate(place, listener);

    ASSERT_EQ(listener->heard, std::vector<std::string> { "USGA0028:1" });
    EXPECT_TRUE(listener->records[0]->isInvalid());
    EXPECT_EQ(listener->records[0]->nickname(), "Home") << "the listener's name for the place is kept";
    m_env.runUntilIdle();
    EXPECT_TRUE(sentRequests().empty());
}

// Three starts, two of them by the same listener, must come down to one request and one telling
// each. The hooks write to a shared list because the listeners' own histories could not show who
// came first.
TEST_F(ApplicationCacheTest, APlaceWithoutARecordIsRequestedOnceAndEveryListenerToldInOrder)
{
    auto first = std::make_shared<RecordingListener>();
    auto second = std::make_shared<RecordingListener>();
    std::vector<std::string> order;
    first->onChange = [&](auto&) { order.push_back("first"); };
    second->onChange = [&](auto&) { order.push_back("second"); };
    cache()->startListeningForLocationIdDelegate(makePlace("USGA0028"), first);
    cache()->startListeningForLocationIdDelegate(makePlace("USGA0028"), second);
    cache()->startListeningForLocationIdDelegate(makePlace("USGA0028"), first);
    m_env.runUntilIdle();
    EXPECT_EQ(sentRequests(), std::vector<std::string> { aggregatePath("USGA0028:1") });
    EXPECT_TRUE(first->heard.empty());

    answerAll();
    EXPECT_EQ(order, (std::vector<std::string> { "first", "second" }));
    EXPECT_TRUE(platform::FileManager::defaultManager()->fileExistsAtPath(folder() / "USGA0028:1.LocationCache"))
        << "storing creates the folder";
}

// With an empty current place there is nothing to ask for, but the listener must still be on the
// current-place list, which is what lets it follow a place chosen later.
TEST_F(ApplicationCacheTest, TheEmptyPlaceIsNeitherRequestedNorDelivered)
{
    auto listener = std::make_shared<RecordingListener>();
    cache()->startListeningForCurrentLocationWithDelegate(listener);
    m_env.runUntilIdle();
    EXPECT_TRUE(sentRequests().empty());
    EXPECT_TRUE(listener->heard.empty());
    EXPECT_EQ(cache()->currentLocationListeners().size(), 1u);
}

TEST_F(ApplicationCacheTest, CurrentPlaceListenersRegisterOnTheMainQueueAndFollowThePlace)
{
    cache();
    manager()->setCurrentLocation(makePlace("USGA0028"));
    storeAged("USNY0996", 10);
    auto listener = std::make_shared<RecordingListener>();
    cache()->startListeningForCurrentLocationWithDelegate(listener);
    EXPECT_TRUE(cache()->currentLocationListeners().empty()) << "registered after the call returns";
    m_env.runUntilIdle();
    EXPECT_EQ(cache()->listenersForLocationId("USGA0028:1").size(), 1u);

    // No loop run follows this line: the move from one place's list to the other's and the
    // delivery of the stored record both happen within the call.
    manager()->setCurrentLocation(makePlace("USNY0996"));
    EXPECT_EQ(listener->heard, std::vector<std::string> { "USNY0996:1" });
    EXPECT_TRUE(cache()->listenersForLocationId("USGA0028:1").empty());
    EXPECT_EQ(cache()->listenersForLocationId("USNY0996:1").size(), 1u);

    // A new place without a record: one request for all the listeners that follow.
    auto other = std::make_shared<RecordingListener>();
    cache()->startListeningForCurrentLocationWithDelegate(other);
    m_env.runUntilIdle();
    manager()->setCurrentLocation(makePlace("USCA0987"));
    answerAll();
    auto sent = sentRequests();
    // Counted by path, so that requests for other places do not matter: both listeners follow to
    // USCA0987 and must share one request.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), aggregatePath("USCA0987:1")), 1);
    EXPECT_EQ(listener->heard.back(), "USCA0987:1");
    EXPECT_EQ(other->heard.back(), "USCA0987:1");
}

// The stored record is there on purpose: had the queued registration gone through, the listener
// would have been told of it, so the empty history proves that the stop reached a start still
// waiting in the queue.
TEST_F(ApplicationCacheTest, AListenerThatStopsBeforeItsQueuedRegistrationIsNeverRegistered)
{
    cache();
    manager()->setCurrentLocation(makePlace("USGA0028"));
    storeAged("USGA0028", 0);
    auto listener = std::make_shared<RecordingListener>();
    cache()->startListeningForCurrentLocationWithDelegate(listener);
    cache()->stopListeningForDelegate(listener);
    m_env.runUntilIdle();
    EXPECT_TRUE(listener->heard.empty());
    EXPECT_TRUE(cache()->currentLocationListeners().empty());
    EXPECT_TRUE(cache()->listenersForLocationId("USGA0028:1").empty());
}

// The listener gets into three lists: the one for USNY0996, the one for the current USGA0028 and
// the current-place list. One stop has to clear them all, and answers that arrive later must find
// nobody.
TEST_F(ApplicationCacheTest, StoppingLeavesTheListenerInNoList)
{
    cache();
    manager()->setCurrentLocation(makePlace("USGA0028"));
    auto listener = std::make_shared<RecordingListener>();
    auto notAPlace = std::make_shared<NRVPOIList>();
    // An entry that is not a place is passed over, and the place after it is still registered.
    cache()->startListeningForLocationsWithDelegate({ notAPlace, makePlace("USNY0996") }, listener);
    cache()->startListeningForCurrentLocationWithDelegate(listener);
    m_env.runUntilIdle();
    EXPECT_EQ(cache()->listenersForLocationId("USNY0996:1").size(), 1u);

    cache()->stopListeningForDelegate(listener);
    EXPECT_TRUE(cache()->listenersForLocationId("USNY0996:1").empty());
    EXPECT_TRUE(cache()->listenersForLocationId("USGA0028:1").empty());
    EXPECT_TRUE(cache()->currentLocationListeners().empty());
    answerAll();
    EXPECT_TRUE(listener->heard.empty());
}

TEST_F(ApplicationCacheTest, ListenersMayCallBackIntoTheCacheAndAStoppedOneHearsNothingMore)
{
    auto first = std::make_shared<RecordingListener>();
    auto second = std::make_shared<RecordingListener>();
    storeAged("USNY0996", 0);
    // Runs in the middle of a round of tellings: first is reached before second and takes it off
    // the list ahead of its turn.
    first->onChange = [&](const std::shared_ptr<NRVLocation>& record) {
        // The start below brings USNY0996 back to this same hook, as its record is in store; the
        // check ends the chain there.
        if (record->key() != "USGA0028")
            return;
        cache()->stopListeningForLocationIdDelegate(record, second);
        cache()->startListeningForLocationIdDelegate(makePlace("USNY0996"), first);
    };
    cache()->startListeningForLocationsWithDelegate({ makePlace("USGA0028") }, first);
    cache()->startListeningForLocationsWithDelegate({ makePlace("USGA0028") }, second);
    answerAll();
    EXPECT_EQ(first->heard, (std::vector<std::string> { "USGA0028:1", "USNY0996:1" }));
    EXPECT_TRUE(second->heard.empty());
}

TEST_F(ApplicationCacheTest, ListenersAreToldWithTheCacheFree)
{
    platform::ThreadProbe threads;
    std::vector<bool> cacheWasFree;
    auto cache = this->cache();
    auto listener = std::make_shared<RecordingListener>();
    listener->onChange = [&](const std::shared_ptr<NRVLocation>& record) {
        auto identifier = record->identifierAsString();
        // The lock can be taken again by the thread that has it, so asking directly from here
        // would succeed even if it were held; hence the probe with its time limit. Pointer and
        // identifier are copied, so a late call still has what it needs.
        cacheWasFree.push_back(
            threads.finishesInTime([cache, identifier] { cache->listenersForLocationId(identifier); }));
    };
    storeAged("USNY0996", 0);
    // Told at once from the store, then of a newer record.
    cache->startListeningForLocationIdDelegate(makePlace("USNY0996"), listener);
    cache->storeLocation(makeRecord("USNY0996"));
    EXPECT_EQ(listener->heard, (std::vector<std::string> { "USNY0996:1", "USNY0996:1" }));
    EXPECT_EQ(cacheWasFree, (std::vector<bool> { true, true }));
}

// The listener hears the stored record (1), nothing while the place is asked for twice, and then
// the one answer that arrives (2). Two requests are sent but one is pending, since the first was
// cancelled.
TEST_F(ApplicationCacheTest, ForcedRefreshDeletesTheRecordAndAsksAgainEvenRightAfterACancel)
{
    cache();
    manager()->setCurrentLocation(makePlace("USGA0028"));
    storeAged("USGA0028", 30);
    auto listener = std::make_shared<RecordingListener>();
    cache()->startListeningForCurrentLocationWithDelegate(listener);
    m_env.runUntilIdle();
    ASSERT_EQ(listener->heard.size(), 1u);

    cache()->forceUpdateForLocationIdentity(makePlace("USGA0028"));
    m_env.runUntilIdle();
    EXPECT_EQ(listener->heard.size(), 1u) << "nothing is told until the answer is stored";
    EXPECT_FALSE(cache()->cachedLocation(makePlace("USGA0028")));
    EXPECT_EQ(pendingRequests(), std::vector<std::string> { aggregatePath("USGA0028:1") });

    // A second forced refresh cancels the pending request and is not refused because of it.
    cache()->forceUpdateForLocationIdentity(makePlace("USGA0028"));
    m_env.runUntilIdle();
    EXPECT_EQ(sentRequests().size(), 2u);
    EXPECT_EQ(pendingRequests().size(), 1u);
    answerAll();
    EXPECT_EQ(listener->heard.size(), 2u);
}

// Each look-up both posts its notification and passes the request on to the datasource, within the
// call, so no loop run is needed before comparing.
TEST_F(ApplicationCacheTest, LookUpsAreAnnouncedAndForwarded)
{
    std::vector<std::string> posted;
    auto center = platform::NotificationCenter::defaultCenter();
    for (auto name : { ApplicationCache::kRequestLocationWithTypeAheadNotification,
             ApplicationCache::kRequestLocationWithCoordinateNotification,
             ApplicationCache::kRequestLocationWithZipNotification })
        center->addObserver(&posted, name, [&](const platform::Notification& note) { posted.push_back(note.name); });

    int answers = 0;
    cache()->getTypeAheadWithSearchStringForNumberOfResultsCallbackObjectCallbackSelector(
        "Atlan", 10, [&](auto&) { ++answers; });
    cache()->getLocationForCoordinatesCallback({ 33.7, -84.4 }, [&](auto&) { ++answers; });
    cache()->getLocationForZipCallbackObjectCallbackSelector("30301", [&](auto&) { ++answers; });
    // The observer writes to a local vector, so it has to go before the test ends.
    center->removeObserver(&posted);

    EXPECT_EQ(posted,
        (std::vector<std::string> { "requestLocationWithTypeAheadNotification",
            "requestLocationWithCoordinateNotification", "requestLocationWithZipNotification" }));
    ASSERT_EQ(m_datasource->searches.size(), 1u);
    EXPECT_EQ(m_datasource->searches[0].count, 10u);
    ASSERT_EQ(m_datasource->coordinateRequests.size(), 1u);
    EXPECT_DOUBLE_EQ(m_datasource->coordinateRequests[0].latitude, 33.7);
    ASSERT_EQ(m_datasource->zipRequests.size(), 1u);
    EXPECT_FALSE(m_datasource->zipRequests[0].alternateSearch);
    // The empty answers are given by hand: a look-up that finds nothing must still reach its
    // caller, which makes three.
    m_datasource->searches[0].callback(std::nullopt);
    m_datasource->coordinateRequests[0].callback(nullptr);
    m_datasource->zipRequests[0].callback(nullptr);
    EXPECT_EQ(answers, 3);
}

// Making the cache installs the provider the manager asks, so the coordinate request must turn up
// at the test datasource. The GPS place is set once that request's callback is given a place.
TEST_F(ApplicationCacheTest, TheSavedPlaceManagerResolvesItsGPSPlaceThroughTheCache)
{
    storeAged("USGA0028", 0);
    cache();
    manager()->updateLocationWithGPS({ 33.7, -84.4 });
    ASSERT_EQ(m_datasource->coordinateRequests.size(), 1u);
    m_datasource->coordinateRequests[0].callback(makePlace("USGA0028"));
    ASSERT_TRUE(manager()->currentGPSLocation());
    EXPECT_EQ(manager()->currentGPSLocation()->identifierAsString(), "USGA0028:1");
}

// Without the fixture the environment is made here, before the base object. The arguments are well
// formed, "0231" being a proper tile key, so a call cannot fail on account of them.
TEST(ApplicationCacheBase, StorageIsLeftToTheSubclasses)
{
    platform::TestEnvironment env;
    auto base = std::make_shared<ApplicationCache>();
    auto place = makePlace("USGA0028");
    const AbstractOperationCalls calls = {
        { "cachedLocation:", [&] { base->cachedLocation(place); } },
        { "storeLocation:", [&] { base->storeLocation(makeRecord("USGA0028")); } },
        { "removeLocationHavingId:", [&] { base->removeLocationHavingId(place); } },
        { "removeAllLocations", [&] { base->removeAllLocations(); } },
        { "cachedConfigurationForId:", [&] { base->cachedConfigurationForId("app"); } },
        { "cachedPOIType:forQuadKey:callbackObj:callbackSelector:",
            [&] { base->cachedPOITypeForQuadKeyCallbackObjCallbackSelector(1, "0231", {}); } },
        { "storePOIList:withUserInfo:", [&] { base->storePOIListWithUserInfo({}, {}); } },
    };
    expectAbstractOperations("ApplicationCache", calls);
}

namespace {

// Keeps the ids in the order they are told, with an empty string for a configuration that has
// none.
class ConfigurationListener : public ApplicationCacheConfigurationChangedDelegate {
public:
    void configurationChanged(const std::shared_ptr<NRVMobileAppConfig>& configuration) override
    {
        heard.push_back(configuration->applicationId().value_or(""));
    }
    std::vector<std::string> heard;
};

// Configuration listeners are filed by subclasses.
class ConfigurableCache : public MemoryApplicationCache {
public:
    using ApplicationCache::configurationMappings;
};

} // namespace

// The same listener is filed twice under "weather" and must be told once, while "video" has nobody
// filed. Nothing is heard until the loop runs, and after the stop another "weather" configuration
// leaves the count at 1.
TEST_F(ApplicationCacheTest, ConfigurationsReachTheirApplicationsListenersOnTheMainQueue)
{
    auto cache = std::make_shared<ConfigurableCache>();
    auto listener = std::make_shared<ConfigurationListener>();
    ApplicationCache::ConfigurationListener filed = listener;
    cache->startListeningForObjectIdDelegateUsingMapping("weather", filed, cache->configurationMappings());
    cache->startListeningForObjectIdDelegateUsingMapping("weather", filed, cache->configurationMappings());

    cache->notifyDelegatesForConfiguration(std::make_shared<NRVMobileAppConfig>("weather", 900));
    cache->notifyDelegatesForConfiguration(std::make_shared<NRVMobileAppConfig>("video", 900));
    EXPECT_TRUE(listener->heard.empty());
    m_env.runUntilIdle();
    EXPECT_EQ(listener->heard, std::vector<std::string> { "weather" });

    cache->stopListeningForDelegateUsingMapping(filed, cache->configurationMappings());
    cache->notifyDelegatesForConfiguration(std::make_shared<NRVMobileAppConfig>("weather", 900));
    m_env.runUntilIdle();
    EXPECT_EQ(listener->heard.size(), 1u);
}
