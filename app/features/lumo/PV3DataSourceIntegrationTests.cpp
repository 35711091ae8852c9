/*
 * Runs the photo data source end to end: real requests to a local sample service, the answers
 * stored in a test store, and one stored picture address fetched and decoded. The three listings
 * build on each other, because the featured one expects an item from the category listing to be in
 * the store already. Results collect in two vectors that are never cleared, so each wait looks for
 * a total one higher than the last.
 */
#include "app/features/lumo/PV3DataSource.h"

#include "app/features/lumo/LMAsset.h"
#include "app/features/lumo/LMImage.h"
#include "app/features/lumo/LumoTestStore.h"
#include "app/startup/NRVSampleServiceTestSupport.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

// The photo feed over libcurl against the sample service: a category, the featured list that
// repeats one stored item, and an unknown category answered with the error object.
TEST(PV3DataSourceIntegration, ListsTravelFromTheServiceIntoTheStore)
{
    platform::TestEnvironment env;
    auto store = LumoTestStore::install();
    SampleDataService service;
    ASSERT_NO_FATAL_FAILURE(startSampleServiceWithBundle(env, service));
    auto dataSource = std::make_shared<PV3DataSource>();

    std::vector<LumoAssetList> lists;
    std::vector<std::string> failures;
    auto completion = [&](const LumoRequestSubject&, const LumoAssetList& assets) { lists.push_back(assets); };
    auto failure = [&](const platform::Error& error) { failures.push_back(error.localizedDescription()); };
    dataSource->getPhotosByCategoryCompletionHandlerFailure("storms", completion, failure);
    // Counting both vectors ends the wait on a failure too, and the next check then prints its
    // message instead of running into the 30 second limit.
    ASSERT_TRUE(env.runUntil([&] { return lists.size() + failures.size() == 1; }, 30)) << env.describePendingTasks();
    ASSERT_EQ(lists.size(), 1u) << (failures.empty() ? "" : failures[0]);
    ASSERT_EQ(lists[0].size(), 4u);
    EXPECT_EQ(lists[0][1]->title(), "Lightning");
    EXPECT_EQ(lists[0][2]->title(), "Lightning");
    // Both items are titled "Lightning", so only the hash of the picture's address keeps their
    // files apart.
    EXPECT_NE(lists[0][1]->imageForAssetSizeError("thumb100X75")->filePath(),
        lists[0][2]->imageForAssetSizeError("thumb100X75")->filePath());
    auto url = lists[0][0]->urlForAssetSizeError("thumb730X550");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), sampleServiceOrigin() + "/kzdata/photo/pictures/thumb730X550.jpg?item=1001");
    // The service serves our own picture of that size.
    auto picture = platform::HTTPRequestOperation::create(platform::HTTPRequest(*url));
    bool isPictureDone = false;
    std::string pictureBytes;
    // Both outcomes set the flag. A failed download leaves the bytes empty, so the test stops at
    // the decoding check and not at the wait.
    picture->setCompletionBlockWithSuccessFailure(
        [&](platform::HTTPRequestOperation&, const std::string& body) { pictureBytes = body, isPictureDone = true; },
        [&](platform::HTTPRequestOperation&, const platform::Error&) { isPictureDone = true; });
    picture->start();
    ASSERT_TRUE(env.runUntil([&] { return isPictureDone; }, 30));
    auto decoded
        = platform::decodeJPEG(std::span(reinterpret_cast<const uint8_t*>(pictureBytes.data()), pictureBytes.size()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 730);
    EXPECT_EQ(decoded->height, 550);

    dataSource->getFeaturedAssetsWithCompletionHandlerFailure(completion, failure);
    ASSERT_TRUE(env.runUntil([&] { return lists.size() + failures.size() == 2; }, 30));
    ASSERT_EQ(lists.size(), 2u);
    // The repeated item is dropped by its link, leaving one new record.
    ASSERT_EQ(lists[1].size(), 1u);
    EXPECT_EQ(lists[1][0]->title(), "Double rainbow");

    dataSource->getPhotosByCategoryCompletionHandlerFailure("Nowhere & else", completion, failure);
    ASSERT_TRUE(env.runUntil([&] { return lists.size() + failures.size() == 3; }, 30));
    // The error object travels as a successful response, yet it must arrive at the failure handler
    // with its own text.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "No photos");
    // The "&" of the name arrives escaped, so the service sees one category and not an extra
    // parameter.
    EXPECT_EQ(service.requests().back().query, "category=Nowhere%20%26%20else&start=0&end=50");
    service.stop();
}
