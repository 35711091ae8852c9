/*
 * Checks the photo data source against a fake transport: the addresses it asks for, what it stores
 * and skips, how it names picture files, and who hears of success and failure. A test calls a
 * listing method, answers the recorded request through the fixture, and then looks at the
 * delegate's record, the handlers' results and the store. Time comes from the test environment, so
 * the cache's timer can be run forward without waiting.
 */
#include "app/features/lumo/PV3DataSource.h"

#include "app/data/NRVLocation.h"
#include "app/features/lumo/LMAsset.h"
#include "app/features/lumo/LMImage.h"
#include "app/features/lumo/LumoResponse.h"
#include "app/features/lumo/LumoTestStore.h"
#include "platform/foundation/Cache.h"
#include "platform/net/FakeTransport.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Keeps each reported list, even an empty one, so a test can tell an answer with nothing new from
// no answer at all.
class RecordingDelegate : public LumoDataSourceDelegate {
public:
    void fetchingAssetsSuccessful(const LumoAssetList& assets) override { successes.push_back(assets); }
    void fetchingAssetsFailed() override { ++failures; }
    std::vector<LumoAssetList> successes;
    int failures { 0 };
};

platform::FakeTransport::Answer jsonAnswer(std::string body, int status = 200)
{
    return platform::FakeTransport::Answer::json(std::move(body), status);
}

// One feed item as JSON. The creatorID is a number here, while the stored user ID is expected as
// the text "7001". The id is part of the link and of the five picture addresses, so items with
// different ids differ in all of them. The title is inserted as it is and must not contain quotes
// or backslashes.
std::string item(const std::string& id, const std::string& title)
{
    std::string text = R"({"link": "http://127.0.0.1/photos/)" + id + R"(", "mediaType": "photo", "title": ")" + title
        + R"(", "uploadTime": 1718000000, "creatorID": 7001, "category": "storms", "createdBy": "Sam",
           "locId": "USGA0028", "locType": "1", "country": "US", "state": "GA", "city": "Atlanta", "dma": "524",
           "description": "Big hail")";
    for (const char* size : { "thumb100X75", "thumb160X120", "thumb320X240", "thumb420X315", "thumb730X550" })
        text += std::string(R"(, ")") + size + R"(": "http://127.0.0.1/pictures/)" + id + "/" + size + R"(.jpg")";
    return text + "}";
}

std::string list(const std::vector<std::string>& items)
{
    std::string text = "[";
    for (auto& entry : items)
        text += (text.size() > 1 ? "," : "") + entry;
    return text + "]";
}

// Gives each test a fresh store, data source and recording delegate.
class PV3Feed : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store goes in before any listing is answered, as handleAssetData asks for the
        // application's context while handling an answer.
        store = LumoTestStore::install();
        dataSource = std::make_shared<PV3DataSource>();
        dataSource->setDatasourceDelegate(delegate);
    }
    // Answers the last request and lets the answer be handled.
    void answer(platform::FakeTransport::Answer answer)
    {
        ASSERT_TRUE(env.transport()->lastRequest());
        env.transport()->respond(env.transport()->lastRequest()->identifier, std::move(answer));
        // Needed because requestFeed handles an answer in a task on the main queue; without it the
        // checks would run before anything was stored or reported.
        env.runUntilIdle();
    }
    size_t storedAssetCount()
    {
        // Counts in the reopened store, not from the lists the delegate was given.
        return store->reopen()->executeFetchRequest({ LMAsset::kEntityName, std::nullopt })->size();
    }

    // Declared first, so it is built before the other members and destroyed after them.
    platform::TestEnvironment env;
    std::shared_ptr<LumoTestStore> store;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<PV3DataSource> dataSource;
};

} // namespace

