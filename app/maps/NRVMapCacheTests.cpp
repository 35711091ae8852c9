/*
 * Drives the shared map cache with a fake transport, files in a sandbox and a clock moved by hand.
 * The usual path is that making the cache validates what is on disk, a missing or stale
 * configuration leads to a series list request, and the test answers it and checks what listeners,
 * memory and files then hold. Answers take effect as the run loop is turned, so the helpers drain
 * it before counting requests and after answering them. Files meant for the first validation must
 * be written before the cache is first asked for.
 */
#include "app/maps/NRVMapCache.h"
#include "app/maps/NRVMapCacheDelegate.h"
#include "app/maps/NRVMapConfigurationChangedDelegate.h"
#include "app/maps/NRVMapTestSupport.h"
#include "app/maps/NRVMapTileData.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/Timer.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/testing/ThreadProbe.h"
#include "platform/values/KeyedArchiver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace NRVMapTestSupport;

namespace {

// A real encoded image, built once during static initialization and kept as a string because that
// is the form in which response bodies are passed to the fake transport.
const std::string kPNG = [] {
    auto bytes = platform::encodePNG(platform::PixelBuffer(256, 256));
    return std::string(bytes.begin(), bytes.end());
}();
constexpr const char* kSeriesListPath = "/TileServer/serieslist.do";
// The smallest useful answer: one radar layer with the single series D1. Tests that store it can
// recognise the result by its one layer name.
constexpr const char* kSeriesList = "<tiles><seriesInfo><radar><series date=\"D1\" unixDate=\"0\"/></radar>"
                                    "</seriesInfo></tiles>";

// Keeps the thread along with the configuration, since an immediate answer and one after a store
// arrive on different threads.
class RecordingListener : public NRVMapConfigurationChangedDelegate {
public:
    void mapConfigurationChanged(const std::shared_ptr<NRVMapTileConfig>& config) override
    {
        calls.push_back({ config, platform::isMainThread(), platform::DispatchQueue::current() });
    }
    struct Call {
        std::shared_ptr<NRVMapTileConfig> config;
        bool onMainThread;
        platform::DispatchQueue* queue;
    };
    std::vector<Call> calls;
};

// Asks for the cache while it is told, and looks at it from another thread.
class ProbingListener : public NRVMapConfigurationChangedDelegate {
public:
    void mapConfigurationChanged(const std::shared_ptr<NRVMapTileConfig>&) override
    {
        // Asking for the shared cache from inside the callback checks re-entry on the telling
        // thread. The probe then reads the configuration and the listeners from another thread,
        // which could not finish in time if the cache still held a lock those readers need.
        auto cache = NRVMapCache::sharedInstance();
        cacheWasFree.push_back(m_threads.finishesInTime([cache] {
            cache->currentTileConfig();
            cache->mapConfigListeners();
        }));
    }
    std::vector<bool> cacheWasFree;

private:
    platform::ThreadProbe m_threads;
};

class RecordingDelegate : public NRVMapCacheDelegate {
public:
    void mapTileReceived(const std::shared_ptr<NRVMapTileData>& tile) override { tiles.push_back(tile); }
    std::vector<std::shared_ptr<NRVMapTileData>> tiles;
};

// The environment is a member, so each test starts with its own clock, transport and sandbox. A
// test that needs an older state on disk has to build it itself.
class NRVMapCacheTest : public ::testing::Test {
protected:
    std::filesystem::path folder() const { return NRVMapCache::cacheFolder(); }
    // Counts requests over the whole test, answered ones included, so expectations grow: two joins
    // may give 2, and a later stale round brings the count to 4. The run loop is drained first
    // because a request may still be queued.
    size_t seriesListRequests()
    {
        env.runUntilIdle();
        size_t count = 0;
        for (auto& request : env.transport()->requests())
            count += request.request.url().path() == kSeriesListPath;
        return count;
    }
    // Gives the same body to every series list request still open and leaves tile requests
    // pending. With two requests open the configuration is stored twice, and a listener present
    // for both is told twice.
    void answerSeriesLists(const std::string& body)
    {
        // Without this first drain a request that is still queued would not be among the pending
        // ones and would stay unanswered.
        env.runUntilIdle();
        for (auto& request : env.transport()->pendingRequests()) {
            if (request.request.url().path() == kSeriesListPath)
                env.transport()->respond(request.identifier, 200, body);
        }
        env.runUntilIdle();
    }
    // Puts a configuration on disk without going through the cache. It has to run before the
    // shared cache is made if the first validation is to find it, and it creates the folder
    // because storing a configuration would otherwise be what does so.
    void writeConfiguration(const std::shared_ptr<NRVMapTileConfig>& config)
    {
        std::filesystem::create_directories(folder());
        auto data = platform::KeyedArchiver::archivedDataWithRootObject(config);
        ASSERT_TRUE(platform::FileManager::defaultManager()->writeDataToPathAtomically(
            *data, folder() / NRVMapCache::kConfigurationFileName));
    }
    // The content is no tile archive, which is enough for the pruning tests because they depend on
    // file names.
    void touch(const std::string& name) { std::ofstream(folder() / name) << "x"; }
    bool exists(const std::string& name) const { return std::filesystem::exists(folder() / name); }

