/*
 * Tests the disk cache of places and map tiles against a clock the tests move, a cache folder they
 * can inspect and a data source that records what it was asked for. A typical test stores records,
 * ages them, runs a validation pass directly or by letting its timer fire, then compares the
 * requests made and the files left. The list of requested places keeps growing, so tests clear it
 * just before the pass they judge. Disk failures and reachability are overridden on shared
 * objects, and a test that sets such an override also takes it back.
 */
#include "app/cache/FileSystemApplicationCache.h"

#include "app/cache/ApplicationCacheTestSupport.h"
#include "app/data/NRVPOIList.h"
#include "app/data/NRVPointOfInterest.h"
#include "platform/base/Exception.h"
#include "platform/foundation/FileManager.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/Timer.h"
#include "platform/testing/SmallDisk.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// How the place under test stands with the manager when the pass runs; Other is neither the
// current place nor a favourite.
enum class Role { Current, Favorite, Other };

// Writes behind the cache's back, so a test can plant content that the cache would not write
// itself. An existing file is truncated and rewritten in place.
void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A folder that cannot be listed gives an empty list, so an expectation of no names also holds
// when the folder does not exist.
std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    return platform::FileManager::defaultManager()->contentsOfDirectoryAtPath(folder).value_or(
        std::vector<std::string> {});
}

} // namespace

// Checks both sides of two age limits. A current or favourite record is left alone at 299 s and
// asked for from 300 s, and its old file is kept even at 3600 s. Another place's record survives
// until 3599 s and is deleted at 3600 s without a request.
TEST_F(ApplicationCacheTest, ValidationAsksAgainForStaleCurrentAndFavouritePlacesAndDeletesInvalidOthers)
{
    struct Case {
        Role role;
        double age;
        bool requested;
        bool kept;
    } cases[] = {
        { Role::Current, 299, false, true },
        { Role::Current, 300, true, true },
        { Role::Current, 3600, true, true },
        { Role::Favorite, 299, false, true },
        { Role::Favorite, 300, true, true },
        { Role::Favorite, 3600, true, true },
        { Role::Other, 300, false, true },
        { Role::Other, 3599, false, true },
        { Role::Other, 3600, false, false },
    };
    auto before = platform::Date::now();
    for (size_t index = 0; index < std::size(cases); ++index) {
        auto& c = cases[index];
        // A key for each case keeps a request left open by an earlier case from being counted for
        // a later one.
        auto key = "PLACE" + std::to_string(index);
        // Each case stores its record at the same moment and is judged at its own age.
        m_env.clock().setNow(before.timeIntervalSince1970());
        cache()->storeLocation(makeRecord(key));
        if (c.role == Role::Current)
            manager()->setCurrentLocation(makePlace(key));
        if (c.role == Role::Favorite)
            manager()->addFavoriteLocation(makePlace(key));
        // The clock moves after the record is stored, so the record is exactly this old when the
        // pass judges it.
        m_env.advanceClock(c.age);
        m_datasource->requestedPlaces.clear();
        cache()->validateCacheContents();

        auto& requested = m_datasource->requestedPlaces;
        // The data source notes places by identifier, which is the key followed by ":1" here. A
        // second request for the same place in one pass would fail the cases that expect one.
        EXPECT_EQ(std::count(requested.begin(), requested.end(), key + ":1") == 1, c.requested) << index;
        EXPECT_EQ(cache()->cachedLocation(makePlace(key)) != nullptr, c.kept) << index;
        manager()->removeAllFavorites();
        // Together with clearing the favourites, this leaves the case's place without a role
        // before the next case starts.
        manager()->setCurrentLocation(makePlace("NONE", 0));
        cache()->removeLocationHavingId(makePlace(key));
    }
    // The requests stay open until the loop is over, so no answer can renew a record while the
    // cases are being judged.
    answerAll();
}

