/*
 * Runs the image cache against a sandbox folder, a test clock and a fake transport, and checks its
 * files, its requests and what its listeners are told. Each test builds a `Fixture`, which writes
 * the configuration and sets up the answers, and then asks for the shared cache, whose first use
 * starts the first refresh. Whatever that refresh should find, such as another reply, held answers
 * or a stored layout version, must therefore be in place before the cache is first asked for.
 * After that the tests move the clock or call the cache, run the environment until idle, and
 * compare request counts and the `Listener`'s notes.
 */
#include "app/images/ImageCache.h"

#include "app/datasource/ImageServerDatasource.h"
#include "app/images/CachedImage.h"
#include "app/images/ImageTestSupport.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/SafeFileName.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/PropertyList.h"

#include <gtest/gtest.h>

namespace {

using namespace ImageTestSupport;
using Value = platform::Value;

std::shared_ptr<platform::FileManager> files() { return platform::FileManager::defaultManager(); }

// One picture entry of the configuration. Its address ends in the name and type, so
// `requestedPaths` can tell the pictures apart: `image("c", 3)` is requested as "/sets/c.png".
Value image(const char* name, int64_t sortOrder, const char* type = "png")
{
    return Value::makeDictionary({ { "ImageName", name }, { "ImageFormatType", type },
        { "ImageURL", std::string("http://127.0.0.1:8080/sets/") + name + "." + type },
        { "ImageSortOrder", sortOrder } });
}

// One set entry of the configuration. The interval is in whole hours: 1 means the pictures are due
// again after 3600 s, four passes of the 900 s timer, and 0 means they are due at each pass.
Value set(const char* name, int64_t hours, Value::Array images)
{
    return Value::makeDictionary(
        { { "SetName", name }, { "RefreshIntervalHours", hours }, { "Images", Value(std::move(images)) } });
}

// Notes what it is told, for the tests to compare. Set arrivals and updates go into the one list
// `events`, so their order relative to each other can be checked too.
class Listener : public ImageCacheListener {
public:
    void imageSetRetrieved(const std::vector<std::shared_ptr<CachedImage>>& records) override
    {
        // An empty set still adds an empty list, so a test can tell "told of no pictures" from
        // "not told at all".
        std::vector<std::string> names;
        for (auto& record : records)
            names.push_back(record->imageName());
        sets.push_back(names);
    }
    void imageRetrievedInSet(const std::shared_ptr<CachedImage>& record, const std::string& setName) override
    {
        events.push_back("retrieved " + record->imageName() + " in " + setName);
    }
    void imageSetUpdated(const std::string& setName) override { events.push_back("updated " + setName); }
    void imageRetrievedForURL(const std::shared_ptr<CachedImage>& record) override { forURL.push_back(record); }

    std::vector<std::vector<std::string>> sets;
    std::vector<std::string> events;
    std::vector<std::shared_ptr<CachedImage>> forURL;
};

// A cache over a configuration of its own: the set "Gallery" (refreshed hourly, sort orders 1, 3
// and 2) and the set "Always" (refreshed at every pass). Every picture request is answered at once
// with `reply` unless the test holds the answers back.
struct Fixture {
    // Declared first, so it is built before the other members and destroyed after them.
    platform::TestEnvironment env;
    // Also the answer for "z.jpg", although the bytes are a PNG: the stored file's suffix comes
    // from the configured type, not from the content.
    platform::FakeTransport::Answer reply { answer(200, pngBytes()) };
    // When false, a request stays among the transport's pending requests until the test responds
    // to it or fails it.
    bool answersAtOnce { true };