TEST_F(PV3Feed, AsksForEachListingAtItsAddress)
{
    auto place = std::make_shared<NRVLocation>();
    place->setPostalCode(std::string("30301"));
    std::string base = "http://sample.norvane.test/kzdata/photo/";
    struct Case {
        std::function<void()> call;
        std::string url;
    };
    // The pairs differ in how the range is formed: with start 50 and amount 25, the plain forms
    // end at 75 and the forms with handlers at 25. The names with spaces, "&", "/" and "?" show
    // the escaping in the query and in the path.
    std::vector<Case> cases {
        { [&] { dataSource->getPhotosByCategory("storms"); }, base + "get.js?category=storms&start=0&end=50" },
        { [&] { dataSource->getPhotosByCategoryWithStartAndAmount("storms", 50, 25); },
            base + "get.js?category=storms&start=50&end=75" },
        { [&] {
             dataSource->getPhotosByCategoryWithStartAndAmountCompletionHandlerFailure(
                 "storms", 50, 25, nullptr, nullptr);
         },
            base + "get.js?category=storms&start=50&end=25" },
        { [&] { dataSource->getPhotosByCategoryCompletionHandlerFailure("Snow & Ice", nullptr, nullptr); },
            base + "get.js?category=Snow%20%26%20Ice&start=0&end=50" },
        { [&] { dataSource->getPhotosForLocale("30301"); }, base + "30301.js?start=0&end=50" },
        { [&] { dataSource->getPhotosForLocaleWithStartAndAmount("30301", 50, 25); },
            base + "30301.js?start=50&end=75" },
        { [&] {
             dataSource->getPhotosForLocaleCompletionHandlerFailureWithStartAndAmount(
                 "30301", nullptr, nullptr, 50, 25);
         },
            base + "30301.js?start=50&end=25" },
        { [&] { dataSource->getPhotosForLocaleCompletionHandlerFailure("../x?y=1&z", nullptr, nullptr); },
            base + "..%2Fx%3Fy%3D1%26z.js?start=0&end=50" },
        { [&] { dataSource->getFeaturedAssets(); }, base + "get.js?featured=true&start=0&end=50" },
        { [&] { dataSource->getFeaturedAssetsWithStartAndAmount(50, 25); },
            base + "get.js?featured=true&start=50&end=75" },
        { [&] {
             dataSource->getFeaturedAssetsWithCompletionHandlerFailureWithStartAndAmount(nullptr, nullptr, 50, 25);
         },
            base + "get.js?featured=true&start=50&end=25" },
        { [&] {
             // The range given here has no effect: a location asks for 0 to 50 whatever is passed.
             dataSource->assetsForNRVLocationWithStartAndAmountCompletionHandlerFailure(
                 place, 50, 25, nullptr, nullptr);
         },
            base + "30301.js?start=0&end=50" },
    };
    // The requests are left unanswered; only what was sent is compared, so the last request must
    // be the one just made.
    for (auto& testCase : cases) {
        testCase.call();
        ASSERT_TRUE(env.transport()->lastRequest());
        EXPECT_EQ(env.transport()->lastRequest()->url(), testCase.url);
        EXPECT_EQ(env.transport()->lastRequest()->request.timeoutInterval(), 30);
    }
    EXPECT_TRUE(env.log().contains("requesting " + base + "get.js?featured=true&start=0&end=50"));
    // The base's own forms stay empty.
    size_t sent = env.transport()->requestCount();
    dataSource->getPhotosForLocaleWithStartAndAmountCompletionHandlerFailure("30301", 0, 5, nullptr, nullptr);
    dataSource->assetsForNRVLocation(place);
    EXPECT_EQ(env.transport()->requestCount(), sent);
}

