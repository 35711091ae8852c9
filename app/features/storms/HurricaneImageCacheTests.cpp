/*
 * Drives the storm cache in a sandbox with a fake network, a movable clock and a main queue that
 * the tests run by hand. Fixture writes the resource list and installs the weather client and HTTP
 * responder before makeCache, because the cache reads its list and prefetches as it starts.
 * Requests then end at the responder or wait in StormSource, and outcomes reach the recording
 * Delegate once the queue runs, so runUntilIdle comes before a check of deliveries. advanceClock
 * leaves due timer work pending until the queue runs, while fastForwardBy lets the 300 s
 * validations happen along the way.
 */
#include "app/features/storms/HurricaneImageCacheIOS.h"

#include "app/data/NRVTropicalNews.h"
#include "app/data/NRVTropicalStorm.h"
#include "app/data/TropicalStormCacheContainer.h"
#include "app/datasource/NRVDatasource.h"
#include "app/datasource/NRVDatasourceFactory.h"
#include "app/features/storms/NRVCachedImageIOS.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Exception.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Image.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"
#include "platform/values/PropertyList.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using platform::FakeTransport;
using platform::Value;
using Strings = std::vector<std::string>;

// Reads a real picture from the source tree, since the loop test decodes the delivered bytes into
// an image and a thumbnail. If the file cannot be opened the result is an empty string, not an
// error.
std::string samplePicture()
{
    std::ifstream file(
        fs::path(NRV_SOURCE_DIR) / "resources/sample-data/images/stormdesk/atlantic_loop.png", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Builds one row of the resource list. Without `interval` or `frames` the key is left out
// altogether instead of being set to zero, which is how the tests reach the cache's default
// values. The name also fixes the request path: "Loop" is fetched from /images/Loop.png.
Value entry(const std::string& name, const std::string& type, std::optional<int> interval = std::nullopt,
    std::optional<int> frames = std::nullopt)
{
    Value::Dictionary dictionary;
    dictionary.set("ImageName", name);
    dictionary.set("ImageURL", "http://127.0.0.1/images/" + name + ".png");
    dictionary.set("ImageType", type);
    if (interval)
        dictionary.set("LoopTimeInterval", int64_t(*interval));
    if (frames)
        dictionary.set("MaxLoop", int64_t(*frames));
    return Value(dictionary);
}

void writePlist(const fs::path& path, const Value& value)
{
    auto bytes = platform::PropertyList::write(value, platform::PropertyList::Format::XML);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the cache reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
}

// Records deliveries in arrival order, so tests can check their number as well as their content.
// The lists grow until a test clears them; `hearsNews` switches the optional bulletin operation on
// and off.
class Delegate : public HurricaneImageCacheDelegate {
public:
    void imageRetrieved(const std::shared_ptr<NRVCachedImage>& image) override { images.push_back(image); }
    void activeStormDataUpdated(const std::optional<Storms>& storms) override { stormLists.push_back(storms); }
    bool respondsToTropicalNewsUpdated() const override { return hearsNews; }
    void tropicalNewsUpdated(const std::shared_ptr<NRVTropicalNews>& news) override { bulletins.push_back(news); }

    std::vector<std::shared_ptr<NRVCachedImage>> images;
    std::vector<std::optional<Storms>> stormLists;
    std::vector<std::shared_ptr<NRVTropicalNews>> bulletins;
    bool hearsNews { true };
};

// The weather-data client as the cache sees it: storm-list requests wait for the test's answer.
class StormSource : public NRVDatasource {
public:
    void currentTropicalStormDataWithCallbackObjectCallbackSelector(StormCallback callback) override
    {
        waiting.push_back(std::move(callback));
    }
    void answer(const std::shared_ptr<TropicalStormCacheContainer>& container)
    {
        // The list is emptied before the callbacks run, so a callback that asks again joins a new
        // list and does not disturb this loop. The callbacks are destroyed when this function
        // returns.
        auto callbacks = std::exchange(waiting, {});
        for (auto& callback : callbacks)
            callback(container);
    }
    // Clearing this list destroys the callbacks uncalled, which is how a test plays a request that
    // never gets an answer.
    std::vector<StormCallback> waiting;
};

// Each storm gets an id and nothing else. An empty `ids` gives a container with an empty storm
// list, which is not the same as the null container that stands for a failed request.
std::shared_ptr<TropicalStormCacheContainer> containerOf(const Strings& ids)
{
    auto container = std::make_shared<TropicalStormCacheContainer>();
    std::vector<std::shared_ptr<NRVTropicalStorm>> storms;
    for (auto& id : ids) {
        auto storm = std::make_shared<NRVTropicalStorm>();
        storm->setStormId(id);
        storms.push_back(storm);
    }
    container->setActiveStormData(storms);
    return container;
}

// No list and an empty list both come back as an empty result, so tests that must tell them apart
// look at the optional itself. A storm without an id shows up as "-".
Strings idsOf(const std::optional<HurricaneImageCacheDelegate::Storms>& storms)
{
    Strings ids;
    for (auto& storm : storms.value_or(HurricaneImageCacheDelegate::Storms {}))
        ids.push_back(storm->stormId().value_or("-"));
    return ids;
}

// Holds the whole setting of one test. Default member values are in place before the constructor
// body runs, so `storms` already exists when it is installed as the weather-data client.
struct Fixture {
    explicit Fixture(Value::Array list = {})
    {
        auto folder = env.sandbox() / "Norvane.app";
        fs::create_directories(folder);
        Value::Dictionary info;
        info.set("CFBundleIdentifier", "com.norvane.tests");
        info.set("ImageServerDatasource",
            Value::makeDictionary({ { "MapImageServer", "http://127.0.0.1" }, { "NewsServer", "http://127.0.0.1" } }));
        writePlist(folder / "Info.plist", Value(info));
        writePlist(folder / "StormDeskImages.plist", Value(list));
        // The bundle folder has to be set before the cache is made, because the start of the cache
        // loads the image list from it.
        NRVMainBundle::setFolder(folder);
        NRVDatasourceFactory::sharedInstance()->setDatasource(storms);
        env.transport()->setResponder(
            [this](const platform::HTTPRequest& request) -> std::optional<FakeTransport::Answer> {
                auto path = request.url().path();
                // Recorded before the outcome is chosen, so requests that fail count too.
                requested.push_back(path);
                if (failing.contains(path))
                    return FakeTransport::Answer { 404, "", {}, 0, std::nullopt };
                // Listed images end in .png and storm maps in .jpg; both get the same sample
                // bytes, as the tests tell them apart by record fields and file names.
                if (path.ends_with(".png") || path.ends_with(".jpg"))
                    return FakeTransport::Answer { 200, picture, {}, 0, std::nullopt };
                if (path == "/newscenter/tropical/data/tropical_mobile.xml")
                    return FakeTransport::Answer { 200, news, {}, 0, std::nullopt };
                return std::nullopt;
            });
    }

    std::shared_ptr<HurricaneImageCacheIOS> makeCache()
    {
        cache = HurricaneImageCacheIOS::sharedInstance();
        // Set after the cache has started but before the queue runs. Deliveries look up the
        // delegate when they run, so the results of the prefetch and of the first validation still
        // reach it.
        cache->setDelegate(delegate);
        env.runUntilIdle();
        return cache;
    }

    Strings files(const std::string& suffix) const { return cache->pathsForCurrentCacheFilesWithSuffix(suffix); }
    size_t requestsFor(const std::string& path) const { return std::count(requested.begin(), requested.end(), path); }
    size_t imageRequests() const
    {
        // Counts listed images and storm maps together, since both live under /images/; the
        // bulletin's path does not match.
        return std::count_if(
            requested.begin(), requested.end(), [](auto& path) { return path.starts_with("/images/"); });
    }

    // Declared first, so it is constructed before the other members and destroyed after them; the
    // cache and its clients go while the environment still stands.
    platform::TestEnvironment env;
    std::shared_ptr<StormSource> storms { std::make_shared<StormSource>() };
    std::shared_ptr<Delegate> delegate { std::make_shared<Delegate>() };
    std::shared_ptr<HurricaneImageCacheIOS> cache;
    std::string picture { samplePicture() };
    // The escaped ampersand checks that markup is decoded: the headline must arrive as "Quiet &
    // calm".
    std::string news { "<tropical><headline>Quiet &amp; calm</headline><story><para>None.</para></story></tropical>" };
    std::set<std::string> failing;
    Strings requested;
};

} // namespace

// Follows two frames of one loop through their lives. The first is made at 0 s and still served at
// 900 s; at 901 s it is older than the 900 s interval, so a second is fetched beside it.
TEST(HurricaneImageCache, LoopFramesFollowTheLoopIntervalAndGoAfterTheirStaleAge)
{
    Fixture f({ entry("Loop", "Loop", 900, 4) });
    f.makeCache();
    EXPECT_EQ(f.requestsFor("/images/Loop.png"), 1u) << "prefetched at start";
    ASSERT_EQ(f.files(".sdimage").size(), 1u);
    EXPECT_TRUE(f.files(".sdimage")[0].starts_with("Loop_0615")) << f.files(".sdimage")[0];
    EXPECT_EQ(f.delegate->images.size(), 1u) << "a fetched frame is delivered when it arrives";
    f.delegate->images.clear();

    f.env.advanceClock(900);
    f.cache->cachedImageWithName("Loop");
    f.env.runUntilIdle();
    ASSERT_EQ(f.delegate->images.size(), 1u);
    auto frame = f.delegate->images[0];
    EXPECT_EQ(frame->title(), "Loop");
    // Four frames at 900 s span the same 3600 s.
    EXPECT_EQ(frame->staleAge(), 3600);
    EXPECT_EQ(frame->loopTimeInterval(), 900);
    EXPECT_EQ(frame->maxLoop(), 4);
    EXPECT_EQ(frame->imageType(), 3);
    EXPECT_TRUE(std::dynamic_pointer_cast<NRVCachedImageIOS>(frame)->image());
    EXPECT_EQ(std::dynamic_pointer_cast<NRVCachedImageIOS>(frame)->thumbnailImage()->size().width, 64);
    EXPECT_EQ(f.requestsFor("/images/Loop.png"), 1u);

    f.env.advanceClock(1);
    f.cache->cachedImageWithName("Loop");
    f.env.runUntilIdle();
    EXPECT_EQ(f.requestsFor("/images/Loop.png"), 2u);
    // One delivery is left from the lookup at 900 s and one comes from the new fetch; the frame
    // that had grown too old for the interval is not handed over first.
    EXPECT_EQ(f.delegate->images.size(), 2u) << "only the new frame is delivered";
    EXPECT_EQ(f.files(".sdimage").size(), 2u);

    // The timer's validations: the first frame goes once it is 3600 s old, the second 901 s later.
    f.env.fastForwardBy(3600 - 901 - 1);
    // The clock stands at 3599 s, so the first frame is one second short of its stale age and the
    // second is 2698 s old.
    EXPECT_EQ(f.files(".sdimage").size(), 2u);
    f.env.fastForwardBy(300);
    // At 3899 s the first frame is past 3600 s and gone, while the second, 2998 s old, stays.
    EXPECT_EQ(f.files(".sdimage").size(), 1u);
    f.env.fastForwardBy(1200);
    // At 5099 s the second frame is 4198 s old, so it has been removed as well.
    EXPECT_TRUE(f.files(".sdimage").empty());
}

// Lookups serve whatever frame is on disk here, and only its removal by validation leads to
// another fetch. "Sat" and "Sat_2" are chosen because a plain prefix match on "Sat_" would mix up
// their files.
TEST(HurricaneImageCache, FixedImagesWithoutLoopValuesAreFetchedOnceUntilValidationRemovesThem)
{
    Fixture f({ entry("Sat", "Satellite"), entry("Sat_2", "Satellite"), entry("Once", "Info", 60, 1),
        entry("Sea", "Sea Surface") });
    f.makeCache();
    EXPECT_EQ(f.cache->availableSatelliteImages(), (Strings { "Sat", "Sat_2" }));
    EXPECT_EQ(f.cache->availableMoreInfoImages(), Strings { "Once" });
    EXPECT_EQ(f.cache->availableSeaSurfaceImages(), Strings { "Sea" });
    EXPECT_TRUE(f.cache->availableImagesForType(3).empty());
    EXPECT_EQ(f.files(".sdimage").size(), 4u);
    f.delegate->images.clear();

    // Decided before the timer's overdue validation runs, which then removes the 60 s frame of "Once".
    f.env.advanceClock(3000);
    // "Once" is asked for 3000 s after its fetch, far beyond its 60 s interval, yet with a maximum
    // of one frame it is served from disk and not fetched again.
    for (auto* name : { "Sat", "Sat_2", "Once" })
        f.cache->cachedImageWithName(name);
    f.env.runUntilIdle();
    ASSERT_EQ(f.delegate->images.size(), 3u);
    EXPECT_EQ(f.delegate->images[0]->title(), "Sat") << "a name that begins another's keeps its own frames";
    EXPECT_EQ(f.delegate->images[0]->imageType(), 0);
    EXPECT_EQ(f.delegate->images[0]->loopTimeInterval(), 3600);
    EXPECT_EQ(f.delegate->images[2]->maxLoop(), 1);
    EXPECT_EQ(f.imageRequests(), 4u) << "nothing fetched again while frames exist";

    f.cache->validateCacheContents();
    f.env.advanceClock(600);
    // The clock is now at 3000 + 600 = 3600 s, exactly the stale age, so the limit itself already
    // counts as stale.
    f.cache->validateCacheContents();
    f.env.runUntilIdle();
    EXPECT_EQ(f.files(".sdimage"), Strings {}) << "every frame is stale at 3600 s";
    f.cache->cachedImageWithName("Sat");
    f.env.runUntilIdle();
    EXPECT_EQ(f.requestsFor("/images/Sat.png"), 2u);
    EXPECT_EQ(f.delegate->images.back()->title(), "Sat");

    // A failed fetch is delivered with the list entry's type and writes nothing.
    f.failing.insert("/images/Sea.png");
    // Validation has removed the earlier frame of "Sea", so this lookup has to go to the server,
    // where it gets a 404.
    f.cache->cachedImageWithName("Sea");
    f.env.runUntilIdle();
    EXPECT_FALSE(f.delegate->images.back()->imageData());
    EXPECT_EQ(f.delegate->images.back()->imageType(), 2);
    EXPECT_FALSE(f.cache->fileNameForImageName("Sea"));
}

// Checks both sides of the 1800 s limit, then the answers that must not replace the stored list, a
// damaged file and test mode.
TEST(HurricaneImageCache, ActiveStormListFromDiskOrFromTheClient)
{
    Fixture f;
    f.makeCache();
    auto file = *f.cache->cachesPathURLWithFileName(HurricaneImageCache::kActiveStormsFileName);

    f.cache->requestActiveStormData();
    // The request reaches the client within the call itself, so the queue need not run before the
    // test answers.
    ASSERT_EQ(f.storms->waiting.size(), 1u);
    f.storms->answer(containerOf({ "AL022025", "EP052025" }));
    f.env.runUntilIdle();
    ASSERT_EQ(f.delegate->stormLists.size(), 1u);
    EXPECT_EQ(idsOf(f.delegate->stormLists[0]), (Strings { "AL022025", "EP052025" }));
    EXPECT_TRUE(fs::exists(file));

    // At 1799 s the list comes from disk and no callback is left waiting; one second later, at
    // 1800 s, it is stale and the client is asked.
    f.env.advanceClock(1799);
    f.cache->requestActiveStormData();
    f.env.runUntilIdle();
    EXPECT_TRUE(f.storms->waiting.empty());
    EXPECT_EQ(f.delegate->stormLists.size(), 2u);

    f.env.advanceClock(1);
    f.cache->requestActiveStormData();
    f.env.runUntilIdle();
    EXPECT_EQ(f.delegate->stormLists.size(), 2u) << "a stale list is not delivered";
    ASSERT_EQ(f.storms->waiting.size(), 1u);

    // The error container is delivered, not written; a failed request delivers no list.
    auto error = containerOf({});
    error->setDataReceiveError(true);
    f.storms->answer(error);
    f.env.runUntilIdle();
    EXPECT_EQ(f.delegate->stormLists.size(), 3u);
    // The file still holds the two storms of the first answer, which shows that the error
    // container, itself without storms, was not written over them.
    EXPECT_EQ(f.cache->createCachedStormDataFromCacheData(file)->activeStormData().size(), 2u);
    // A null container is how a failed request arrives. It is delivered as no list at all, unlike
    // the empty list of the error container.
    f.cache->receivedTropicalStormData(nullptr);
    f.env.runUntilIdle();
    EXPECT_FALSE(f.delegate->stormLists.back());

    // An unreadable file is deleted and the list asked for.
    std::ofstream(file, std::ios::trunc) << "damaged";
    f.cache->requestActiveStormData();
    f.env.runUntilIdle();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(f.storms->waiting.size(), 1u);
    f.storms->answer(containerOf({ "AL032025" }));
    f.env.runUntilIdle();
    EXPECT_EQ(idsOf(f.delegate->stormLists.back()), Strings { "AL032025" });

    // Test mode touches nothing.
    fs::remove(file);
    f.cache->setTestMode(true);
    f.cache->requestActiveStormData();
    f.env.runUntilIdle();
    EXPECT_EQ(idsOf(f.delegate->stormLists.back()), Strings { "EP022011" });
    EXPECT_EQ(f.delegate->stormLists.back()->front()->stormName(), "BEATRIZ");
    // The file was removed just before, so its absence shows that the made-up storm was not
    // stored.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(f.storms->waiting.empty());
}

// Whoever waits for the storm list hears that none comes however its request ends unanswered.
TEST(HurricaneImageCache, AStormListRequestThatIsNeverAnsweredDeliversNoList)
{
    Fixture f;
    f.makeCache();
    // The client lets the request go without calling it back, as one that is cancelled or goes.
    f.cache->requestActiveStormData();
    ASSERT_EQ(f.storms->waiting.size(), 1u);
    // Destroying the callback is the only sign the cache gets that no answer will come; it must
    // still tell the delegate.
    f.storms->waiting.clear();
    f.env.runUntilIdle();
    ASSERT_EQ(f.delegate->stormLists.size(), 1u);
    EXPECT_FALSE(f.delegate->stormLists.back());

    // No client to ask.
    NRVDatasourceFactory::sharedInstance()->setDatasource(nullptr);
    f.cache->requestActiveStormData();
    f.env.runUntilIdle();
    ASSERT_EQ(f.delegate->stormLists.size(), 2u);
    EXPECT_FALSE(f.delegate->stormLists.back());
}

// The list of fixed images is empty here, so the image requests counted are those for storm maps,
// starting from zero.
TEST(HurricaneImageCache, ActiveStormMapsAreStoredByIdAndKind)
{
    Fixture f;
    f.makeCache();
    f.cache->allCachedActiveStormImagesWithStormId("AL022025");
    f.env.runUntilIdle();
    ASSERT_EQ(f.delegate->images.size(), 5u);
    for (int32_t kind = 0; kind < 5; ++kind) {
        // The index doubles as the kind, so this also checks that the five maps arrive in the
        // order 0 to 4.
        auto& image = f.delegate->images[kind];
        EXPECT_EQ(image->title(), "AL022025");
        EXPECT_EQ(image->imageType(), 3);
        EXPECT_EQ(image->activeStormType(), kind);
        EXPECT_TRUE(image->imageData());
    }
    EXPECT_EQ(f.files(".sdactiveimage"),
        (Strings { "AL022025-0.sdactiveimage", "AL022025-1.sdactiveimage", "AL022025-2.sdactiveimage",
            "AL022025-3.sdactiveimage", "AL022025-4.sdactiveimage" }));
    EXPECT_EQ(f.imageRequests(), 5u);

    // From disk while fresh; again from the server once stale.
    f.cache->cachedActiveStormImageWithStormIdCachedImageType("AL022025", 1);
    f.env.runUntilIdle();
    EXPECT_EQ(f.imageRequests(), 5u);
    EXPECT_EQ(f.delegate->images.back()->activeStormType(), 1);
    f.env.advanceClock(3600);
    // Failing paths are matched whole, so this also pins down the path for kind 1 of this storm: a
    // request to another .jpg path would receive the picture and the check for missing bytes would
    // fail.
    f.failing.insert("/images/maps/tropical/map_tropprjpath02_ltst_5nhato_enus_600x405.jpg");
    f.cache->cachedActiveStormImageWithStormIdCachedImageType("AL022025", 1);
    f.env.runUntilIdle();
    // Five first fetches plus this one; the failed request is counted as well.
    EXPECT_EQ(f.imageRequests(), 6u);
    EXPECT_FALSE(f.delegate->images.back()->imageData());
    EXPECT_EQ(f.delegate->images.back()->activeStormType(), 1) << "a failed map keeps its kind";
    EXPECT_EQ(f.delegate->images.back()->stormId(), "AL022025");

    // An id the image server cannot take asks for nothing and is answered at once.
    f.cache->cachedActiveStormImageWithStormIdCachedImageType("../../x", 2);
    f.env.runUntilIdle();
    EXPECT_EQ(f.imageRequests(), 6u);
    EXPECT_FALSE(f.delegate->images.back()->imageData());
    EXPECT_EQ(f.delegate->images.back()->activeStormType(), 2);
    EXPECT_EQ(f.delegate->images.back()->stormId(), "../../x");
    // Neither the failed map nor the refused id changed the number of stored maps.
    EXPECT_EQ(f.files(".sdactiveimage").size(), 5u);
}

// Walks the bulletin through its sources: the first fetch, the stored file, a refresh by the timer
// and a refetch after damage. Requests and deliveries are counted separately, because a bulletin
// read from disk adds a delivery but no request.
TEST(HurricaneImageCache, NewsBulletinIsStoredAndRequestedWhenStaleOrUnreadable)
{
    Fixture f;
    f.makeCache();
    auto file = *f.cache->cachesPathURLWithFileName(HurricaneImageCache::kTropicalNewsFileName);
    const std::string newsPath = "/newscenter/tropical/data/tropical_mobile.xml";
    EXPECT_EQ(f.requestsFor(newsPath), 1u) << "the first validation asks";
    ASSERT_EQ(f.delegate->bulletins.size(), 1u);
    EXPECT_EQ(f.delegate->bulletins[0]->headline(), "Quiet & calm");
    ASSERT_TRUE(fs::exists(file));

    f.cache->requestTropicalNews();
    f.env.runUntilIdle();
    EXPECT_EQ(f.delegate->bulletins.size(), 2u);
    EXPECT_EQ(f.requestsFor(newsPath), 1u);

    // The timer's validations: fresh at 600 s, stale at 900 s.
    f.env.fastForwardBy(600);
    EXPECT_EQ(f.requestsFor(newsPath), 1u);
    f.env.fastForwardBy(300);
    EXPECT_EQ(f.requestsFor(newsPath), 2u);
    EXPECT_EQ(f.delegate->bulletins.size(), 3u);

    std::ofstream(file, std::ios::trunc) << "damaged";
    f.cache->requestTropicalNews();
    f.env.runUntilIdle();
    // The damaged file costs one request and yields one delivery, that of the fetched bulletin;
    // nothing is delivered for the file itself. The next check shows that the fetched bulletin has
    // replaced it.
    EXPECT_EQ(f.requestsFor(newsPath), 3u);
    EXPECT_EQ(f.delegate->bulletins.size(), 4u);
    EXPECT_TRUE(f.cache->createCachedTropicalNewsFromCacheData(file));

    // A delegate without the optional operation hears nothing and nothing is read.
    f.delegate->hearsNews = false;
    f.cache->requestTropicalNews();
    f.env.runUntilIdle();
    EXPECT_EQ(f.delegate->bulletins.size(), 4u);
}

// A damaged bulletin in a folder where nothing can be removed or written (read-only, failing disk):
// each request asks the image server once and hands on what it answers.
TEST(HurricaneImageCache, AnUnreadableBulletinThatCannotBeRemovedIsAskedForOnce)
{
    Fixture f;
    f.makeCache();
    auto file = *f.cache->cachesPathURLWithFileName(HurricaneImageCache::kTropicalNewsFileName);
    const std::string newsPath = "/newscenter/tropical/data/tropical_mobile.xml";
    ASSERT_EQ(f.requestsFor(newsPath), 1u);
    std::ofstream(file, std::ios::trunc) << "damaged";
    // Installed after the file has been damaged. Reads are not made to fail, so the cache does see
    // the bad bytes, but it can neither delete nor replace them.
    platform::FileManager::defaultManager()->setFailureInjector(
        [](platform::FileManager::Operation operation, const fs::path&) -> std::optional<int> {
            if (operation == platform::FileManager::Operation::Remove
                || operation == platform::FileManager::Operation::Write
                || operation == platform::FileManager::Operation::Move)
                return EROFS;
            return std::nullopt;
        });
    // The damaged file outlives the first round, so the second starts from the same state: the
    // request count goes from 1 to 2 and then to 3, with one delivery for each request.
    for (size_t round = 1; round <= 2; ++round) {
        f.cache->requestTropicalNews();
        f.env.runUntilIdle();
        EXPECT_EQ(f.requestsFor(newsPath), 1 + round);
        EXPECT_EQ(f.delegate->bulletins.size(), 1 + round);
        EXPECT_EQ(f.delegate->bulletins.back()->headline(), "Quiet & calm");
    }
    platform::FileManager::defaultManager()->setFailureInjector(nullptr);
    EXPECT_TRUE(f.env.log().contains("could not remove cache file"));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(f.cache->createCachedTropicalNewsFromCacheData(file));
}

// Compares the stored bytes before and after a write that fails for lack of space, and checks that
// the new list reaches the delegate even though it could not be stored.
TEST(HurricaneImageCache, AFailedWriteLeavesTheOldFileWhole)
{
    Fixture f;
    f.makeCache();
    f.cache->requestActiveStormData();
    f.storms->answer(containerOf({ "AL022025" }));
    f.env.runUntilIdle();
    auto file = *f.cache->cachesPathURLWithFileName(HurricaneImageCache::kActiveStormsFileName);
    auto before = platform::FileManager::defaultManager()->contentsAtPath(file);

    platform::FileManager::defaultManager()->setFailureInjector(
        [](platform::FileManager::Operation operation, const fs::path&) -> std::optional<int> {
            if (operation == platform::FileManager::Operation::Write)
                return ENOSPC;
            return std::nullopt;
        });
    // Makes the stored list stale at its 1800 s limit; otherwise the request would be met from
    // disk and no write would be tried.
    f.env.advanceClock(1800);
    f.cache->requestActiveStormData();
    f.storms->answer(containerOf({ "EP052025", "AL032025" }));
    f.env.runUntilIdle();
    platform::FileManager::defaultManager()->setFailureInjector(nullptr);
    EXPECT_TRUE(f.env.log().contains("[Hurricane Cache] could not write cache file for to URL: file://"));
    EXPECT_EQ(platform::FileManager::defaultManager()->contentsAtPath(file), before);
    EXPECT_EQ(idsOf(f.delegate->stormLists.back()), (Strings { "EP052025", "AL032025" }));
}

TEST(HurricaneImageCache, OneInstanceAndTheRecordArchive)
{
    Fixture f;
    f.makeCache();
    EXPECT_FALSE(HurricaneImageCache::create<HurricaneImageCacheIOS>());
    EXPECT_EQ(HurricaneImageCacheIOS::sharedInstance(), f.cache);
    EXPECT_EQ(HurricaneImageCache::imageTypeFromStringType("Loop"), 3);
    EXPECT_EQ(HurricaneImageCache::imageTypeFromStringType("Radar"), 1);
    // Constructed directly and not through `create`, so it neither claims the single instance nor
    // starts, and can exist beside the running cache.
    HurricaneImageCache base;
    EXPECT_THROW(base.newCachedImage(), platform::Exception);

    // A queued delivery whose delegate is gone does nothing.
    f.cache->cachedActiveStormImageWithStormIdCachedImageType("bad", 0);
    // The cache holds its delegate weakly, so this drops the last owner while the answer for the
    // refused id is still queued. Running the queue without a crash is the whole check.
    f.delegate.reset();
    f.env.runUntilIdle();

    auto image = std::make_shared<NRVCachedImage>();
    image->setStormId(std::string("AL022025"));
    image->setStaleAge(1799.9);
    image->setImageData(Value::Data { 1, 2, 3 });
    // No title is set, so the title read back below must come from the storm id.
    image->setActiveStormType(4);
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(image);
    auto read = platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<NRVCachedImage>(*data);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title(), "AL022025");
    // The archive keeps whole seconds and drops the fraction: 1799.9 comes back as 1799, not 1800.
    EXPECT_EQ(read->staleAge(), 1799);
    EXPECT_EQ(read->activeStormType(), 4);
    EXPECT_EQ(read->imageData(), (Value::Data { 1, 2, 3 }));
    EXPECT_EQ(read->createdDate(), image->createdDate());
    // A record without bytes has no picture to give and answers null.
    EXPECT_FALSE(std::make_shared<NRVCachedImageIOS>()->image());
}