    // No argument gives the default configuration, a null `Value` gives a bundle without a
    // configuration file, and another value is written as the file. The cache is not made here, so
    // a test can still change the reply, the user defaults or the folders before the first
    // refresh.
    explicit Fixture(std::optional<Value> configuration = std::nullopt)
    {
        auto bundle = env.sandbox() / "TestBundle";
        std::filesystem::create_directories(bundle);
        if (!configuration)
            configuration = Value(Value::Array { set("Gallery", 1, { image("a", 1), image("c", 3), image("b", 2) }),
                set("Always", 0, { image("z", 0, "jpg") }) });
        if (!configuration->isNull()) {
            EXPECT_TRUE(files()->writeDataToPathAtomically(
                *platform::PropertyList::write(*configuration, platform::PropertyList::Format::XML),
                bundle / "ImageCacheConfig.plist"));
        }
        // Must come before the cache is first used, because it reads its configuration from this
        // bundle when it starts.
        NRVMainBundle::setFolder(bundle);
        // The lambda reads `reply` and `answersAtOnce` at each request, so changes made after
        // construction count. It holds `this`, so the fixture must stay where it was built.
        env.transport()->setResponder(
            [this](const platform::HTTPRequest&) { return answersAtOnce ? std::optional(reply) : std::nullopt; });
    }

    // The first call makes the cache and lets its first refresh finish, as far as answers are not
    // held back. A test that must act before that work runs calls `sharedInstance()` itself.
    std::shared_ptr<ImageCache> cache()
    {
        auto cache = ImageCache::sharedInstance();
        env.runUntilIdle();
        return cache;
    }
    std::filesystem::path cacheFolder() const { return platform::Sandbox::caches() / "ImageCache"; }
    std::vector<std::string> requestedPaths() const
    {
        std::vector<std::string> paths;
        for (auto& request : env.transport()->requests())
            paths.push_back(request.request.url().path());
        return paths;
    }
};

TEST(ImageCacheTests, ANewCacheFetchesEveryConfiguredPictureAndStoresItsRecord)
{
    Fixture fixture;
    auto cache = fixture.cache();
    // Requests follow the order of the configuration, not the sort order: "c" has the highest sort
    // order but is fetched second.
    EXPECT_EQ(fixture.requestedPaths(),
        (std::vector<std::string> { "/sets/a.png", "/sets/c.png", "/sets/b.png", "/sets/z.jpg" }));
    EXPECT_EQ(fixture.env.transport()->lastRequest()->request.timeoutInterval(), 10);

    auto folder = fixture.cacheFolder() / "Gallery";
    // The data file holds the reply's body byte for byte; the picture is not encoded again.
    EXPECT_EQ(
        files()->contentsAtPath(folder / "c.png"), Value::Data(fixture.reply.body.begin(), fixture.reply.body.end()));
    auto record = cache->createImageFromDataInCachePath(folder / "c.cachedimage");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->setName(), "Gallery");
    EXPECT_EQ(record->imageName(), "c");
    EXPECT_EQ(record->sortOrder(), 3);
    EXPECT_EQ(record->imageTypeString(), "png");
    EXPECT_EQ(record->imageURL(), "http://127.0.0.1:8080/sets/c.png");
    EXPECT_EQ(record->storedImageDataURL(), (folder / "c.png").string());
    // Exact equality works only because the test clock stands still while the environment runs
    // until idle.
    EXPECT_EQ(record->dateCreated(), platform::Date(fixture.env.now()));
    EXPECT_EQ(record->description(), "set: Gallery, name: c, sort: 3");
    EXPECT_EQ(record->imageData(), files()->contentsAtPath(folder / "c.png"));
    EXPECT_TRUE(files()->isReadableFileAtPath(fixture.cacheFolder() / "Always" / "z.jpg"));
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->integerForKey("imageCacheVersion"), 1);
}

TEST(ImageCacheTests, EachSetIsFetchedAgainWhenItsIntervalHasPassed)
{
    Fixture fixture;
    fixture.cache();
    // Four requests so far, one for each configured picture.
    size_t first = fixture.env.transport()->requestCount();

    // Every 900 s the set with interval 0 is fetched again; the hourly set waits for its hour.
    for (int tick = 1; tick <= 3; ++tick) {
        fixture.env.fastForwardBy(900);
        EXPECT_EQ(fixture.env.transport()->requestCount(), first + tick) << tick;
        EXPECT_EQ(fixture.requestedPaths().back(), "/sets/z.jpg");
    }
    fixture.env.fastForwardBy(900);
    // The fourth tick completes 3600 s, so Gallery's three pictures fall due together with "z": 3
    // earlier requests for "z" plus 4 now, 11 in all with the first 4.
    EXPECT_EQ(fixture.env.transport()->requestCount(), first + 3 + 4);
}