    platform::TestEnvironment env;
};

} // namespace

TEST(NRVMapCacheTiling, RectanglesZoomLevelsAndQuadKeys)
{
    platform::TestEnvironment env;
    // At scale 2^-20 one tile of 256 screen points covers 256 * 2^20 = 2^28 map points, the whole
    // world. The small rectangle therefore yields the single level 0 tile, whose quad key has no
    // digits.
    auto world = NRVMapCache::tilesInMapRectZoomScale(NRVMapRectMake(0, 0, 256, 256), std::ldexp(1.0f, -20));
    ASSERT_EQ(world.size(), 1u);
    EXPECT_EQ(world[0]->quadKey(), "");
    EXPECT_EQ(world[0]->mapRect(), NRVMapRectMake(0, 0, kNRVMapWorldSize, kNRVMapWorldSize));

    struct Level {
        float scale;
        int level;
    };
    // The levels follow 20 + log2(scale). The scale 0.75 * 2^-14 gives about 5.6 and answers 6,
    // 1.5 * 2^-14 gives about 6.6 and answers 7, and 2^-25 gives -5, which is held at 0.
    for (auto [scale, level] : { Level { std::ldexp(1.0f, -14), 6 }, Level { 0.75f * std::ldexp(1.0f, -14), 6 },
             Level { 1.5f * std::ldexp(1.0f, -14), 7 }, Level { std::ldexp(1.0f, -25), 0 }, Level { 1, 20 } })
        EXPECT_EQ(NRVMapCache::zoomLevelForZoomScale(scale), level) << scale;

    // Level 6: tiles of 2^22 map points. A rectangle whose right edge lies on a boundary gets the
    // column beyond it too; the list runs row by row, left to right.
    double side = std::ldexp(1.0, 22);
    auto tiles = NRVMapCache::tilesInMapRectZoomScale(
        NRVMapRectMake(side * 3, side * 5, side, side / 2), std::ldexp(1.0f, -14));
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0]->mapRect(), NRVMapRectMake(side * 3, side * 5, side, side));
    EXPECT_EQ(tiles[1]->mapRect(), NRVMapRectMake(side * 4, side * 5, side, side));
    EXPECT_EQ(tiles[0]->quadKey(), NRVMapCache::quadKeyForXYZoomLevel(3, 5, 6));
    // From row 5 a height of 1.5 tiles ends at 6.5, so rows 5 and 6 are touched.
    EXPECT_EQ(NRVMapCache::rowsInFrameForMapRectZoomScale(
                  NRVMapRectMake(side * 3, side * 5, side, side * 1.5), std::ldexp(1.0f, -14)),
        2u);
    // Columns 0 and 1 of row 0 come first, then those of row 1. The last digit is the column bit
    // plus twice the row bit, so row order here gives 0, 1, 2, 3.
    auto block
        = NRVMapCache::tilesInMapRectZoomScale(NRVMapRectMake(0, 0, side * 1.5, side * 1.5), std::ldexp(1.0f, -14));
    std::vector<std::string> keys;
    for (auto& tile : block)
        keys.push_back(*tile->quadKey());
    EXPECT_EQ(keys, (std::vector<std::string> { "000000", "000001", "000002", "000003" }));

    // Column 3 is 011 and row 5 is 101 in binary. Taking column bit plus twice row bit from the
    // highest bit down gives 2, 1, 3. At level 0 there are no bits to take, so the coordinates do
    // not matter.
    EXPECT_EQ(NRVMapCache::quadKeyForXYZoomLevel(3, 5, 3), "213");
    EXPECT_EQ(NRVMapCache::quadKeyForXYZoomLevel(7, 7, 0), "");
}

