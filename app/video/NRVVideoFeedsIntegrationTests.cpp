#include "app/services/NRVMainBundle.h"
#include "app/services/NRVNetworkService.h"
#include "app/startup/NRVSampleServiceTestSupport.h"
#include "app/startup/NRVStartupBundle.h"
#include "app/video/NRVLocalVideoService.h"
#include "app/video/NRVMustSeeVideoService.h"
#include "kzcore/video/KZLocalVideoService.h"
#include "kzcore/video/KZRegionalVideoService.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/HTTPClient.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/testing/TestEnvironment.h"
#include "tools/sampleservice/SampleDataService.h"

#include <gtest/gtest.h>

#include <algorithm>

// Both families of video feeds, over libcurl from the sample service on loopback: the application's
// must-see and local feeds download and publish, the core library's services look clips up by the
// sample place's DMA and region, and a clip's thumbnail address reaches a picture.
TEST(NRVVideoFeedsIntegration, FeedsOfBothFamiliesArriveOverTheNetwork)
{
    platform::TestEnvironment env;
    SampleDataService sampleService;
    ASSERT_NO_FATAL_FAILURE(startSampleServiceWithBundle(env, sampleService));

    auto mustSee = NRVMustSeeVideoService::sharedInstance();
    auto local = NRVLocalVideoService::sharedInstance();
    env.runUntilIdle();
    bool mustSeeDone = false;
    bool localDone = false;
    mustSee->refresh();
    local->refresh();
    auto thumbnailOf = [](const std::shared_ptr<NRVGenericVideoService>& service) {
        auto videos = service->availableVideos();
        return videos.empty() || !videos.front()->thumbnailURL() ? std::string()
                                                                 : videos.front()->thumbnailURL()->absoluteString();
    };
    auto served = sampleServiceOrigin() + "/video/thumbnails/";
    ASSERT_TRUE(env.runUntil(
        [&] {
            // The first copies name the service too: the feeds are waited for by their requests.
            mustSeeDone = thumbnailOf(mustSee).starts_with(served)
                && !sampleService.requestsForPath("/video/NRVMustSeeVideoService/feed.xml").empty();
            localDone = thumbnailOf(local).starts_with(served);
            return mustSeeDone && localDone;
        },
        30))
        << env.describePendingTasks();
    EXPECT_EQ(mustSee->availableVideos().front()->title(), "Rain & Snow Sweep the Plains");
    EXPECT_EQ(sampleService.requestsForPath("/video/NRVMustSeeVideoService/feed.xml").size(), 1u);

    std::vector<std::string> clips;
    int failures = 0;
    KZLocalVideoService::sharedInstance()->requestVideosForDMASuccessFailure(
        "524", [&](auto& video) { clips.push_back(*video->clipID()); }, [&](auto&) { ++failures; });
    KZRegionalVideoService::sharedInstance()->requestVideosForRegionSuccessFailure(
        "SOUTHEAST", [&](auto& video) { clips.push_back(*video->clipID()); }, [&](auto&) { ++failures; });
    ASSERT_TRUE(env.runUntil([&] { return clips.size() + failures >= 2; }, 30)) << env.describePendingTasks();
    std::sort(clips.begin(), clips.end());
    EXPECT_EQ(clips, (std::vector<std::string> { "lc-524", "rg-se" }));
    EXPECT_EQ(failures, 0);

    std::optional<int> status;
    std::string bytes;
    auto request = platform::HTTPRequest(*mustSee->availableVideos().front()->thumbnailURL());
    platform::HTTPClient::shared()->send(request, [&](const platform::HTTPResult& result) {
        status = result.response ? result.response->statusCode : -1;
        bytes = result.body;
    });
    ASSERT_TRUE(env.runUntil([&] { return status.has_value(); }, 30));
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(bytes.starts_with("\x89PNG"));
    // The test ends once the downloads that the refreshes started have ended: one still on its way
    // would be cut off as the environment goes.
    EXPECT_TRUE(env.runUntil([] { return NRVNetworkService::sharedInstance()->queue()->operationCount() == 0; }, 30))
        << env.describePendingTasks();
    sampleService.stop();
}