TEST(ImageCacheTests, ListenersGetTheSetSortedAndHearOfEveryArrival)
{
    Fixture fixture;
    auto cache = fixture.cache();
    auto listener = std::make_shared<Listener>();
    cache->startListeningForImageSetListener("Gallery", listener);
    cache->startListeningForImageSetListener("Gallery", listener);
    fixture.env.runUntilIdle();
    // Asked twice, the set is handed over twice, but to the listener once each time.
    ASSERT_EQ(listener->sets.size(), 2u);
    EXPECT_EQ(listener->sets[0], (std::vector<std::string> { "c", "b", "a" }));

    // The passes at 900, 1800 and 2700 s leave Gallery alone, so its pictures arrive once, at 3600
    // s. Each gives two events, six in all; a listener registered twice by the double start would
    // have noted twelve.
    fixture.env.fastForwardBy(3600);
    EXPECT_EQ(listener->events,
        (std::vector<std::string> { "retrieved a in Gallery", "updated Gallery", "retrieved c in Gallery",
            "updated Gallery", "retrieved b in Gallery", "updated Gallery" }));

    cache->stopListeningForImageSetListener("Gallery", listener);
    fixture.env.fastForwardBy(3600);
    EXPECT_EQ(listener->events.size(), 6u);
}

TEST(ImageCacheTests, AListenerOfASetNotOnDiskGetsAnEmptyListAndThenThePictures)
{
    Fixture fixture;
    fixture.answersAtOnce = false;
    auto cache = fixture.cache();
    auto listener = std::make_shared<Listener>();
    cache->startListeningForImageSetListener("Gallery", listener);
    fixture.env.runUntilIdle();
    ASSERT_EQ(listener->sets.size(), 1u);
    EXPECT_TRUE(listener->sets[0].empty());
    for (auto& request : fixture.env.transport()->pendingRequests())
        fixture.env.transport()->respond(request.identifier, fixture.reply);
    fixture.env.runUntilIdle();
    // The first refresh and the start of listening each asked for Gallery's three missing
    // pictures, as a request still pending does not hold back another. That makes 6 arrivals with
    // 2 events each, 12 in all; the answer for "z" belongs to another set and is not heard.
    EXPECT_EQ(listener->events.size(), 12u);
}

TEST(ImageCacheTests, AFailedDownloadStoresNothingAndIsAskedForAgain)
{
    // The 404 case carries a valid PNG, so the status alone must make the download fail; the other
    // replies with a body have status 200 and must fail on their content.
    for (auto& [name, failed] : failedAnswers()) {
        SCOPED_TRACE(name);
        Fixture fixture;
        fixture.reply = failed;
        // Not `fixture.cache()`, which would run the first downloads before the listener is
        // registered, and their silence would prove nothing.
        auto cache = ImageCache::sharedInstance();
        auto listener = std::make_shared<Listener>();
        cache->startListeningForImageSetListener("Gallery", listener);
        fixture.env.runUntilIdle();
        EXPECT_TRUE(listener->events.empty());
        auto folder = fixture.cacheFolder() / "Gallery";
        EXPECT_FALSE(files()->fileExistsAtPath(folder / "a.png"));
        EXPECT_FALSE(files()->fileExistsAtPath(folder / "a.cachedimage"));

        size_t before = fixture.env.transport()->requestCount();
        fixture.env.fastForwardBy(900);
        // All four pictures are missing, and a missing picture does not wait for its set's
        // interval, so Gallery's three are asked for after 900 s instead of an hour.
        EXPECT_EQ(fixture.env.transport()->requestCount(), before + 4);
    }
}