// Follows the request count and the number of calls per listener through three states: no
// configuration, a fresh one and a stale one.
TEST_F(NRVMapCacheTest, ListenersAreAnsweredAtOnceOnlyWithAFreshConfiguration)
{
    auto cache = NRVMapCache::sharedInstance();
    EXPECT_EQ(seriesListRequests(), 1u) << "the first validation finds nothing on disk";
    auto listener = std::make_shared<RecordingListener>();
    cache->startListeningForMapConfigWithDelegate(listener);
    cache->startListeningForMapConfigWithDelegate(listener);
    EXPECT_EQ(seriesListRequests(), 2u) << "one request per joining listener, none for a second join";
    EXPECT_TRUE(listener->calls.empty());

    // Two requests are open, one from the first validation and one from the join, so this stores
    // twice. The listener joined before either answer and hears both.
    answerSeriesLists(kSeriesList);
    ASSERT_EQ(listener->calls.size(), 2u) << "each stored answer is passed on";
    EXPECT_TRUE(listener->calls[0].onMainThread);
    // The later answer replaces the earlier one, so the object in use is the one from the second
    // call.
    EXPECT_EQ(cache->currentTileConfig(), listener->calls[1].config);
    EXPECT_TRUE(exists(NRVMapCache::kConfigurationFileName));

    // Fresh: a new listener hears at once on its own thread, with no request, and never again until
    // the next store.
    auto second = std::make_shared<RecordingListener>();
    // Joining from a global queue tells the joining thread apart from the main thread. The
    // references captured here stay valid because the run loop is drained before the test leaves
    // this scope.
    platform::DispatchQueue::global()->async([&] { cache->startListeningForMapConfigWithDelegate(second); });
    env.runUntilIdle();
    ASSERT_EQ(second->calls.size(), 1u);
    EXPECT_FALSE(second->calls[0].onMainThread);
    EXPECT_EQ(seriesListRequests(), 2u);

    // Stale: the next joining listener asks again (and so does the validation due meanwhile).
    env.advanceClock(1201);
    auto third = std::make_shared<RecordingListener>();
    // The clock has passed both the 900 second validation interval and the age at which the
    // configuration counts as stale. The overdue validation and this join ask once each, taking
    // the total from 2 to 4.
    cache->startListeningForMapConfigWithDelegate(third);
    EXPECT_TRUE(third->calls.empty());
    EXPECT_EQ(seriesListRequests(), 4u);

    // Stopping comes before the answers, so the two stores below reach the other two listeners:
    // the second goes from 1 call to 3 and the third from 0 to 2.
    cache->stopListeningForMapConfigWithDelegate(listener);
    answerSeriesLists(kSeriesList);
    EXPECT_EQ(listener->calls.size(), 2u) << "a listener that stopped hears nothing";
    EXPECT_EQ(second->calls.size(), 3u);
    EXPECT_EQ(third->calls.size(), 2u);
}

TEST_F(NRVMapCacheTest, ListenersAreToldWithTheCacheFree)
{
    auto cache = NRVMapCache::sharedInstance();
    auto first = std::make_shared<ProbingListener>();
    cache->startListeningForMapConfigWithDelegate(first);
    // Told of both answers (the first validation's and its own) on the main queue.
    answerSeriesLists(kSeriesList);
    // Fresh now: the next one is told at once, on this thread.
    auto second = std::make_shared<ProbingListener>();
    cache->startListeningForMapConfigWithDelegate(second);
    // The length of each list matters as well as its values: two answers for the listener that
    // waited, one for the listener that joined while the configuration was fresh.
    EXPECT_EQ(first->cacheWasFree, (std::vector<bool> { true, true }));
    EXPECT_EQ(second->cacheWasFree, std::vector<bool> { true });
}