// Pins the order of requests: the current place comes first although its key sorts last, and the
// stale favourite follows it.
TEST_F(ApplicationCacheTest, AStaleFavouriteIsAskedForAfterEveryFileWasLookedAt)
{
    cache()->storeLocation(makeRecord("AAAA"));
    cache()->storeLocation(makeRecord("MMMM"));
    cache()->storeLocation(makeRecord("ZZZZ"));
    manager()->setCurrentLocation(makePlace("ZZZZ"));
    manager()->addFavoriteLocation(makePlace("AAAA"));
    manager()->addFavoriteLocation(makePlace("MMMM"));
    m_env.advanceClock(300);
    // Stored again at 300 s, this record has age 0 when the pass runs, so the favourite MMMM must
    // be missing from the requests while AAAA, stored at the start, is in them.
    cache()->storeLocation(makeRecord("MMMM"));
    m_datasource->requestedPlaces.clear();
    cache()->validateCacheContents();
    EXPECT_EQ(m_datasource->requestedPlaces, (std::vector<std::string> { "ZZZZ:1", "AAAA:1" }));
    answerAll();
}

// Follows the timer through an outage. Passes made while unreachable send no request, leave the
// alert time stamp alone and re-arm at 5 s; the first pass after the network returns does the full
// work and goes back to 45 s.
TEST_F(ApplicationCacheTest, WhileUnreachableThePassOnlyChecksAgainEveryFiveSeconds)
{
    cache()->storeLocation(makeRecord("USGA0028"));
    manager()->setCurrentLocation(makePlace("USGA0028"));
    // 400 s is past the 300 s limit, so the record is already due and only the missing network
    // holds the request back.
    m_env.advanceClock(400);
    cache()->setUserAlertTimeStamp(platform::Date::now());
    platform::Reachability::shared()->setReachableOverride(false);
    m_datasource->requestedPlaces.clear();

    cache()->validateCacheContents();
    m_env.fastForwardBy(5);
    EXPECT_TRUE(m_datasource->requestedPlaces.empty());
    ASSERT_TRUE(cache()->cacheValidationTimer());
    EXPECT_EQ(
        cache()->cacheValidationTimer()->timeInterval(), FileSystemApplicationCache::kUnreachableValidationInterval);
    EXPECT_TRUE(cache()->userAlertTimeStamp());

    platform::Reachability::shared()->setReachableOverride(true);
    // The timer armed during the outage still has its 5 s interval, so the return of the network
    // is noticed within that time.
    m_env.fastForwardBy(5);
    EXPECT_EQ(m_datasource->requestedPlaces, std::vector<std::string> { "USGA0028:1" });
    EXPECT_EQ(cache()->cacheValidationTimer()->timeInterval(), FileSystemApplicationCache::kValidationInterval);
    // The full pass clears the time stamp, which the passes during the outage had left set.
    EXPECT_FALSE(cache()->userAlertTimeStamp());
    answerAll();
}

TEST_F(ApplicationCacheTest, ADamagedFileCountsAsAbsentAndIsReplaced)
{
    // The cache has to exist before the damaged files do: creating it runs a pass, which would
    // delete them before the test could read them.
    cache();
    // Three kinds of damage: bytes that begin like a property list, an empty file, and a damaged
    // tile file, which the same pass must also clear out.
    writeBytes(folder() / "USGA0028:1.LocationCache", "bplist00 not an archive");
    writeBytes(folder() / "USNY0996:1.LocationCache", "");
    writeBytes(folder() / "0231_1.POICache", "garbage");
    EXPECT_FALSE(cache()->cachedLocation(makePlace("USGA0028")));

    manager()->setCurrentLocation(makePlace("USGA0028"));
    m_datasource->requestedPlaces.clear();
    cache()->validateCacheContents();
    // The current place's file is deleted too, although that place is asked for: a damaged file
    // holds nothing worth showing until the answer comes.
    EXPECT_TRUE(namesIn(folder()).empty());
    EXPECT_EQ(m_datasource->requestedPlaces, std::vector<std::string> { "USGA0028:1" })
        << "only the current place and favourites are asked for";

    auto listener = std::make_shared<RecordingListener>();
    cache()->startListeningForLocationIdDelegate(makePlace("USGA0028"), listener);
    answerAll();
    EXPECT_EQ(listener->heard, std::vector<std::string> { "USGA0028:1" });
    EXPECT_TRUE(cache()->cachedLocation(makePlace("USGA0028")));
}