TEST(ImageCacheTests, ADamagedRecordIsFetchedAgainAndReplaced)
{
    Fixture fixture;
    fixture.cache();
    auto record = fixture.cacheFolder() / "Gallery" / "b.cachedimage";
    // Only the record is damaged; "b.png" stays intact beside it, so a good data file alone does
    // not count as a cached picture.
    ASSERT_TRUE(files()->writeStringToPathAtomically("not an archive", record));
    size_t before = fixture.env.transport()->requestCount();
    fixture.env.fastForwardBy(900);
    // The two requests are "b", whose record cannot be read, and "z", due at each pass. "a" and
    // "c" are only 900 s old and wait for their hour.
    EXPECT_EQ(fixture.env.transport()->requestCount(), before + 2);
    EXPECT_TRUE(ImageCache::sharedInstance()->createImageFromDataInCachePath(record));
}

TEST(ImageCacheTests, APictureByAddressIsKeptForADay)
{
    Fixture fixture;
    auto cache = fixture.cache();
    auto listener = std::make_shared<Listener>();
    const std::string address = "http://127.0.0.1:8080/photos/storm.png";
    EXPECT_FALSE(cache->imageIsCachedForURL(address));
    cache->cachedImageForURLDelegate(address, listener);
    // A picture that must be downloaded is not answered within the call, even though the transport
    // replies at once.
    EXPECT_TRUE(listener->forURL.empty());
    fixture.env.runUntilIdle();
    ASSERT_EQ(listener->forURL.size(), 1u);
    auto key = ImageCache::fileNameForURL(address);
    EXPECT_EQ(key, ImageCache::fileNameForURL(address));
    EXPECT_EQ(key.back(), 'd');
    auto folder = fixture.cacheFolder() / "ImagesFromURL";
    EXPECT_EQ(listener->forURL[0]->storedImageDataURL(), (folder / (key + ".imagedata")).string());
    EXPECT_EQ(listener->forURL[0]->imageTypeString(), "imagedata");
    EXPECT_TRUE(cache->imageIsCachedForURL(address));

    // On disk, the answer comes at once, without a request.
    size_t requests = fixture.env.transport()->requestCount();
    cache->cachedImageForURLDelegate(address, listener);
    EXPECT_EQ(listener->forURL.size(), 2u);
    EXPECT_EQ(fixture.env.transport()->requestCount(), requests);

    fixture.env.advanceClock(23 * 3600);
    cache->updateCache();
    EXPECT_TRUE(cache->imageIsCachedForURL(address));
    // 23 h plus 1 h is 86400 s, exactly the lifetime, so a record expires on reaching that age and
    // not only beyond it.
    fixture.env.advanceClock(3600);
    cache->updateCache();
    fixture.env.runUntilIdle();
    EXPECT_FALSE(cache->imageIsCachedForURL(address));
    EXPECT_TRUE(files()->fileExistsAtPath(folder / (key + ".imagedata")));

    // Counted again after the run until idle, so that refreshes of the configured sets are not
    // mistaken for the one new request below.
    requests = fixture.env.transport()->requestCount();
    cache->cachedImageForURLDelegate(address, listener);
    fixture.env.runUntilIdle();
    EXPECT_EQ(fixture.env.transport()->requestCount(), requests + 1);
    // One answer for each of the three calls: a download, a hit on disk, and a download after the
    // expiry.
    EXPECT_EQ(listener->forURL.size(), 3u);
}

TEST(ImageCacheTests, AFailedPictureByAddressAnswersNobody)
{
    Fixture fixture;
    fixture.reply = answer(404, "");
    auto cache = fixture.cache();
    auto listener = std::make_shared<Listener>();
    cache->cachedImageForURLDelegate("http://127.0.0.1:8080/photos/gone.png", listener);
    fixture.env.runUntilIdle();
    EXPECT_TRUE(listener->forURL.empty());
    EXPECT_FALSE(cache->imageIsCachedForURL("http://127.0.0.1:8080/photos/gone.png"));
}