TEST_F(NRVMapCacheTest, AnAnswerThatIsNoSeriesListKeepsTheConfigurationAndItsFile)
{
    auto cache = NRVMapCache::sharedInstance();
    answerSeriesLists(kSeriesList);
    auto kept = cache->currentTileConfig();
    ASSERT_TRUE(kept);
    auto listener = std::make_shared<RecordingListener>();
    // Without this the stored configuration would still be fresh and the join would be answered at
    // once, with no request to reply to.
    env.advanceClock(1300);
    cache->startListeningForMapConfigWithDelegate(listener);
    // The helper answers with status 200, so it is the body and not the status that makes the
    // cache refuse this answer.
    answerSeriesLists("<html>Service Unavailable</html>");
    // In memory the very same object must remain. The copy on disk is decoded into a new object,
    // so it is compared by its creation date instead.
    EXPECT_EQ(cache->currentTileConfig(), kept);
    EXPECT_TRUE(listener->calls.empty());
    auto onDisk = cache->cachedConfiguration();
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->configCreatedDate(), kept->configCreatedDate());
}

TEST_F(NRVMapCacheTest, ADamagedConfigurationIsSetAsideOnceAndAskedForAgain)
{
    std::filesystem::create_directories(folder());
    auto file = folder() / NRVMapCache::kConfigurationFileName;
    // A write cut short: the start of a real configuration.
    auto whole = platform::KeyedArchiver::archivedDataWithRootObject(configuration({ layer("radar", {}) }));
    // Half of a genuine archive begins like a valid file and fails later in decoding, as an
    // interrupted write would.
    ASSERT_TRUE(platform::FileManager::defaultManager()->writeDataToPathAtomically(
        platform::Value::Data(whole->begin(), whole->begin() + static_cast<std::ptrdiff_t>(whole->size() / 2)), file));
    // The start reads it once, sets it aside and asks for the series list.
    auto cache = NRVMapCache::sharedInstance();
    EXPECT_EQ(seriesListRequests(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::exists(platform::damagedFilePath(file)));
    EXPECT_EQ(env.log().count("The map tile configuration could not be read"), 1u);
    // The file now lies under its damaged name, so this read finds nothing at the usual place and
    // adds no second log line.
    EXPECT_FALSE(cache->cachedConfiguration());
    EXPECT_EQ(env.log().count("The map tile configuration could not be read"), 1u) << "read and refused once";
    answerSeriesLists(kSeriesList);
    EXPECT_TRUE(cache->cachedConfiguration());
}

TEST_F(NRVMapCacheTest, AFailedWriteKeepsTheOldFile)
{
    auto cache = NRVMapCache::sharedInstance();
    answerSeriesLists(kSeriesList);
    auto first = cache->cachedConfiguration();
    ASSERT_TRUE(first);
    env.advanceClock(60);
    // The failure applies to the next write, so it is armed directly before the store it is meant
    // for.
    platform::FileManager::defaultManager()->failNextOperation(platform::FileManager::Operation::Write);
    cache->storeConfiguration(configuration({ layer("sat", {}) }));
    // Disk and memory part ways here: the file still holds the radar configuration, while the
    // cache already uses the new one with the sat layer.
    EXPECT_EQ(cache->cachedConfiguration()->allLayers(), (std::vector<std::string> { "radar" }));
    EXPECT_NE(env.log().lines().back().find("[Map Cache] could not write cache file for to URL:"), std::string::npos);
    EXPECT_EQ(cache->currentTileConfig()->allLayers(), (std::vector<std::string> { "sat" }));
    env.runUntilIdle();
}

TEST_F(NRVMapCacheTest, ValidationPrunesListedFramesOnlyAndRearmsOneTimer)
{
    auto radar = layer("radar", { frame("radar", "D1") });
    auto forecast = forecastLayer("future_radar_ff", 2);
    // Written before the cache is made, so the first validation finds a fresh configuration and
    // prunes at once instead of asking the server.
    writeConfiguration(configuration({ radar, forecast }));
    std::filesystem::create_directories(folder());
    for (auto* name : { "radar_D1_0231.TileCache", "radar_OLD_0231.TileCache", "future_radar_ff_f1_0.TileCache",
             "future_radar_ff_run_0.TileCache", "future_radar_ff_gone_0.TileCache", "sat_D1_0.TileCache",
             "garbage.TileCache", "radar_D1_9.TileCache", "notes.txt" })
        touch(name);

    auto cache = NRVMapCache::sharedInstance();
    EXPECT_EQ(seriesListRequests(), 0u) << "a fresh configuration on disk is not fetched";
    for (auto* name : { "radar_D1_0231.TileCache", "future_radar_ff_f1_0.TileCache", "future_radar_ff_run_0.TileCache",
             "notes.txt", NRVMapCache::kConfigurationFileName })
        EXPECT_TRUE(exists(name)) << name;
    // Deleted are frames their layer no longer lists, a layer that is not configured, a name
    // without the expected parts, and a key with the digit 9, since quad keys use 0 to 3. The
    // forecast files show that a layer name may itself contain underscores.
    for (auto* name : { "radar_OLD_0231.TileCache", "future_radar_ff_gone_0.TileCache", "sat_D1_0.TileCache",
             "garbage.TileCache", "radar_D1_9.TileCache" })
        EXPECT_FALSE(exists(name)) << name;

    auto timer = cache->timer();
    ASSERT_TRUE(timer && timer->isValid());
    // Validating by hand replaces the pending timer, so the 900 seconds below count from this
    // call. The old timer is held in a local to see that it was invalidated.
    cache->validateTileCache();
    EXPECT_FALSE(timer->isValid()) << "one pending timer at a time";
    touch("radar_OLD_0.TileCache");
    // One second short of the interval the file must still be there; the following single second
    // completes it.
    env.fastForwardBy(899);
    EXPECT_TRUE(exists("radar_OLD_0.TileCache"));
    env.fastForwardBy(1);
    EXPECT_FALSE(exists("radar_OLD_0.TileCache")) << "validated again after 900 s";
    touch("radar_OLD_0.TileCache");
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationWillEnterForegroundNotification, nullptr);
    env.runUntilIdle();
    EXPECT_FALSE(exists("radar_OLD_0.TileCache")) << "and on return to the foreground";

    // Stale on disk: asks for the series list and deletes nothing.
    touch("radar_OLD_0.TileCache");
    env.advanceClock(1300);
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationWillEnterForegroundNotification, nullptr);
    env.runUntilIdle();
    // The configuration came from disk, so no request was made before. The overdue timer and the
    // notification add one each.
    EXPECT_EQ(seriesListRequests(), 2u) << "the validation due meanwhile and the one on return";
    EXPECT_TRUE(exists("radar_OLD_0.TileCache"));
    answerSeriesLists(kSeriesList);
}

