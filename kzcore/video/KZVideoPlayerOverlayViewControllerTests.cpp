/*
 * Checks the movie player's control strip on its own, with the test standing in for the player by
 * calling the controller directly. Each case that needs views builds an `Overlay`, which loads the
 * real layout from a test bundle, then pushes states, times or sub-view kinds in and reads frames,
 * alphas, hidden flags, texts and log lines back. Animated changes are read straight after the
 * call, since the views already hold their end values; the test clock is moved on only to let the
 * animations finish. The last case compares both strips with stored pictures.
 */
#include "kzcore/video/KZVideoPlayerOverlayViewController.h"
#include "kzcore/video/KZVideoTestBundle.h"
#include "platform/graphics/Image.h"
#include "platform/testing/ReferencePicture.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

namespace {

using platform::Rect;

// Member order matters here, because members are initialised from top to bottom: the bundle needs
// the environment, the controller needs the bundle's folder, and `view()` needs the controller.
// The controller refers to its controls weakly, so `strip` also keeps the root of the view tree in
// the test's hands.
struct Overlay {
    platform::TestEnvironment env;
    KZVideoTestBundle bundle { env };
    std::shared_ptr<KZVideoPlayerOverlayViewController> controller
        = KZVideoPlayerOverlayViewController::createWithNibBundle(bundle.library);
    std::shared_ptr<platform::View> strip = controller->view();
};

TEST(KZVideoPlayerOverlayTest, LoadsWithBothSubViewsBelowTheStripAndThePlayButton)
{
    Overlay overlay;
    auto& controller = *overlay.controller;
    EXPECT_EQ(overlay.strip->frame(), Rect(0, 0, 320, 30));
    for (auto& subView : { controller.adView(), controller.movieView() }) {
        ASSERT_TRUE(subView);
        // A sub-view at rest sits one strip height down, at y = 30, which is just outside the
        // 30-point strip. Showing it means moving it to y = 0.
        EXPECT_EQ(subView->frame(), Rect(0, 30, 320, 30));
        EXPECT_EQ(subView->autoresizingMask(), platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleWidth);
    }
    for (bool present : { !!controller.countdownLabel(), !!controller.adPlayingLabel(), !!controller.skipAdButton(),
             !!controller.viewSponsorButton(), !!controller.stopButton(), !!controller.movieSlider(),
             !!controller.playpointLabel(), !!controller.totalLengthLabel(), !!controller.fullScreenToggleButton() })
        EXPECT_TRUE(present);
    EXPECT_FALSE(controller.playButton()->isHidden());
    EXPECT_TRUE(controller.pauseButton()->isHidden());
    // Both buttons occupy the same place, so changing the playback state has to flip just their
    // hidden flags and no layout.
    EXPECT_EQ(controller.pauseButton()->frame(), controller.playButton()->frame());
    EXPECT_EQ(controller.playButton()->center().y, 15);
    // Ads are never skippable here, so the skip button does not show.
    EXPECT_TRUE(controller.skipAdButton()->isHidden());
    // The field's initialiser in the class is 0, so this 1 has been set by the time the strip is
    // loaded. With it, hiding leaves a partly faded strip alone.
    EXPECT_EQ(controller.videoControlsOpacity(), 1.0f);
    EXPECT_FALSE(controller.currentView());
    EXPECT_FALSE(controller.isAdPlaying());
}

TEST(KZVideoPlayerOverlayTest, FormatsTimesRoundedToTheNearestSecond)
{
    // Rounding comes before the split into minutes and seconds: 59.6 becomes 60 and reads "1:00",
    // not "0:60", and 119.5 becomes 120, "2:00". There is no hours field, so 3600 reads "60:00",
    // while 3599.4 rounds down to 3599, "59:59".
    const std::pair<double, const char*> cases[] = { { 0, "0:00" }, { 0.49, "0:00" }, { 0.5, "0:01" }, { 75.2, "1:15" },
        { 59.6, "1:00" }, { 119.5, "2:00" }, { 3599.4, "59:59" }, { 3600, "60:00" } };
    for (auto [seconds, text] : cases)
        EXPECT_EQ(KZVideoPlayerOverlayViewController::formattedStringForDuration(seconds), text) << seconds;
}

TEST(KZVideoPlayerOverlayTest, SwapsSubViewsWithAndWithoutAnimation)
{
    Overlay overlay;
    auto& controller = *overlay.controller;
    auto ad = controller.adView();
    auto movie = controller.movieView();

    controller.displaySubViewWithAnimation(KZVideoPlayerOverlayViewController::SubViewAd, false);
    EXPECT_EQ(ad->frame(), Rect(0, 0, 320, 30));
    EXPECT_EQ(ad->alpha(), 1.0);
    EXPECT_TRUE(controller.isAdPlaying());

    // An unanimated hide only slides the view away; it keeps its alpha.
    controller.displaySubViewWithAnimation(KZVideoPlayerOverlayViewController::SubViewVideo, false);
    EXPECT_EQ(ad->frame(), Rect(0, 30, 320, 30));
    EXPECT_EQ(ad->alpha(), 1.0);
    EXPECT_EQ(movie->frame(), Rect(0, 0, 320, 30));
    EXPECT_EQ(controller.currentView(), movie);
    EXPECT_FALSE(controller.isAdPlaying());

    // An animated swap also fades the old view out, over 0.3 s.
    bool finished = false;
    controller.displaySubViewWithAnimation(KZVideoPlayerOverlayViewController::SubViewAd, true);
    // An empty animation of the same length, started right after the swap, serves as a clock: its
    // completion shows that the 0.3 s have run. The frames and alphas below are read before that,
    // because an animated change stores its end values at once.
    platform::View::animateWithDurationAnimationsCompletion(0.3, [] { }, [&](bool) { finished = true; });
    EXPECT_EQ(movie->frame(), Rect(0, 30, 320, 30));
    EXPECT_EQ(movie->alpha(), 0.0);
    EXPECT_EQ(ad->frame(), Rect(0, 0, 320, 30));
    EXPECT_EQ(ad->alpha(), 1.0);
    overlay.env.fastForwardBy(0.3);
    EXPECT_TRUE(finished);

    // A cleared view stays current: it comes back only after the other one was shown. Unknown
    // kinds do nothing.
    controller.displaySubViewWithAnimation(KZVideoPlayerOverlayViewController::SubViewNone, false);
    // Clearing moves the ad view out but leaves it as `currentView`. The request for the ad view
    // that follows therefore finds it current already and does not move it back, so its y stays
    // 30.
    EXPECT_EQ(ad->frame(), Rect(0, 30, 320, 30));
    controller.displaySubViewWithAnimation(KZVideoPlayerOverlayViewController::SubViewAd, false);
    EXPECT_EQ(ad->frame(), Rect(0, 30, 320, 30));
    controller.displaySubViewWithAnimation(7, false);
    EXPECT_EQ(controller.currentView(), ad);
    // Showing the movie view makes the ad view no longer current, which is what lets the next
    // request bring it back to y = 0.
    controller.displaySubViewWithAnimation(KZVideoPlayerOverlayViewController::SubViewVideo, false);
    controller.displaySubViewWithAnimation(KZVideoPlayerOverlayViewController::SubViewAd, false);
    EXPECT_EQ(ad->frame(), Rect(0, 0, 320, 30));
}

TEST(KZVideoPlayerOverlayTest, ShowsAndHidesTheStripAgainstTheThreshold)
{
    Overlay overlay;
    auto& controller = *overlay.controller;
    struct Case {
        float threshold;
        double alpha;
        bool hide;
        double expected;
    };
    const Case cases[] = {
        { 1.0f, 0.5, true, 0.5 }, // half faded in: less opaque than the threshold, left alone
        { 1.0f, 1.0, true, 0.0 },
        { 0.0f, 0.5, true, 0.0 },
        { 0.0f, 0.0, true, 0.0 },
        { 1.0f, 0.5, false, 0.5 }, // showing only acts on a strip that is fully hidden
        { 1.0f, 0.0, false, 1.0 },
    };
    for (auto& entry : cases) {
        // Both variants must end at the same alpha, so the expectation doesn't depend on
        // `animated`.
        for (bool animated : { false, true }) {
            SCOPED_TRACE(::testing::Message() << entry.threshold << " " << entry.alpha << " " << entry.hide << " " << animated);
            controller.setVideoControlsOpacity(entry.threshold);
            // The starting alpha is set again for each run, since the run before may have changed
            // it.
            overlay.strip->setAlpha(entry.alpha);
            if (entry.hide)
                controller.hideOverlayViewWithAnimation(animated);
            else
                controller.showOverlayViewWithAnimation(animated);
            EXPECT_EQ(overlay.strip->alpha(), entry.expected);
            // Lets a fade from this run end before the next one sets its own alpha.
            overlay.env.fastForwardBy(0.3);
        }
    }
}

TEST(KZVideoPlayerOverlayTest, PlaybackStatesChooseThePlayOrPauseButton)
{
    Overlay overlay;
    auto& controller = *overlay.controller;
    enum Shown { Play, Pause, Unchanged };
    // State 1 is put in before each state that should bring the play button back, so each of those
    // is a visible change. State 3 follows 1 and must leave the pause button showing; 4 then swaps
    // it. The unknown 7 also changes no button, though it is still stored.
    const std::pair<int, Shown> cases[] = { { 1, Pause }, { 0, Play }, { 1, Pause }, { 2, Play }, { 1, Pause },
        { 3, Unchanged }, { 4, Play }, { 1, Pause }, { 5, Play }, { 1, Pause }, { 7, Unchanged } };
    // Carried from one entry to the next, so that an `Unchanged` entry is compared with what the
    // previous state left showing.
    bool pauseShown = false;
    for (auto [state, shown] : cases) {
        controller.setPlaybackState(state);
        if (shown != Unchanged)
            pauseShown = shown == Pause;
        EXPECT_EQ(controller.playbackState(), state);
        EXPECT_EQ(controller.pauseButton()->isHidden(), !pauseShown) << state;
        EXPECT_EQ(controller.playButton()->isHidden(), pauseShown) << state;
    }
    EXPECT_TRUE(overlay.env.log().contains("interrupted"));
}

TEST(KZVideoPlayerOverlayTest, FullScreenImagesComeFromTheLibraryBundleOnlyOnChange)
{
    Overlay overlay;
    auto& controller = *overlay.controller;
    auto button = controller.fullScreenToggleButton();
    auto embedded = button->imageForState(platform::ControlStateNormal);
    // False is the value the controller starts with, so this call counts as no change: the
    // layout's own image stays and nothing is logged. The log check has to come before the first
    // real change, because the log accumulates.
    controller.setIsFullScreen(false);
    EXPECT_EQ(button->imageForState(platform::ControlStateNormal), embedded);
    EXPECT_FALSE(overlay.env.log().contains("Fullscreen Toggle"));

    controller.setIsFullScreen(true);
    auto contract = button->imageForState(platform::ControlStateNormal);
    ASSERT_TRUE(contract);
    EXPECT_NE(contract, embedded);
    EXPECT_EQ(contract->scale(), 2);
    EXPECT_TRUE(overlay.env.log().contains("Fullscreen Toggle:1"));
    EXPECT_TRUE(overlay.env.log().contains("KZCore.bundle/video-contract.png"));
    // Comparing the number of log lines shows that repeating the same value writes nothing at all,
    // which a search for one text could not show after the earlier entry.
    auto lines = overlay.env.log().lines().size();
    controller.setIsFullScreen(true);
    EXPECT_EQ(button->imageForState(platform::ControlStateNormal), contract);
    EXPECT_EQ(overlay.env.log().lines().size(), lines);
    EXPECT_TRUE(controller.getIsFullScreen());

    controller.setIsFullScreen(false);
    EXPECT_TRUE(overlay.env.log().contains("Fullscreen Toggle:0"));
    EXPECT_TRUE(overlay.env.log().contains("KZCore.bundle/video-expand.png"));

    controller.setIsResizeEnabled(false);
    EXPECT_TRUE(button->isHidden());
    controller.setIsResizeEnabled(true);
    EXPECT_FALSE(button->isHidden());
}

TEST(KZVideoPlayerOverlayTest, PlaybackPointsFillTheLabelsAndTheSlider)
{
    Overlay overlay;
    auto& controller = *overlay.controller;
    auto slider = controller.movieSlider();
    // 75.2 rounds to 75 seconds, one minute and 15, for the label, while the slider keeps the
    // fraction.
    controller.updatePlaybackPointsVideoDuration(75.2, 120);
    EXPECT_EQ(controller.playpointLabel()->text(), "1:15");
    EXPECT_EQ(controller.totalLengthLabel()->text(), "2:00");
    EXPECT_EQ(slider->maximumValue(), 120);
    // The length is taken before the point, so the first point is not cut to the old maximum.
    EXPECT_FLOAT_EQ(slider->value(), 75.2f);

    // The point of -3 counts as 0. A length of 0 is not above 0, so the earlier maximum of 120 and
    // its "2:00" stay.
    controller.updatePlaybackPointsVideoDuration(-3, 0);
    EXPECT_EQ(controller.playpointLabel()->text(), "0:00");
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(slider->maximumValue(), 120);
    EXPECT_EQ(controller.totalLengthLabel()->text(), "2:00");

    controller.setVideoControlsBackgroundColor(platform::Color::fromBytes(20, 40, 60));
    EXPECT_EQ(overlay.strip->backgroundColor(), platform::Color::fromBytes(20, 40, 60));
    EXPECT_EQ(controller.videoControlsBackgroundColor(), platform::Color::fromBytes(20, 40, 60));
}

TEST(KZVideoPlayerOverlayTest, DrawsTheAdAndTheMovieStrip)
{
    Overlay overlay;
    auto& controller = *overlay.controller;
    // The texts are set by hand because no player is running to supply them.
    controller.adPlayingLabel()->setText("Your video will begin in:");
    controller.countdownLabel()->setText("12");
    controller.displaySubViewWithAnimation(KZVideoPlayerOverlayViewController::SubViewAd, false);
    auto testdata = std::filesystem::path(NRV_TESTDATA_DIR) / "video";
    EXPECT_TRUE(platform::matchesReferencePicture(
        *platform::LayerRenderer::renderView(*overlay.strip, 2), testdata / "OverlayAdStrip.png"));

    controller.displaySubViewWithAnimation(KZVideoPlayerOverlayViewController::SubViewVideo, false);
    // Gives the picture "1:15" and "3:00" with the slider between its ends; state 1 then puts the
    // pause button in it.
    controller.updatePlaybackPointsVideoDuration(75.2, 180);
    controller.setPlaybackState(1);
    EXPECT_TRUE(platform::matchesReferencePicture(
        *platform::LayerRenderer::renderView(*overlay.strip, 2), testdata / "OverlayMovieStrip.png"));
}

} // namespace
