#include "app/tour/NRVTourWaits.h"

#include "app/startup/NRVScreenshotRun.h"
#include "app/tour/NRVScreenshotTour.h"
#include "app/tour/NRVTourGuide.h"
#include "app/tour/NRVTourTestSupport.h"
#include "kzcore/video/KZVideoPlayer.h"
#include "kzcore/video/KZVideoPlayerDelegate.h"
#include "kzcore/video/KZVideoPlayerOverlayViewController.h"
#include "kzcore/video/KZVideoTestBundle.h"
#include "platform/base/Clock.h"
#include "platform/graphics/Image.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/Timer.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// 15 s of ad, 10 s of ad, then 60 s of content.
constexpr const char* kPodStream
    = "#EXTM3U\n#EXTINF:15,Ad\nad-1.ts\n#EXTINF:10,Ad\nad-2.ts\n#EXTINF:60,Sample clip\nclip-1.ts\n#EXT-X-ENDLIST\n";

// The run's clock at each ad's start and end the player reports.
struct AdTimes : KZVideoPlayerDelegate {
    void adStarted() override { started.push_back(platform::Clock::current().monotonicNow()); }
    void adCompleted() override { completed.push_back(platform::Clock::current().monotonicNow()); }
    void videoFinished() override { hasFinished = true; }

    std::vector<double> started;
    std::vector<double> completed;
    bool hasFinished { false };
};

// A player of the sample clip in the fixture's window, its ad-insertion document and stream
// answered by the fake transport: by default 15 s of pre-roll, then 60 s of content.
struct PlayerTourFixture : TourFixture {
    explicit PlayerTourFixture(
        const char* vmapDocument = "served-preroll.xml", const char* stream = KZVideoSampleClip::kStream)
    {
        player->setDelegate(ads);
        window->addSubview(player);
        auto answer = [](std::string body) {
            platform::FakeTransport::Answer result;
            result.body = std::move(body);
            return result;
        };
        std::ifstream document(std::filesystem::path(NRV_SOURCE_DIR) / "kzcore/testdata/vmap" / vmapDocument);
        std::stringstream vmap;
        vmap << document.rdbuf();
        env.transport()->setAnswerForPath(KZVideoSampleClip::kVMAPPath, answer(vmap.str()));
        env.transport()->setAnswerForPath(KZVideoSampleClip::kStreamPath, answer(stream));
        env.transport()->setAnswerForPath("/vmap/track", answer(""));
        player->playURL(platform::URL::create(KZVideoSampleClip::kClip));
        env.runUntilIdle();
    }

    KZVideoTestBundle bundle { env };
    std::shared_ptr<AdTimes> ads { std::make_shared<AdTimes>() };
    std::shared_ptr<KZVideoPlayer> player = KZVideoPlayer::createWithFrame({ 0, 100, 320, 180 });
};

} // namespace