TEST_F(NRVMapCacheTest, TilesComeFromTheirFilesOrTheServer)
{
    auto cache = NRVMapCache::sharedInstance();
    auto delegate = std::make_shared<RecordingDelegate>();
    auto radar = frame("radar", "D1");
    float scale = std::ldexp(1.0f, -14);
    double side = std::ldexp(1.0, 22);
    auto rect = NRVMapRectMake(side * 3, side * 5, side / 2, side / 2);

    // Before any configuration is stored the folder is missing: the tile is delivered, not written.
    EXPECT_FALSE(cache->hasCachedTileForSeriesMapRectZoomScaleDelegate(radar, rect, scale, delegate));
    env.runUntilIdle();
    auto sent = env.transport()->lastRequest();
    ASSERT_TRUE(sent);
    // Column 3 is 000011 and row 5 is 000101 at six bits, which gives 000213. The request path is
    // built from layer, series and this key.
    EXPECT_EQ(NRVMapCache::quadKeyForXYZoomLevel(3, 5, 6), "000213");
    EXPECT_EQ(sent->request.url().path(), "/TileServer/imgs/radar/D1/000213.png");
    env.transport()->respond(sent->identifier, 200, kPNG);
    env.runUntilIdle();
    ASSERT_EQ(delegate->tiles.size(), 1u);
    EXPECT_TRUE(delegate->tiles[0]->tileImageData());
    EXPECT_FALSE(std::filesystem::exists(folder() / *NRVMapCache::tileFileName("radar", "D1", "000213")));

    // Storing the configuration creates the folder. The tile delivered earlier was not written, so
    // it still counts as one to cache.
    answerSeriesLists(kSeriesList);
    ASSERT_TRUE(std::filesystem::is_directory(folder()));
    EXPECT_EQ(cache->tilesToCacheForSeriesMapRectZoomScale(radar, rect, scale).size(), 1u);
    cache->cachedTileForSeriesWithQuadKeyMapRectDelegate(radar, "000213", rect, delegate);
    env.runUntilIdle();
    env.transport()->respond(env.transport()->lastRequest()->identifier, 200, kPNG);
    env.runUntilIdle();
    EXPECT_TRUE(exists("radar_D1_000213.TileCache"));
    EXPECT_TRUE(cache->hasCachedTileForSeriesMapRectZoomScaleDelegate(radar, rect, scale, delegate));
    EXPECT_TRUE(cache->tilesToCacheForSeriesMapRectZoomScale(radar, rect, scale).empty());
    ASSERT_EQ(cache->alreadyCachedTilesSeriesMapRectZoomScale(radar, rect, scale).size(), 1u);
    auto stored = cache->cachedTileForSeriesMapRectZoomScale(radar, rect, scale);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored->tileImageData(), platform::Value::Data(kPNG.begin(), kPNG.end()));

    // From the file, with the rectangle asked for.
    size_t requests = env.transport()->requestCount();
    delegate->tiles.clear();
    // The key finds the file and the rectangle is taken from the call, even though 1, 2, 3, 4 does
    // not match the tile. Earlier deliveries were cleared so that the count shows this one alone.
    cache->cachedTileForSeriesWithQuadKeyMapRectDelegate(radar, "000213", NRVMapRectMake(1, 2, 3, 4), delegate);
    env.runUntilIdle();
    ASSERT_EQ(delegate->tiles.size(), 1u);
    EXPECT_EQ(delegate->tiles[0]->mapRect(), NRVMapRectMake(1, 2, 3, 4));
    EXPECT_EQ(env.transport()->requestCount(), requests);

    // A damaged file is deleted and the tile fetched again; the other readers see nothing.
    std::ofstream(folder() / "radar_D1_000213.TileCache") << "damaged";
    // These two lookups treat an unreadable file as absent. Fetching by quad key is what logs the
    // damage, deletes the file and asks the server.
    EXPECT_FALSE(cache->cachedTileForSeriesMapRectZoomScale(radar, rect, scale));
    EXPECT_TRUE(cache->alreadyCachedTilesSeriesMapRectZoomScale(radar, rect, scale).empty());
    delegate->tiles.clear();
    cache->cachedTileForSeriesWithQuadKeyMapRectDelegate(radar, "000213", rect, delegate);
    EXPECT_NE(env.log().lines().back().find("could not unarchive tile from data; file = radar_D1_000213.TileCache"),
        std::string::npos);
    env.runUntilIdle();
    EXPECT_EQ(env.transport()->requestCount(), requests + 1);
    // The first 404 leads to one more attempt, so the last request answered below is a new one.
    // The delegate hears after the second failure.
    env.transport()->respond(env.transport()->lastRequest()->identifier, 404);
    env.runUntilIdle();
    env.transport()->respond(env.transport()->lastRequest()->identifier, 404);
    env.runUntilIdle();
    ASSERT_EQ(delegate->tiles.size(), 1u);
    EXPECT_FALSE(delegate->tiles[0]->tileImageData()) << "failed twice: delivered without bytes, not written";
    EXPECT_FALSE(exists("radar_D1_000213.TileCache"));
}

