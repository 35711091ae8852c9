/*
 * Plays clips from the sample data service over real local connections, to check that the service
 * and the player agree. The fixture starts the service and installs the network transport; the
 * first case fetches playlists and compares length and titles with the document each clip is
 * given, and the second lets a whole player load, play the ad and reach the content. Waiting for
 * the network is done with `runUntil`, while playing time is moved on with `fastForwardBy`.
 */
#include "kzcore/video/KZVideoPlayer.h"
#include "kzcore/video/KZVideoPlayerObserver.h"
#include "kzcore/video/KZVideoTestBundle.h"
#include "kzcore/video/vmap/KZVMAPElement.h"
#include "kzcore/video/vmap/KZVMAPUnicornOnce.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/media/MoviePlaylist.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/HTTPClient.h"
#include "platform/testing/TestEnvironment.h"
#include "tools/sampleservice/SampleDataService.h"
#include "tools/sampleservice/SampleStreamRoutes.h"
#include "tools/sampleservice/SampleVMAPRoutes.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The player and the sample service's ad-insertion stand-in over the real transport on 127.0.0.1.
class KZVideoPlayerSampleServiceTest : public ::testing::Test {
protected:
    // The fixture's members exist before this runs, so the transport set here is the one in force
    // during the test. The service must be up before a test asks for its base URL.
    void SetUp() override
    {
        platform::Transport::setShared(platform::CurlTransport::create({}));
        ASSERT_TRUE(m_service.start());
    }
    // Runs before the members are destroyed, so the shared transport is gone before the service
    // and the environment are.
    void TearDown() override { platform::Transport::setShared(nullptr); }

    // Turns the asynchronous request into a plain call by running the loop until the answer
    // arrives. A failed request gives an empty string, which the callers' playlist parse then
    // turns into a failed check.
    std::string fetch(const std::string& path)
    {
        std::optional<platform::HTTPResult> result;
        platform::HTTPClient::shared()->send(platform::HTTPRequest(*platform::URL::create(m_service.baseURL() + path)),
            [&](const platform::HTTPResult& answer) { result = answer; });
        EXPECT_TRUE(m_env.runUntil([&] { return result.has_value(); })) << path;
        return result && result->isSuccessful() ? result->body : std::string();
    }

    platform::TestEnvironment m_env;
    SampleDataService m_service;
};

TEST_F(KZVideoPlayerSampleServiceTest, StreamsMatchTheirDocumentsAndCarryTheClipTitle)
{
    std::map<std::string, std::string> clipForDocument;
    // Tries clip names until each of three documents has one. `emplace` keeps the first clip found
    // for a document, and the limit of 100 ends the search.
    for (int i = 0; clipForDocument.size() < 3 && i < 100; ++i) {
        auto clip = "clip-" + std::to_string(i);
        clipForDocument.emplace(SampleVMAPRoutes::documentForClip(clip), clip);
    }
    const std::map<std::string, double> payload { { "preroll.xml", 75 }, { "pod.xml", 85 }, { "midroll.xml", 95 } };
    for (auto& [document, clip] : clipForDocument) {
        SCOPED_TRACE(document);
        auto playlist = platform::MoviePlaylist::parse(fetch("/stream/" + clip + "/master.m3u8"));
        ASSERT_TRUE(playlist);
        EXPECT_EQ(playlist->duration(), payload.at(document));
        EXPECT_EQ(playlist->segments.front().title, "Ad");
        EXPECT_EQ(playlist->segments.back().title, clip); // no feed lists these names
    }
    // A clip of the feeds is titled as the feed titles it.
    auto listed = platform::MoviePlaylist::parse(fetch("/stream/lc-524/master.m3u8"));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->segments.back().title, "Atlanta: Afternoon Storms Likely");
    EXPECT_FALSE(platform::MoviePlaylist::parse(fetch("/stream/..%2Fx/master.m3u8")));
}

TEST_F(KZVideoPlayerSampleServiceTest, PlaysASampleClip)
{
    KZVideoTestBundle bundle(m_env);
    auto player = KZVideoPlayer::createWithFrame({ 0, 0, 320, 180 });
    player->playURL(platform::URL::create(m_service.baseURL() + "/od/auto/norvane/lc-524.m3u8"));
    ASSERT_TRUE(m_env.runUntil([&] {
        return player->moviePlayer()->playbackState() == platform::MoviePlaybackState::Playing;
    }));
    auto& observer = *player->playerObserver();
    auto stream = observer.vmapDocument()->unicornOnce();
    EXPECT_EQ(player->moviePlayer()->duration(), static_cast<double>(stream->payloadLength()));
    EXPECT_EQ(player->moviePlayer()->currentSegmentTitle(), "Ad");
    // A second of the pre-roll: its start is tracked at the service.
    m_env.fastForwardBy(1);
    // The tracking request goes over a real connection, so the test waits for its log line instead
    // of moving the clock.
    EXPECT_TRUE(m_env.runUntil([&] { return m_env.log().contains("event=start&clip=lc-524&ad=ad-1"); }));
    EXPECT_TRUE(m_env.log().contains("Sample VMAP tracking hit"));
    // One second has been played already, so adding the pre-roll's full length lands past its end,
    // in the content.
    m_env.fastForwardBy(observer.getPrerollEndpoint());
    EXPECT_EQ(player->moviePlayer()->currentSegmentTitle(), "Atlanta: Afternoon Storms Likely");
}

} // namespace