// Frames that stop coming, that all fail, a loop that keeps starting over or one stopped each time
// it is played leave the loop to be photographed as it is: said once, noted as content missing, and
// the tour goes on. A loop stopped from outside (fresh weather for the place) is played again.
TEST(NRVTourWaits, ALoopWithoutItsFramesIsNotedAndTheTourGoesOn)
{
    struct Case {
        const char* name;
        // The count the loop reports after each half second.
        std::vector<NRVTourWaits::LoopFrameCount> counts;
        bool isShown;
        const char* noted;
        unsigned plays;
    };
    const Case cases[] = {
        { "frames come", { { 1, 0 }, { 2, 0 }, { 3, 0 } }, true, nullptr, 0 },
        { "frames stop coming", { { 1, 0 } }, false, "the loop's frame 2 of 3", 0 },
        { "every frame fails", { { 1, 1 }, { 2, 2 } }, false, "the loop's one frame so far failed", 0 },
        { "both frames fail", { { 2, 2 } }, false, "the loop's 2 frames so far all failed", 0 },
        { "the loop starts over",
            { { 1, 0 }, { 0, 0 }, { 1, 0 }, { 0, 0 }, { 1, 0 }, { 0, 0 }, { 1, 0 }, { 0, 0 }, { 1, 0 }, { 0, 0 },
                { 1, 0 }, { 0, 0 }, { 1, 0 }, { 0, 0 } },
            false, "the loop started over and over before its frame 3", 0 },
        { "the loop is stopped once", { { 1, 0 }, { 1, 0, false }, { 1, 0 }, { 2, 0 }, { 3, 0 } }, true, nullptr, 1 },
        { "the loop is stopped each time it plays", { { 1, 0 }, { 1, 0, false }, { 0, 0, false }, { 0, 0, false } },
            false, "the loop stopped before its frame 1 of 3 each time it was played", 2 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TourFixture f;
        NRVTourWaits::LoopFrameCount count;
        size_t next = 0;
        auto timer = platform::Timer::scheduledTimer(0.5, true, [&](platform::Timer&) {
            if (next < testCase.counts.size())
                count = testCase.counts[next++];
        });
        unsigned plays = 0;
        // Played again, the loop loads its frames from the first.
        auto play = [&] {
            ++plays;
            count = { 0, 0, true };
            return true;
        };
        EXPECT_EQ(NRVTourWaits::waitForLoopFrames(
                      f.guide, [&] { return count; }, NRVTourWaits::kLoopFramesBeforePlay, play),
            testCase.isShown);
        timer->invalidate();
        EXPECT_TRUE(f.guide.succeeded());
        EXPECT_EQ(plays, testCase.plays);
        if (testCase.plays) {
            EXPECT_TRUE(f.said("the loop stopped before its frame 2 of 3; playing it again"));
        }
        if (testCase.noted) {
            ASSERT_EQ(f.missing.size(), 1u);
            EXPECT_TRUE(f.missing[0].starts_with(testCase.noted)) << f.missing[0];
            EXPECT_TRUE(f.said(testCase.noted));
        } else
            EXPECT_TRUE(f.missing.empty());
    }
}

// A clip that never shows its point (a paused one) fails the wait that the next picture needs, and
// however the tour leaves after holding the clip, the clip plays on.
TEST(NRVTourWaits, AHeldClipIsReleasedWhenTheTourLeavesAndAStalledOneFailsItsWait)
{
    PlayerTourFixture f;
    auto movie = f.player->moviePlayer();
    ASSERT_TRUE(movie);
    f.env.fastForwardBy(16);
    {
        NRVTourWaits::ClipRelease release(*f.player);
        ASSERT_TRUE(NRVTourWaits::holdClipAt(f.guide, *f.player, 1.25));
        EXPECT_TRUE(movie->isPlaybackTimeHeld());
        double held = f.player->currentPlayPoint();
        f.env.fastForwardBy(2);
        EXPECT_EQ(f.player->currentPlayPoint(), held);
        // A later step of the tour fails here, and the tour returns.
    }
    EXPECT_FALSE(movie->isPlaybackTimeHeld());
    double released = f.player->currentPlayPoint();
    f.env.fastForwardBy(1);
    EXPECT_GT(f.player->currentPlayPoint(), released);

    // Paused, the clip never shows the next point: the wait runs out and stops the tour, which lets
    // go of the clip as it leaves.
    f.player->pauseVideo();
    f.env.runUntilIdle();
    {
        NRVTourWaits::ClipRelease release(*f.player);
        EXPECT_FALSE(NRVTourWaits::holdClipAt(f.guide, *f.player, 30));
    }
    EXPECT_FALSE(f.guide.succeeded());
    EXPECT_TRUE(f.said("waited for the player to show 30.00 s into the clip's content; gave up"));
    EXPECT_FALSE(movie->isPlaybackTimeHeld());
}

// A picture that gave up on something (a thumbnail that never comes) does not keep the tap that
// brings back the player's controls from being made: the tap waits for the screen to settle as
// the pictures do, what they gave up on left out. Without a player's strip the wait fails.
TEST(NRVTourWaits, TheControlsComeBackPastWhatAnEarlierPictureGaveUpOn)
{
    PlayerTourFixture f;
    f.player->setShowControlsDuration(1);
    auto thumbnail = std::make_shared<platform::View>(platform::Rect { 0, 400, 100, 60 });
    f.window->addSubview(thumbnail);
    auto never = platform::PendingContent::begin(thumbnail, "a thumbnail that never comes");
    NRVScreenshotRun run(
        f.driver, f.env.sandbox(),
        [&](auto& done, double limit, auto&) { return platform::QuietWaitResult { f.pump(done, limit) }; },
        [&](const std::string& line) { f.steps.push_back(line); });
    ASSERT_TRUE(run.screenshot("given-up"));
    ASSERT_EQ(run.missingContent().size(), 1u);
    EXPECT_NE(run.missingContent()[0].find("a thumbnail that never comes"), std::string::npos);
    f.isSettled = [&] { return run.unsettledItems().empty(); };

    // Into the content, where the strip fades after its second.
    f.env.fastForwardBy(20);
    auto overlay = f.player->overlayController();
    ASSERT_TRUE(overlay);
    ASSERT_FALSE(NRVTourWaits::controlsShown(*overlay));
    EXPECT_FALSE(f.driver.unsettledContent().empty());
    EXPECT_TRUE(f.guide.waitFor("the player's controls", NRVTourWaits::controlsBroughtBack(f.guide, *f.player)));
    EXPECT_TRUE(f.said("tapped the player to bring back its controls"));
}

// The pre-roll and the clip are photographed at their set points whatever the run's clock did
// before: a clip carried past its pre-roll (into its content, where the countdown's last reading
// stays on the faded strip) is held back at the point, and once held no leap, even past the clip's
// end, moves it. Each picture is the one an undisturbed run takes.
TEST(NRVTourWaits, ThePrerollAndTheClipAreHeldAtTheirSetPointsHoweverFarTheClockLeapt)
{
    struct Pictures {
        platform::PixelBuffer::Words preroll;
        platform::PixelBuffer::Words content;
    };
    auto picturesAfterLeap = [](double leap) {
        PlayerTourFixture f;
        f.player->setShowControlsDuration(1);
        auto movie = f.player->moviePlayer();
        auto overlay = f.player->overlayController();
        Pictures pictures;
        if (!movie || !overlay) {
            ADD_FAILURE() << "no player";
            return pictures;
        }
        auto picture = [&](const std::string& name) {
            auto file = f.env.sandbox() / (name + ".png");
            EXPECT_TRUE(f.driver.screenshot(file));
            // Below the status bar, whose clock reads as late as the picture was taken.
            auto image = platform::Image::imageWithContentsOfFile(file);
            if (!image)
                return platform::PixelBuffer::Words {};
            auto& buffer = image->pixelBuffer();
            auto rows = static_cast<std::ptrdiff_t>(platform::Application::kStatusBarHeight * buffer.width / 320);
            return platform::PixelBuffer::Words(buffer.pixels.begin() + rows * buffer.width, buffer.pixels.end());
        };
        // The pre-roll plays a second, then the clock leaps as a paused process's does; a clip
        // carried past its end before it was held has ended, with nothing left to hold.
        f.env.fastForwardBy(1);
        f.env.advanceClock(std::min(leap, 45.0));
        f.env.fastForwardBy(2);
        if (leap > 20) {
            // A countdown from the pre-roll's last tick, its strip faded: not the set point.
            EXPECT_FALSE(overlay->isAdPlaying());
            EXPECT_FALSE(NRVTourWaits::controlsShown(*overlay));
            EXPECT_FALSE(overlay->countdownLabel()->text().empty());
        }
        EXPECT_FALSE(NRVTourWaits::prerollShownAtSetPoint(*f.player));
        {
            NRVTourWaits::ClipRelease release(*f.player);
            auto preroll = [&] {
                return NRVTourWaits::holdPrerollAtSetPoint(*f.player)
                    && NRVTourWaits::prerollShownAtSetPoint(*f.player);
            };
            EXPECT_TRUE(f.pump(preroll, TourFixture::kWaitLimit));
            // Half a second into the second whose countdown reads the shown figure.
            EXPECT_EQ(movie->currentPlaybackTime(), 5.5);
            EXPECT_EQ(overlay->countdownLabel()->text(), std::to_string(NRVTourWaits::kPrerollCountdownShown));
            f.env.advanceClock(leap);
            f.env.fastForwardBy(0.5);
            EXPECT_TRUE(NRVTourWaits::prerollShownAtSetPoint(*f.player));
            pictures.preroll = picture("preroll");

            // On to the content, and a leap past the clip's end once it is held there.
            EXPECT_TRUE(NRVTourWaits::holdClipAt(f.guide, *f.player, 1.25));
            f.env.advanceClock(leap + 100);
            EXPECT_TRUE(f.pump(NRVTourWaits::controlsBroughtBack(f.guide, *f.player), TourFixture::kWaitLimit));
            EXPECT_EQ(f.player->currentPlayPoint(), 16.25);
            EXPECT_EQ(movie->playbackState(), platform::MoviePlaybackState::Playing);
            pictures.content = picture("content");
        }
        EXPECT_FALSE(movie->isPlaybackTimeHeld());
        EXPECT_TRUE(f.guide.succeeded());
        return pictures;
    };
    auto undisturbed = picturesAfterLeap(0);
    ASSERT_FALSE(undisturbed.preroll.empty());
    ASSERT_FALSE(undisturbed.content.empty());
    EXPECT_FALSE(undisturbed.preroll == undisturbed.content);
    for (double leap : { 3.0, 45.0, 300.0 }) {
        SCOPED_TRACE(leap);
        auto leapt = picturesAfterLeap(leap);
        EXPECT_TRUE(leapt.preroll == undisturbed.preroll);
        EXPECT_TRUE(leapt.content == undisturbed.content);
    }
}

// Held in its content from its held pre-roll, a clip first plays out the rest of a pod of two ads
// as a viewer watches it: each ad completes once, in a tick of its own and as long after the one
// before as the ad lasts, so neither completion is lost to the beacons' rate limit. A leap of the
// clock while the pod plays carries the clip to the end of the ad it is in and no further.
TEST(NRVTourWaits, ThePodPlaysOutBeforeTheClipIsHeldInItsContent)
{
    for (double leap : { 0.0, 300.0 }) {
        SCOPED_TRACE(leap);
        PlayerTourFixture f("served-pod.xml", kPodStream);
        auto movie = f.player->moviePlayer();
        ASSERT_TRUE(movie);
        NRVTourWaits::ClipRelease release(*f.player);
        ASSERT_TRUE(f.pump(
            [&] {
                return NRVTourWaits::holdPrerollAtSetPoint(*f.player)
                    && NRVTourWaits::prerollShownAtSetPoint(*f.player);
            },
            TourFixture::kWaitLimit));
        ASSERT_EQ(f.ads->started.size(), 1u);
        ASSERT_TRUE(f.ads->completed.empty());
        bool hasLeapt = false;
        f.onTurn = [&] {
            if (movie->currentPlaybackTime() > 17 && !std::exchange(hasLeapt, true))
                f.env.advanceClock(leap);
        };

        ASSERT_TRUE(NRVTourWaits::holdClipAt(f.guide, *f.player, 1.25));
        EXPECT_EQ(f.player->currentPlayPoint(), 26.25);
        EXPECT_TRUE(hasLeapt);
        ASSERT_EQ(f.ads->completed.size(), 2u);
        ASSERT_EQ(f.ads->started.size(), 2u);
        // The second ad starts as the first completes and completes once it has played.
        EXPECT_EQ(f.ads->started[1], f.ads->completed[0]);
        double played = f.ads->completed[1] - f.ads->started[1];
        if (leap == 0) {
            EXPECT_GT(played, 9);
            EXPECT_LT(played, 11);
        } else
            EXPECT_GE(played, leap);
        EXPECT_FALSE(f.ads->hasFinished);
        EXPECT_TRUE(f.guide.succeeded());
    }
}