TEST_F(PV3Feed, StoresNewItemsWithTheirPictureSizesAndSkipsStoredLinks)
{
    // Nothing has been requested yet, so the folder must come from the constructor.
    EXPECT_TRUE(std::filesystem::is_directory(LMImage::assetsFolder()));
    dataSource->getPhotosByCategory("storms");
    // Four items with three different links: the last repeats the first. "Light ning" loses its
    // space and so has the same readable file name as "Lightning", and the third title tries to
    // climb out of the folder.
    answer(jsonAnswer(list(
        { item("1", "Lightning"), item("2", "Light ning"), item("3", "../../Documents/x"), item("1", "Lightning") })));
    ASSERT_EQ(delegate->successes.size(), 1u);
    auto& assets = delegate->successes[0];
    ASSERT_EQ(assets.size(), 3u);
    auto first = assets[0];
    EXPECT_EQ(first->link(), "http://127.0.0.1/photos/1");
    EXPECT_EQ(first->type(), "photo");
    EXPECT_EQ(first->uploadTime(), platform::Date(1718000000));
    EXPECT_EQ(first->userID(), "7001");
    EXPECT_EQ(first->locID(), "USGA0028");
    EXPECT_EQ(first->userDescription(), "Big hail");
    // The date added comes from the environment's clock, not from the item.
    EXPECT_EQ(first->dateAdded(), platform::Date(env.now()));
    EXPECT_EQ(
        first->urlForAssetSizeError("thumb420X315")->absoluteString(), "http://127.0.0.1/pictures/1/thumb420X315.jpg");

    // Every picture has a file of its own inside the pictures' folder, also for equal titles.
    std::set<std::string> paths;
    // A set drops equal paths, so its size shows whether two pictures share a file.
    for (auto& asset : assets) {
        ASSERT_EQ(asset->images().size(), 5u);
        for (auto& image : asset->images()) {
            EXPECT_TRUE(LMImage::isInAssetsFolder(*image->filePath())) << *image->filePath();
            paths.insert(*image->filePath());
        }
    }
    // Three assets with five sizes each.
    EXPECT_EQ(paths.size(), 15u);
    EXPECT_EQ(storedAssetCount(), 3u);

    // Stored links are skipped; an answer of stored items only is still reported.
    dataSource->getFeaturedAssets();
    // Link 2 was stored by the first answer, so only item 4 is new.
    answer(jsonAnswer(list({ item("2", "Light ning"), item("4", "Rainbow") })));
    ASSERT_EQ(delegate->successes.size(), 2u);
    ASSERT_EQ(delegate->successes[1].size(), 1u);
    EXPECT_EQ(delegate->successes[1][0]->title(), "Rainbow");
    dataSource->getFeaturedAssets();
    // Nothing new is still a success: the delegate gets an empty list and no failure is counted.
    answer(jsonAnswer(list({ item("4", "Rainbow") })));
    ASSERT_EQ(delegate->successes.size(), 3u);
    EXPECT_TRUE(delegate->successes[2].empty());
    // Three from the first answer and one from the second.
    EXPECT_EQ(storedAssetCount(), 4u);
    EXPECT_EQ(delegate->failures, 0);
}