TEST_F(NRVMapCacheTest, FileNamesFromOutsideDataStayInsideTheFolder)
{
    EXPECT_EQ(NRVMapCache::tileFileName("radar", "201301011200", "0231"), "radar_201301011200_0231.TileCache");
    // An empty quad key is accepted and leaves an underscore before the extension, so the name
    // still has its three parts.
    EXPECT_EQ(NRVMapCache::tileFileName("future_radar_ff", "201301011200f015", ""),
        "future_radar_ff_201301011200f015_.TileCache");
    // A key with characters other than quad digits gets no name at all, unlike layer and series
    // names, which are escaped.
    EXPECT_FALSE(NRVMapCache::tileFileName("radar", "D", "0/../4"));
    auto hostile = NRVMapCache::tileFileName("../../radar", "../a_b/c", "01");
    ASSERT_TRUE(hostile);
    EXPECT_EQ(hostile->find('/'), std::string::npos);
    // Slashes become %2F in both names. The underscore in the series becomes %5F because
    // underscores separate the parts, so a_b turns into a%5Fb and the series can still be read
    // back as one part.
    EXPECT_EQ(*hostile, "..%2F..%2Fradar_..%2Fa%5Fb%2Fc_01.TileCache");

    // A tile of that frame lands in the folder and survives pruning while the frame is listed.
    auto cache = NRVMapCache::sharedInstance();
    auto hostileLayer = layer("../../radar", { frame("../../radar", "../a_b/c") });
    cache->storeConfiguration(configuration({ hostileLayer }));
    // With no delegate the tile is still fetched and written; there is just nobody to tell.
    cache->cachedTileForSeriesWithQuadKeyMapRectDelegate(hostileLayer->availableSeries()[0], "01", {}, nullptr);
    env.runUntilIdle();
    env.transport()->respond(env.transport()->lastRequest()->identifier, 200, kPNG);
    env.runUntilIdle();
    EXPECT_TRUE(exists(*hostile));
    // Pruning must match the escaped file name to the unescaped series in the configuration,
    // otherwise it would delete a listed frame.
    cache->validateTileCache();
    EXPECT_TRUE(exists(*hostile));
    size_t inside = 0;
    // The search covers the whole sandbox, so a second copy of the file outside the cache folder
    // would raise the count.
    for (auto& entry : std::filesystem::recursive_directory_iterator(platform::Sandbox::home()))
        inside += entry.path().filename() == *hostile;
    EXPECT_EQ(inside, 1u);
    answerSeriesLists(kSeriesList);
}