// A favourite without a file is due at each pass until an answer is stored, so a failed request
// needs no retry of its own.
TEST_F(ApplicationCacheTest, AFavouriteWhoseFirstRequestFailedIsAskedForByTheNextPass)
{
    cache();
    manager()->addFavoriteLocation(makePlace("USNY0996"));
    // The pass that ran at creation came before the favourite was added, so the first request for
    // it comes from the timer.
    m_env.fastForwardBy(FileSystemApplicationCache::kValidationInterval);
    ASSERT_EQ(pendingRequests(), std::vector<std::string> { aggregatePath("USNY0996:1") });
    m_env.transport()->fail(m_env.transport()->pendingRequests()[0].identifier);
    m_env.runUntilIdle();

    m_env.fastForwardBy(FileSystemApplicationCache::kValidationInterval);
    // Two in all: the one that failed and the one the second pass sent.
    EXPECT_EQ(sentRequests().size(), 2u);
    answerAll();
    EXPECT_TRUE(cache()->cachedLocation(makePlace("USNY0996")));
}

TEST_F(ApplicationCacheTest, HostileKeysNeverLeaveTheCacheFolder)
{
    cache();
    // Parent steps, a separator inside a name, the bare parent folder, an absolute path, and a
    // percent-encoded form of "..", which must stay distinct from the plain one.
    auto hostile = { "../x", "a/b", "..", "/etc/passwd", "%2e%2e" };
    for (auto key : hostile)
        cache()->storeLocation(makeRecord(key));
    cache()->storeLocation(makeRecord("USGA0028"));

    // The parent folder holds nothing but the cache's own folder, so no key has written beside it.
    EXPECT_EQ(namesIn(platform::Sandbox::caches()), std::vector<std::string> { "AppCache" });
    auto names = namesIn(folder());
    // Five hostile keys and one ordinary key must give six files; fewer would mean that two keys
    // share a name and overwrite each other.
    EXPECT_EQ(names.size(), std::size(hostile) + 1);
    EXPECT_NE(std::find(names.begin(), names.end(), "USGA0028:1.LocationCache"), names.end())
        << "keys of the expected form keep their readable name";
    for (auto key : hostile) {
        auto record = cache()->cachedLocation(makePlace(key));
        ASSERT_TRUE(record) << key;
        // The key comes back unchanged from the record, so making the file name safe does not
        // alter the stored identity.
        EXPECT_EQ(record->key(), key);
    }

    cache()->removeAllLocations();
    EXPECT_TRUE(namesIn(folder()).empty());

    // A quadkey with characters other than 0 to 3 has no file name. Asking for it sends no request
    // and storing under it writes no file, and the callback is not called.
    int answers = 0;
    cache()->cachedPOITypeForQuadKeyCallbackObjCallbackSelector(1, "../0", [&](auto&) { ++answers; });
    cache()->storePOIListWithUserInfo({},
        platform::Value::makeDictionary(
            { { ApplicationCache::kPOIQuadKeyKey, "0/../1" }, { ApplicationCache::kPOITypeKey, 1 } }));
    EXPECT_TRUE(m_datasource->pointsOfInterestRequests.empty());
    EXPECT_TRUE(namesIn(folder()).empty());
    EXPECT_EQ(answers, 0);
}