// An upload time far outside the 64-bit seconds is clamped, not converted with undefined behaviour
// (the sanitizer build stops on such a conversion).
TEST_F(PV3Feed, UploadTimesBeyondTheIntegersAreClamped)
{
    // The JSON number as the feed would write it, and the seconds expected in the record.
    // Fractions are cut toward zero for both signs: 1718000000.75 gives 1718000000 and
    // -1718000000.5 gives -1718000000.
    struct Case {
        const char* json;
        double expected;
    };
    const Case cases[] = {
        { "1718000000.75", 1718000000 },
        { "1e300", 9223372036854775807.0 },
        { "-1e19", -9223372036854775808.0 },
        { "-1718000000.5", -1718000000 },
    };
    for (const auto& c : cases) {
        // Only the link and the time are given, so this also shows that an item without its other
        // fields still becomes a record. The link can repeat across the cases because
        // parseLumoDictionary does not look for stored ones.
        auto value = platform::JSON::parse(std::string(R"({"link": "http://127.0.0.1/photos/1", "uploadTime": )") + c.json + "}");
        ASSERT_TRUE(value) << c.json;
        auto asset = dataSource->parseLumoDictionary(*value);
        ASSERT_TRUE(asset) << c.json;
        ASSERT_TRUE(asset->uploadTime()) << c.json;
        // The largest 64-bit integer has no exact double; both the literal in the table and the
        // converted value round to 2 to the power of 63, so they compare equal.
        EXPECT_EQ(asset->uploadTime()->timeIntervalSince1970(), c.expected) << c.json;
    }
}

TEST_F(PV3Feed, PictureFilesStayInTheirFolderAndNeverShareAName)
{
    // The titles differ only by a space and give the same readable part, which leaves the address
    // to tell the two files apart.
    auto a
        = PV3DataSource::picturePath(std::string("Storm Cloud"), "thumb100X75", std::string("http://127.0.0.1/a.jpg"));
    auto b
        = PV3DataSource::picturePath(std::string("StormCloud"), "thumb100X75", std::string("http://127.0.0.1/b.jpg"));
    // Ten letters and the "-" that comes before the hash.
    EXPECT_EQ(a.filename().string().substr(0, 11), "StormCloud-");
    EXPECT_TRUE(a.filename().string().ends_with("_thumb100X75.jpg"));
    EXPECT_NE(a, b);
    // The path has to be repeatable: the same title, size and address give the same file.
    EXPECT_EQ(a,
        PV3DataSource::picturePath(std::string("Storm Cloud"), "thumb100X75", std::string("http://127.0.0.1/a.jpg")));
    // A title that climbs folders, a missing one, and one of 5000 slashes.
    for (auto title : { std::optional<std::string>("../../Documents/x"), std::optional<std::string>(),
             std::optional<std::string>(std::string(5000, '/')) }) {
        auto path = PV3DataSource::picturePath(title, "thumb100X75", std::string("http://127.0.0.1/c.jpg"));
        EXPECT_TRUE(LMImage::isInAssetsFolder(path.string())) << path;
        EXPECT_EQ(path.parent_path(), LMImage::assetsFolder());
        // With this size name the longest possible result is 120 characters of title, "-", 16 of
        // hash, "_", 11 of size name and ".jpg", which makes 153.
        EXPECT_LT(path.filename().string().size(), 200u);
    }
    // Items without a title all read the same, so here too the hash has to separate them.
    EXPECT_NE(PV3DataSource::picturePath(std::nullopt, "thumb100X75", std::string("http://127.0.0.1/c.jpg")),
        PV3DataSource::picturePath(std::nullopt, "thumb100X75", std::string("http://127.0.0.1/d.jpg")));
}

// Six requests fail in different ways, five of them with handlers. Each must be heard once by the
// delegate, whether handleAssetData or reportFailure tells it.
TEST_F(PV3Feed, FailuresAndErrorObjectsAreHeardByTheDelegateAndTheFailureHandler)
{
    std::vector<std::string> failures;
    auto recordFailure = [&](const platform::Error& error) { failures.push_back(error.localizedDescription()); };
    int completions = 0;
    auto completion = [&](const LumoRequestSubject&, const LumoAssetList&) { ++completions; };

    dataSource->getPhotosByCategoryCompletionHandlerFailure("nothing", completion, recordFailure);
    answer(jsonAnswer(R"({"text": "No photos"})"));
    dataSource->getPhotosByCategoryCompletionHandlerFailure("storms", completion, recordFailure);
    // Valid JSON but neither an object nor a list, so the general message is used.
    answer(jsonAnswer(R"("just text")"));
    dataSource->getPhotosByCategoryCompletionHandlerFailure("storms", completion, recordFailure);
    // The status is fine but the body is not JSON, so the request itself fails and handleAssetData
    // never sees it.
    answer(jsonAnswer("[", 200));
    dataSource->getPhotosByCategoryCompletionHandlerFailure("storms", completion, recordFailure);
    // The body would be a valid empty list; the status alone makes this a failure.
    answer(jsonAnswer("[]", 500));
    dataSource->getPhotosByCategoryCompletionHandlerFailure("storms", completion, recordFailure);
    answer(platform::FakeTransport::Answer::failure(platform::URLError::CannotConnectToHost));
    // Without handlers, only the delegate hears.
    dataSource->getPhotosByCategory("storms");
    answer(jsonAnswer(R"({"text": "No photos"})"));

    // One for each request. A higher count would mean that one failure was reported along both
    // paths.
    EXPECT_EQ(delegate->failures, 6);
    EXPECT_TRUE(delegate->successes.empty());
    EXPECT_EQ(completions, 0);
    // One fewer than the delegate heard, since the last request had no handler.
    ASSERT_EQ(failures.size(), 5u);
    EXPECT_EQ(failures[0], "No photos");
    EXPECT_EQ(failures[1], "Error getting images.");
    EXPECT_EQ(storedAssetCount(), 0u);
}

TEST_F(PV3Feed, CompletionHandlersGetTheSubjectAndTheNewRecordsAndTheAnswerIsCached)
{
    auto place = std::make_shared<NRVLocation>();
    place->setPostalCode(std::string("30301"));
    // Keeps the number of records, not the records, beside the subject each answer came back with.
    std::vector<std::pair<LumoRequestSubject, size_t>> completed;
    auto completion = [&](const LumoRequestSubject& subject, const LumoAssetList& assets) {
        completed.emplace_back(subject, assets.size());
    };

    dataSource->getPhotosByCategoryCompletionHandlerFailure("storms", completion, nullptr);
    answer(jsonAnswer(list({ item("1", "One") })));
    dataSource->assetsForNRVLocationCompletionHandlerFailure(place, completion, nullptr);
    // Read before the answer is given, while this is still the last request; it is the key the
    // answer is cached under.
    std::string placeAddress = env.transport()->lastRequest()->url();
    // Item 1 is already stored, so the handler gets one record although the answer has two items.
    answer(jsonAnswer(list({ item("1", "One"), item("2", "Two") })));
    dataSource->getFeaturedAssetsWithCompletionHandlerFailure(completion, nullptr);
    answer(jsonAnswer("[]"));

    ASSERT_EQ(completed.size(), 3u);
    EXPECT_EQ(std::get<std::string>(completed[0].first), "storms");
    EXPECT_EQ(completed[0].second, 1u);
    EXPECT_EQ(std::get<std::shared_ptr<NRVLocation>>(completed[1].first), place);
    EXPECT_EQ(completed[1].second, 1u);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(completed[2].first));
    EXPECT_EQ(delegate->successes.size(), 3u);
    auto cached = std::dynamic_pointer_cast<LumoResponse>(dataSource->cache()->objectForKey(placeAddress));
    ASSERT_TRUE(cached);
    // The cache keeps the answer as it came, so it has both items, while the handler was given
    // only the new one.
    EXPECT_EQ(cached->response().size(), 2u);
}

// Puts entries in by hand and moves the clock, so no request is involved.
TEST_F(PV3Feed, TheResponseCacheIsEmptiedEvery300Seconds)
{
    dataSource->cache()->setObjectForKey(std::make_shared<LumoResponse>(platform::Value("x")), "a");
    env.fastForwardBy(299);
    // One second before the limit the entry is still there; the next second removes it.
    EXPECT_EQ(dataSource->cache()->count(), 1u);
    env.fastForwardBy(1);
    EXPECT_EQ(dataSource->cache()->count(), 0u);
    // A second entry shows that the emptying repeats and does not happen just once.
    dataSource->cache()->setObjectForKey(std::make_shared<LumoResponse>(platform::Value("y")), "b");
    env.fastForwardBy(300);
    EXPECT_EQ(dataSource->cache()->count(), 0u);
    // The cache holds at most five answers, apart from the timed emptying.
    EXPECT_EQ(dataSource->cache()->countLimit(), 5u);
    // The five keys are the picture sizes for which parseLumoDictionary makes records.
    EXPECT_EQ(dataSource->assetLinkKeys().size(), 5u);
}