TEST_F(NRVMapCacheTest, PointsOfInterestAreAskedTileByTile)
{
    auto cache = NRVMapCache::sharedInstance();
    answerSeriesLists(kSeriesList);
    auto before = env.transport()->requestCount();
    double side = std::ldexp(1.0, 22);
    // A width of 1.5 tiles and a height of half a tile touch columns 0 and 1 of row 0, which have
    // the keys 000000 and 000001.
    auto rect = NRVMapRectMake(0, 0, side * 1.5, side / 2);
    cache->cachedPOITypeForMapRectZoomScaleCallbackObjCallbackSelector(0, rect, std::ldexp(1.0f, -14), nullptr);
    env.runUntilIdle();
    std::vector<std::string> asked;
    for (auto& request : env.transport()->requests()) {
        if (request.url().find("bytile") != std::string::npos)
            asked.push_back(request.url());
    }
    EXPECT_TRUE(asked.empty()) << "type 0 asks nothing";

    cache->cachedPOITypeForMapRectZoomScaleCallbackObjCallbackSelector(1, rect, std::ldexp(1.0f, -14), nullptr);
    env.runUntilIdle();
    // The request list is cumulative, but type 0 added no match, so the two entries found here
    // belong to type 1 and appear in tile order.
    for (auto& request : env.transport()->requests()) {
        if (request.url().find("bytile") != std::string::npos)
            asked.push_back(request.url());
    }
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("what=1&where=000000"), std::string::npos) << asked[0];
    EXPECT_NE(asked[1].find("what=1&where=000001"), std::string::npos) << asked[1];
    EXPECT_GT(env.transport()->requestCount(), before);
    for (auto& request : env.transport()->pendingRequests())
        env.transport()->respond(request.identifier, 404);
    env.runUntilIdle();
}