// A tile file answers up to and including 86400 s. One second later the caller has to wait for a
// request, and the answer to that request both calls it back and replaces the file.
TEST_F(ApplicationCacheTest, PointsOfInterestAreAnsweredFromTheirFileForADay)
{
    auto point = std::make_shared<NRVPointOfInterest>();
    point->setDnam("Atlanta");
    auto userInfo = platform::Value::makeDictionary(
        { { ApplicationCache::kPOIQuadKeyKey, "0231" }, { ApplicationCache::kPOITypeKey, 1 } });
    cache()->storePOIListWithUserInfo({ point }, userInfo);
    EXPECT_TRUE(platform::FileManager::defaultManager()->fileExistsAtPath(folder() / "0231_1.POICache"));

    std::vector<std::shared_ptr<NRVPOIList>> answers;
    auto collect = [&](const std::shared_ptr<NRVPOIList>& list) { answers.push_back(list); };
    m_env.advanceClock(86400);
    cache()->cachedPOITypeForQuadKeyCallbackObjCallbackSelector(1, "0231", collect);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->poiLocations().size(), 1u);
    EXPECT_TRUE(m_datasource->pointsOfInterestRequests.empty());

    m_env.advanceClock(1);
    cache()->cachedPOITypeForQuadKeyCallbackObjCallbackSelector(1, "0231", collect);
    // Still one answer: the stale list is not handed out, and the second caller is kept waiting
    // instead.
    EXPECT_EQ(answers.size(), 1u);
    ASSERT_EQ(m_datasource->pointsOfInterestRequests.size(), 1u);
    auto& request = m_datasource->pointsOfInterestRequests[0];
    EXPECT_EQ(request.type, 1);
    EXPECT_EQ(request.quadKey, "0231");
    // The user info must reach the request intact, since the quadkey and type inside it are what
    // match the answer to the waiting caller.
    EXPECT_EQ(request.userInfo, userInfo);

    // The pass deletes the stale file while a caller is still waiting for that tile; the caller
    // must survive this and be answered below.
    cache()->validateCacheContents();
    EXPECT_FALSE(platform::FileManager::defaultManager()->fileExistsAtPath(folder() / "0231_1.POICache"));

    // The client hands the answer back with the request's user info.
    cache()->storePOIListWithUserInfo({ point, point }, request.userInfo);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1]->poiLocations().size(), 2u);
    EXPECT_EQ(answers[1]->quadKey(), "0231");
    EXPECT_TRUE(platform::FileManager::defaultManager()->fileExistsAtPath(folder() / "0231_1.POICache"));
    EXPECT_EQ(
        cache()->pathsForCurrentCacheFilesWithSuffix(".POICache"), std::vector<std::string> { "0231_1.POICache" });

    cache()->removeAllLocations();
    EXPECT_TRUE(cache()->cachedPOIForTypeQuadKey(1, "0231")) << "removing the places leaves the tiles";
}

TEST_F(ApplicationCacheTest, NoTimerInTheBackgroundAndAPassOnReturn)
{
    cache();
    ASSERT_TRUE(cache()->cacheValidationTimer());
    auto center = platform::NotificationCenter::defaultCenter();
    center->postNotificationName(platform::UIApplicationDidEnterBackgroundNotification);
    m_env.runUntilIdle();
    EXPECT_FALSE(cache()->cacheValidationTimer());

    manager()->addFavoriteLocation(makePlace("USNY0996"));
    // 600 s would hold thirteen passes at 45 s, so a timer left running would have asked for the
    // new favourite.
    m_env.fastForwardBy(600);
    EXPECT_TRUE(sentRequests().empty());

    center->postNotificationName(platform::UIApplicationWillEnterForegroundNotification);
    m_env.runUntilIdle();
    ASSERT_TRUE(cache()->cacheValidationTimer());
    EXPECT_EQ(cache()->cacheValidationTimer()->timeInterval(), FileSystemApplicationCache::kValidationInterval);
    EXPECT_EQ(sentRequests(), std::vector<std::string> { aggregatePath("USNY0996:1") });
    answerAll();
}

TEST_F(ApplicationCacheTest, AFailedWriteIsLoggedAndTheListenersAreStillTold)
{
    auto listener = std::make_shared<RecordingListener>();
    cache()->startListeningForLocationIdDelegate(makePlace("USGA0028"), listener);
    platform::FileManager::defaultManager()->setFailureInjector(
        [](platform::FileManager::Operation operation, const std::filesystem::path&) -> std::optional<int> {
            // Returning no value lets the operation go ahead. Removal still works, as the refusal
            // is meant for writing and for creating the folder.
            if (operation == platform::FileManager::Operation::Remove)
                return std::nullopt;
            return ENOSPC;
        });
    answerAll();
    // Lifted before the checks, because the folder is listed through the same file manager and a
    // failed listing would look like an empty folder.
    platform::FileManager::defaultManager()->setFailureInjector(nullptr);
    EXPECT_EQ(listener->heard, std::vector<std::string> { "USGA0028:1" });
    EXPECT_TRUE(m_env.log().contains("could not create location cache directory: "));
    EXPECT_TRUE(m_env.log().contains("[File System Cache] could not write cache file for to URL: "));
    EXPECT_TRUE(namesIn(folder()).empty());
    EXPECT_TRUE(cache()->cachedLocation(makePlace("USGA0028"))) << "the record is kept in memory";
}