TEST(ImageCacheTests, AnOldLayoutVersionEmptiesTheCacheFolders)
{
    // A version that was never stored must be treated like the older version 0.
    for (std::optional<int64_t> version : { std::optional<int64_t>(), std::optional<int64_t>(0) }) {
        Fixture fixture;
        fixture.answersAtOnce = false;
        if (version)
            platform::UserDefaults::standardUserDefaults()->setIntegerForKey(*version, "imageCacheVersion");
        // "Old" is not a configured set, which shows that the emptying goes by the folders on disk
        // and not by the configuration.
        auto folder = fixture.cacheFolder() / "Old";
        std::filesystem::create_directories(folder / "deeper");
        ASSERT_TRUE(files()->writeStringToPathAtomically("x", folder / "left.png"));
        ASSERT_TRUE(files()->writeStringToPathAtomically("x", folder / "deeper" / "left.png"));
        fixture.cache();
        EXPECT_TRUE(files()->fileExistsAtPath(folder));
        // The subfolder "deeper" is gone too: only the folders directly under the cache folder are
        // kept.
        EXPECT_EQ(files()->contentsOfDirectoryAtPath(folder), std::vector<std::string>());
        EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->integerForKey("imageCacheVersion"), 1);

        // The current version keeps what is there.
        ASSERT_TRUE(files()->writeStringToPathAtomically("x", folder / "kept.png"));
        ImageCache::sharedInstance()->checkCacheVersion();
        EXPECT_TRUE(files()->fileExistsAtPath(folder / "kept.png"));
        fixture.env.transport()->setResponder(nullptr);
        // Ends the requests held back above, so that none is still open when this round's fixture
        // is destroyed.
        for (auto& request : fixture.env.transport()->pendingRequests())
            fixture.env.transport()->fail(request.identifier);
        fixture.env.runUntilIdle();
    }
}

TEST(ImageCacheTests, AnUnreadableConfigurationHasNoSets)
{
    // The null value is not the same as no argument: it leaves the bundle without a configuration
    // file.
    Fixture fixture { Value() };
    auto cache = fixture.cache();
    EXPECT_EQ(fixture.env.transport()->requestCount(), 0u);
    // An unknown set gives no value rather than an empty list, while its listener below is still
    // handed an empty list.
    EXPECT_FALSE(cache->imagesInSet("Gallery"));
    auto listener = std::make_shared<Listener>();
    cache->startListeningForImageSetListener("Gallery", listener);
    fixture.env.runUntilIdle();
    ASSERT_EQ(listener->sets.size(), 1u);
    EXPECT_TRUE(listener->sets[0].empty());
}

TEST(ImageCacheTests, ConfigurationLookUps)
{
    // Two sets share a name and the first one wins: "Gallery" has 3 entries, 2 of them distinct,
    // and "x", listed only in the second set, is not found.
    Fixture fixture { Value(Value::Array {
        set("Gallery", 1, { image("a", 1), image("a", 1), image("b", 2) }), set("Gallery", 5, { image("x", 9) }) }) };
    fixture.answersAtOnce = false;
    auto cache = fixture.cache();
    EXPECT_EQ(cache->imagesInSet("Gallery")->size(), 3u);
    EXPECT_EQ(cache->availableImagesInSet("Gallery")->size(), 2u);
    EXPECT_EQ(cache->imageConfigDataForNameInSet("b", "Gallery"), image("b", 2));
    EXPECT_FALSE(cache->imageConfigDataForNameInSet("x", "Gallery"));
    EXPECT_FALSE(cache->imagesInSet("Nothing"));
    // Names from outside never leave the cache folder.
    auto path = cache->filePathForImageDataInSetImageType("../../escape", "../Gallery", "png");
    // Names that try to climb out are changed rather than refused here: a path still comes back,
    // and it lies inside the cache folder.
    ASSERT_TRUE(path);
    EXPECT_TRUE(platform::isPathInside(fixture.cacheFolder(), *path));
    fixture.env.transport()->setResponder(nullptr);
    for (auto& request : fixture.env.transport()->pendingRequests())
        fixture.env.transport()->fail(request.identifier);
    fixture.env.runUntilIdle();
}

} // namespace