// On a disk that refuses writes (read-only, full) a fetched record cannot replace its file. Kept in
// memory, it is what a listener that starts later hears, in place of an older file or of none,
// and the pass does not ask for it again while it is fresh. A write that goes through, or the
// place's removal, ends that.
TEST_F(ApplicationCacheTest, AListenerThatStartsAfterARefusedWriteHearsTheRecordThatWasRefused)
{
    // Both error numbers are tried with and without an older file, since the refused record must
    // win over a stale file as well as over none.
    struct Case {
        bool hasOlderFile;
        int errorNumber;
    } cases[] = { { true, EROFS }, { true, ENOSPC }, { false, EROFS }, { false, ENOSPC } };
    auto path = folder() / "USGA0028:1.LocationCache";
    manager()->setCurrentLocation(makePlace("USGA0028"));
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hasOlderFile) + " " + std::to_string(c.errorNumber));
        if (c.hasOlderFile) {
            auto older = makeRecord("USGA0028");
            older->setName("older");
            cache()->storeLocation(older);
            // Moves past the stale age, so the pass has a reason to fetch a newer record although
            // a readable file exists.
            m_env.advanceClock(NRVLocation::kStaleAge + 100);
        }
        // Taken before writes start to fail, to show later that the refused writes left the older
        // file, or the empty folder, as it was.
        auto onDisk = platform::SmallDisk::contentsOf(folder());
        platform::FileManager::defaultManager()->setFailureInjector(
            [&c](platform::FileManager::Operation operation, const std::filesystem::path&) -> std::optional<int> {
                if (operation == platform::FileManager::Operation::Remove)
                    return std::nullopt;
                return c.errorNumber;
            });
        m_datasource->requestedPlaces.clear();
        cache()->validateCacheContents();
        answerAll();
        EXPECT_EQ(m_datasource->requestedPlaces, std::vector<std::string> { "USGA0028:1" });

        auto listener = std::make_shared<RecordingListener>();
        cache()->startListeningForCurrentLocationWithDelegate(listener);
        m_env.runUntilIdle();
        // One record and no more: the listener must not hear the older file first and the newer
        // record after it.
        ASSERT_EQ(listener->records.size(), 1u);
        EXPECT_FALSE(listener->records[0]->isStale());
        EXPECT_NE(listener->records[0]->name(), std::optional<std::string>("older"));
        // The next pass finds the place fresh: nothing is asked again, nothing is written.
        m_env.fastForwardBy(FileSystemApplicationCache::kValidationInterval);
        answerAll();
        EXPECT_EQ(m_datasource->requestedPlaces, std::vector<std::string> { "USGA0028:1" });
        EXPECT_EQ(platform::SmallDisk::contentsOf(folder()), onDisk);
        // Once it is stale it is asked for again like a file.
        m_env.fastForwardBy(NRVLocation::kStaleAge);
        answerAll();
        // A lower bound, because the timer keeps running passes during this stretch and the exact
        // number of requests is not the point.
        EXPECT_GE(m_datasource->requestedPlaces.size(), 2u);
        cache()->stopListeningForCurrentLocationWithDelegate(listener);

        platform::FileManager::defaultManager()->setFailureInjector(nullptr);
        // Removal has to drop the record held in memory as well as the file; otherwise the lookup
        // below would still find the place.
        cache()->removeLocationHavingId(makePlace("USGA0028"));
        EXPECT_FALSE(cache()->cachedLocation(makePlace("USGA0028")));
        EXPECT_FALSE(std::filesystem::exists(path));
    }

    // A write that goes through replaces what memory held.
    platform::FileManager::defaultManager()->failNextOperation(platform::FileManager::Operation::Write, ENOSPC);
    auto refused = makeRecord("USGA0028");
    refused->setName("refused");
    cache()->storeLocation(refused);
    auto written = makeRecord("USGA0028");
    written->setName("written");
    cache()->storeLocation(written);
    // Deleting the file directly leaves the cache's memory untouched. If the refused record were
    // still held after the successful write, the lookup would return it.
    std::filesystem::remove(path);
    EXPECT_FALSE(cache()->cachedLocation(makePlace("USGA0028")));
}

TEST_F(ApplicationCacheTest, EachCallerGetsARecordOfItsOwnAndAChangedFileIsDecodedAgain)
{
    auto stored = makeRecord("USGA0028");
    stored->setName("Atlanta");
    cache()->storeLocation(stored);
    // This pass decodes the file and keeps the record together with the file's inode, size and
    // modification time.
    cache()->validateCacheContents();

    // The file's bytes spoiled in place with its stamp kept: a caller that read the file again
    // would get nothing. Each gets a copy of the pass's record, which its changes do not reach.
    auto path = folder() / "USGA0028:1.LocationCache";
    auto written = std::filesystem::last_write_time(path);
    auto size = std::filesystem::file_size(path);
    {
        // Opened for reading and writing, the file is neither replaced nor truncated, and as many
        // bytes are written as it held, so inode and size stay the same.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file << std::string(size, 'x');
    }
    // Restores the last part of the stamp. It has to follow the closing of the stream, whose flush
    // would set a new modification time.
    std::filesystem::last_write_time(path, written);
    auto first = cache()->cachedLocation(makePlace("USGA0028"));
    auto second = cache()->cachedLocation(makePlace("USGA0028"));
    ASSERT_TRUE(first && second);
    // Two separate objects, so the change of name below shows in neither the second copy nor the
    // cache's own record.
    EXPECT_NE(first, second);
    first->setName("Changed");
    EXPECT_EQ(second->name(), "Atlanta");
    EXPECT_EQ(cache()->cachedLocation(makePlace("USGA0028"))->name(), "Atlanta");

    // A file rewritten since the pass is read again, by the pass and by its callers.
    auto renamed = makeRecord("USGA0028");
    renamed->setName("Atlanta, GA");
    cache()->storeLocation(renamed);
    EXPECT_EQ(cache()->cachedLocation(makePlace("USGA0028"))->name(), "Atlanta, GA");
    cache()->validateCacheContents();
    // The seven bytes no longer match the stamp of the decoded record, so the cache must read the
    // file again and find nothing usable rather than reuse the record.
    writeBytes(folder() / "USGA0028:1.LocationCache", "damaged");
    EXPECT_FALSE(cache()->cachedLocation(makePlace("USGA0028")));
}

namespace {

// A data source that fails each time it is asked for a place.
class FailingDatasource : public NRVTestDatasource {
public:
    // Notes the place before throwing, so the test can see which requests were attempted.
    void requestLocation(const std::shared_ptr<NRVLocationIdentity>& place) override
    {
        requestedPlaces.push_back(place->identifierAsString());
        throw platform::Exception("NRVTestFailure", "no place today");
    }
};

} // namespace

// The pass asks for places once its lock is let go; a request that throws reaches the pass's caller,
// the requests after it are dropped, and the next pass is armed all the same.
TEST_F(ApplicationCacheTest, ARequestThatThrowsReachesThePassesCallerAndTheNextPassStillComes)
{
    cache()->storeLocation(makeRecord("USGA0028"));
    manager()->setCurrentLocation(makePlace("USGA0028"));
    // This place has no file and so is due as well; it gives the pass a second request to drop
    // once the first one throws.
    manager()->addFavoriteLocation(makePlace("NOFILE"));
    m_env.advanceClock(400);
    auto failing = std::make_shared<FailingDatasource>();
    cache()->setDatasource(failing);

    EXPECT_THROW(cache()->validateCacheContents(), platform::Exception);
    EXPECT_EQ(failing->requestedPlaces, std::vector<std::string> { "USGA0028:1" });
    ASSERT_TRUE(cache()->cacheValidationTimer());
    EXPECT_EQ(cache()->cacheValidationTimer()->timeInterval(), FileSystemApplicationCache::kValidationInterval);

    cache()->setDatasource(m_datasource);
    m_datasource->requestedPlaces.clear();
    m_env.fastForwardBy(FileSystemApplicationCache::kValidationInterval);
    // Both places are asked for, including the one dropped before: nothing was stored for either,
    // so the next pass finds them due again.
    EXPECT_EQ(m_datasource->requestedPlaces, (std::vector<std::string> { "USGA0028:1", "NOFILE:1" }));
    answerAll();
}
