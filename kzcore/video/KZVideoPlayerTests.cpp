/*
 * Drives the whole video player against a fake network and a test clock, from a clip address to
 * the end of playback. `PlayerFixture` puts a player in a window, answers the ad document, stream
 * and tracking requests, and attaches a `RecordingDelegate`, whose event list the cases empty and
 * compare step by step. A case usually plays a clip, moves the clock or acts on the controls, lets
 * the loop go idle so that notifications arrive, and then reads events, views and requests. The
 * cases cover addresses, ads, seeking, errors, background trips, full screen, drawing and ending
 * the player from inside a callback.
 */
#include "kzcore/video/KZClickthroughAdViewing.h"
#include "kzcore/video/KZVideoPlayer.h"
#include "kzcore/video/KZVideoPlayerDelegate.h"
#include "kzcore/video/KZVideoPlayerEventArgs.h"
#include "kzcore/video/KZVideoPlayerObserver.h"
#include "kzcore/video/KZVideoPlayerOverlayViewController.h"
#include "kzcore/video/KZVideoTestBundle.h"
#include "kzcore/video/vmap/KZVMAPTestSupport.h"
#include "platform/base/Exception.h"
#include "platform/intl/Device.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/ReferencePicture.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

using platform::FakeTransport;
using namespace KZVideoSampleClip;
using platform::MoviePlaybackState;

// Keeps the order of the delegate calls as a list of names, so that a test can compare a whole
// sequence at once. It also supplies the answers the player asks for and can run a hook inside
// each callback.
struct RecordingDelegate : KZVideoPlayerDelegate {
    std::vector<std::string> events;
    // No value gives the player no answer, and it expands as usual; false makes it stay embedded.
    std::optional<bool> expandAnswer;
    // No value returns the player to the frame it had before expanding; a rectangle replaces that
    // frame.
    std::optional<platform::Rect> collapseAnswer;
    std::vector<platform::Error> errors;
    // Turned off by tests that move the clock through the pre-roll but compare only other events.
    bool recordsAdEvents { true };
    // Told of every callback (companion offers too, which are not recorded), after recording it.
    std::function<void(const std::string&)> onCallback;

    // The event is stored before the hook runs, so a hook that reads `events.size()` counts the
    // event it is called for.
    void record(const std::string& event)
    {
        events.push_back(event);
        heard(event);
    }
    // The hook may delete the player or release it, so this runs while the player is still in the
    // middle of its own call.
    void heard(const std::string& event)
    {
        if (onCallback)
            onCallback(event);
    }

    void videoAdClicked(const std::optional<platform::URL>&) override { record("videoAdClicked"); }
    std::optional<bool> playerWillExpand() override
    {
        // Recorded before the answer is returned, so a refused expansion leaves this event too.
        record("playerWillExpand");
        return expandAnswer;
    }
    void playerDidExpand() override { record("playerDidExpand"); }
    std::optional<platform::Rect> playerWillCollapse() override
    {
        record("playerWillCollapse");
        return collapseAnswer;
    }
    void playerDidCollapse() override { record("playerDidCollapse"); }
    void videoStarted() override { record("videoStarted"); }
    void videoFinished() override { record("videoFinished"); }
    void videoStopped() override { record("videoStopped"); }
    void videoPaused() override { record("videoPaused"); }
    void videoPlayed() override { record("videoPlayed"); }
    void adStarted() override
    {
        if (recordsAdEvents)
            record("adStarted");
        else
            heard("adStarted");
    }
    void adCompleted() override
    {
        if (recordsAdEvents)
            record("adCompleted");
        else
            heard("adCompleted");
    }
    void doneClicked() override { record("doneClicked"); }
    void videoEncounteredError(const platform::Error& error) override
    {
        record("videoEncounteredError");
        // Stored after `record`, so a hook running for this event does not find the new error in
        // `errors` yet.
        errors.push_back(error);
    }
    void videoHasIssues(const std::vector<std::string>&) override { record("videoHasIssues"); }
    void displayCompanionAd(const std::vector<std::shared_ptr<KZVMAPCompanion>>&) override
    {
        heard("displayCompanionAd");
    }
};

// A player of 320 x 180 at (0, 100) inside a screen-sized parent of the key window, with the
// sample ad-insertion service answering from the fake transport.
struct PlayerFixture {
    // Declared first because the bundle takes it and the window and player are built after it.
    // Destruction goes the other way round, so the environment outlives them.
    platform::TestEnvironment env;
    KZVideoTestBundle bundle { env };
    std::shared_ptr<platform::Window> window = platform::Window::createWithScreenBounds();
    std::shared_ptr<platform::View> parent = std::make_shared<platform::View>(window->bounds());
    std::shared_ptr<KZVideoPlayer> player = KZVideoPlayer::createWithFrame({ 0, 100, 320, 180 });
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::vector<std::string> completed;
    // Addresses passed to the error callback. Which one it is depends on the stage that failed:
    // the ad document's address or the clip's.
    std::vector<std::string> errorAddresses;

    // The document is the only thing that varies at construction; the default has a 15-second
    // pre-roll before 60 seconds of content, 75 in total.
    explicit PlayerFixture(std::string document = vmapSample("served-preroll.xml")) { setUp(std::move(document)); }

    // A clip playing, with the delegate's record emptied; ad events are left out when asked.
    void playClipIgnoringAdEvents()
    {
        // Set before playing and left off afterwards, so ad events stay out of the list for the
        // rest of the test. Emptying the list then drops the start-up events.
        delegate->recordsAdEvents = false;
        playClip();
        takeEvents();
    }

    void setUp(std::string document)
    {
        // The window is made key before the player joins it, since the expansion cases expect the
        // player to move into this window.
        window->makeKeyAndVisible();
        window->addSubview(parent);
        parent->addSubview(player);
        player->setDelegate(delegate);
        // Both callbacks capture the fixture's address, so a fixture has to stay where it was
        // constructed.
        player->setCompleteCallback([this](const platform::URL& url) { completed.push_back(url.absoluteString()); });
        player->setErrorCalback([this](const platform::URL& url, const platform::Error&) {
            errorAddresses.push_back(url.absoluteString());
        });
        // The answers are in place before a clip is played. Tracking gets an empty body, because
        // the tests count those requests and need no content from them.
        answerVMAP(std::move(document));
        env.transport()->setAnswerForPath(kStreamPath, answer(kStream));
        env.transport()->setAnswerForPath("/vmap/track", answer(""));
    }

    static FakeTransport::Answer answer(std::string body, double delay = 0)
    {
        FakeTransport::Answer result;
        result.body = std::move(body);
        result.delay = delay;
        return result;
    }

    // Calling this again replaces the document for later requests, which is how a test gives its
    // second clip another one. The delay is in seconds of the test clock.
    void answerVMAP(std::string document, double delay = 0)
    {
        env.transport()->setAnswerForPath(kVMAPPath, answer(std::move(document), delay));
    }

    // With undelayed answers, going idle is enough for the document and the stream to load and the
    // clip to reach the playing state, without moving the clock. With a delayed answer it returns
    // while the player is still waiting.
    void playClip()
    {
        player->playURL(platform::URL::create(kClip));
        env.runUntilIdle();
    }

    // There is no movie player before the first clip or after deletion, so call this only in
    // between; tests of those moments ask `player->moviePlayer()` instead.
    platform::MoviePlayerController& movie() { return *player->moviePlayer(); }
    KZVideoPlayerOverlayViewController& overlay() { return *player->overlayController(); }
    // Hands over the list and leaves it empty, so each comparison sees just what happened since
    // the previous one.
    std::vector<std::string> takeEvents() { return std::exchange(delegate->events, {}); }

    size_t requestsTo(std::string_view path) const
    {
        size_t count = 0;
        // Compares the path alone, so tracking hits for different events add up under the one
        // tracking path.
        for (auto& request : env.transport()->requests())
            count += request.request.url().path() == path;
        return count;
    }
};

TEST(KZVideoPlayerTest, RewritesClipAddressesIntoVMAPRequests)
{
    platform::TestEnvironment env;
    KZVideoTestBundle bundle(env);
    // Overrides the host prefixes for this test, so that the rewriting has known prefixes to
    // exchange.
    platform::Bundle::setInfoDictionaryOverridesForPath(bundle.main,
        { { KZVideoPlayer::kContentHostPrefixKey, "vod.127.0.0.1" },
            { KZVideoPlayer::kVMAPHostPrefixKey, "ads.127.0.0.1" } });
    // Two independent replacements are made: the content host prefix becomes the ad host prefix,
    // and `/od/auto` becomes the ad path, both whatever their case. The first two entries need
    // both, the third just the path, the fourth just the host, and the last neither, so it keeps
    // its address and port. A query is carried over.
    const std::pair<const char*, const char*> cases[] = {
        { "http://vod.127.0.0.1/od/auto/n/a.m3u8", "http://ads.127.0.0.1/ads/vmap/adaptive/m3u8/n/a.m3u8" },
        { "HTTP://VOD.127.0.0.1/OD/Auto/n/a.m3u8?x=1", "http://ads.127.0.0.1/ads/vmap/adaptive/m3u8/n/a.m3u8?x=1" },
        { "http://127.0.0.1/Od/AUTO/a", "http://127.0.0.1/ads/vmap/adaptive/m3u8/a" },
        { "http://vod.127.0.0.1/clips/a.m3u8", "http://ads.127.0.0.1/clips/a.m3u8" },
        { "http://127.0.0.1:8080/clips/a.m3u8", "http://127.0.0.1:8080/clips/a.m3u8" },
    };
    for (auto [clip, vmap] : cases)
        EXPECT_EQ(KZVideoPlayer::vmapAddressForClipAddress(*platform::URL::create(clip)).absoluteString(), vmap)
            << clip;
    EXPECT_TRUE(KZVideoPlayer::isVMAPURL(platform::URL::create("http://127.0.0.1/ads/VMAP/x")));
    EXPECT_FALSE(KZVideoPlayer::isVMAPURL(platform::URL::create("http://127.0.0.1/od/auto/x")));
    // A missing address is a programming error for both calls and raises an assertion failure.
    EXPECT_THROW(KZVideoPlayer::isVMAPURL(std::nullopt), platform::AssertionFailure);
    auto player = KZVideoPlayer::createWithFrame({ 0, 0, 320, 180 });
    EXPECT_THROW(player->playURL(std::nullopt), platform::AssertionFailure);
}

TEST(KZVideoPlayerTest, TheRoadOfOneClip)
{
    PlayerFixture fixture;
    auto& player = *fixture.player;
    EXPECT_FALSE(player.moviePlayer());
    fixture.playClip();
    ASSERT_TRUE(player.moviePlayer());
    // Playing makes one request for the document, and the movie then gets the stream address from
    // it instead of the clip address.
    EXPECT_EQ(fixture.requestsTo(kVMAPPath), 1u);
    ASSERT_TRUE(player.playerObserver());
    EXPECT_EQ(fixture.movie().contentURL()->path(), kStreamPath);
    EXPECT_EQ(fixture.movie().playbackState(), MoviePlaybackState::Playing);
    EXPECT_TRUE(player.timerRunning());
    EXPECT_FALSE(player.activityIndicator()->isAnimating());
    EXPECT_EQ(fixture.takeEvents(), (std::vector<std::string> { "videoStarted", "videoPlayed" }));
    EXPECT_EQ(fixture.movie().movieSourceType(), platform::MovieSourceType::Streaming);
    EXPECT_EQ(fixture.movie().controlStyle(), platform::MovieControlStyle::None);

    // Every quarter second the observer hears the stream time: the ad plays with its countdown.
    fixture.env.fastForwardBy(1.0);
    EXPECT_DOUBLE_EQ(player.currentPlayPoint(), 1.0);
    EXPECT_TRUE(fixture.overlay().isAdPlaying());
    EXPECT_EQ(fixture.overlay().countdownLabel()->text(), "15");
    EXPECT_EQ(fixture.overlay().viewSponsorButton()->alpha(), 1.0);
    EXPECT_EQ(fixture.takeEvents(), std::vector<std::string> { "adStarted" });
    EXPECT_EQ(fixture.requestsTo("/vmap/track"), 4u);

    // Stream time is now 16 s. With the 15-second pre-roll taken off, the content stands at 1 s,
    // which is why the strip reads "0:01" of "1:00".
    fixture.env.fastForwardBy(15.0);
    EXPECT_FALSE(fixture.overlay().isAdPlaying());
    EXPECT_EQ(fixture.overlay().totalLengthLabel()->text(), "1:00");
    EXPECT_EQ(fixture.overlay().playpointLabel()->text(), "0:01");
    EXPECT_EQ(fixture.takeEvents(), std::vector<std::string> { "adCompleted" });

    // Paused, the tick stops; played again, it goes on.
    player.pauseVideo();
    // The state change reaches the player through the loop, so the timer is not checked until the
    // loop has gone idle.
    fixture.env.runUntilIdle();
    EXPECT_FALSE(player.timerRunning());
    double paused = player.currentPlayPoint();
    fixture.env.fastForwardBy(5);
    EXPECT_EQ(player.currentPlayPoint(), paused);
    player.playVideo();
    fixture.env.fastForwardBy(1);
    EXPECT_TRUE(player.timerRunning());
    EXPECT_GT(player.currentPlayPoint(), paused);
    EXPECT_EQ(fixture.takeEvents(), (std::vector<std::string> { "videoPaused", "videoPlayed" }));
    EXPECT_TRUE(fixture.env.log().contains("*[KZVideoPlayer startTimer] Starting timer"));
    EXPECT_TRUE(fixture.env.log().contains("*[KZVideoPlayer stopTimer] Stopping timer"));

    // The end of the clip: the completion callback with the clip address, then videoFinished.
    fixture.env.fastForwardBy(80);
    EXPECT_EQ(fixture.completed, std::vector<std::string> { kClip });
    EXPECT_EQ(fixture.takeEvents().back(), "videoFinished");
    EXPECT_FALSE(player.timerRunning());
}

TEST(KZVideoPlayerTest, ProgressReportsDriveTheStripAndTheControlsCountdown)
{
    PlayerFixture fixture;
    auto& player = *fixture.player;
    // One second of visibility equals four reports, as a tick is a quarter of a second.
    player.setShowControlsDuration(1);
    fixture.playClip();
    // Paused, so only the reports below move the controls.
    fixture.movie().pause();
    fixture.env.runUntilIdle();
    auto& overlay = fixture.overlay();
    // The remaining time is rounded up, so the countdown does not reach 0 while part of a second
    // is left: 0.3 shows "1" and 14.75 shows "15".
    const std::pair<double, const char*> countdowns[] = { { 4.6, "5" }, { 0.3, "1" }, { 14.75, "15" } };
    for (auto [remaining, text] : countdowns) {
        player.updatePlaybackPoint(
            KZVideoPlayerEventArgs::initAdPlayingWithTimeRemainingCanSkipSkipTimeRemainingHasClickThrough(
                remaining, false, -1, false));
        EXPECT_EQ(overlay.countdownLabel()->text(), text);
        EXPECT_EQ(overlay.viewSponsorButton()->alpha(), 0.0);
        // Ad reports do not use up the controls' time; the count still stands at its full second.
        EXPECT_EQ(player.showControlCountdown(), 1);
    }
    EXPECT_THROW(player.updatePlaybackPoint(nullptr), platform::AssertionFailure);

    // Content reports count the controls down by a tick each; they hide after a second.
    auto content = KZVideoPlayerEventArgs::initVideoPlayingAtPointVideoDuration(3, 60);
    for (int tick = 0; tick < 3; ++tick)
        player.updatePlaybackPoint(content);
    EXPECT_EQ(overlay.view()->alpha(), 1.0);
    // The fourth report takes off the last quarter, 1 - 4 x 0.25 = 0, and the strip is hidden.
    player.updatePlaybackPoint(content);
    EXPECT_EQ(overlay.view()->alpha(), 0.0);
    // A tap on the picture brings them back at the next report; another tap hides them.
    platform::ScreenDriver driver(fixture.window);
    fixture.env.fastForwardBy(0.3);
    EXPECT_TRUE(driver.tapIdentifier("videoTapView"));
    // The tap itself just sets the count back to a full second; the strip becomes visible when the
    // next report finds time left. A tap while it shows sets the count to 0, and the next report
    // hides it.
    EXPECT_EQ(player.showControlCountdown(), 1);
    player.updatePlaybackPoint(content);
    EXPECT_EQ(overlay.view()->alpha(), 1.0);
    EXPECT_TRUE(driver.tapIdentifier("videoTapView"));
    EXPECT_EQ(player.showControlCountdown(), 0);
    player.updatePlaybackPoint(content);
    EXPECT_EQ(overlay.view()->alpha(), 0.0);

    // With no time limit the controls stay.
    player.setShowControlsDuration(0);
    for (int tick = 0; tick < 10; ++tick)
        player.updatePlaybackPoint(content);
    EXPECT_EQ(overlay.view()->alpha(), 1.0);
}

TEST(KZVideoPlayerTest, LoadStatesAndFinishReasons)
{
    PlayerFixture fixture;
    auto& player = *fixture.player;
    fixture.playClipIgnoringAdEvents();
    // The stall is placed at 2 s and the clock moved to 3, so playback runs into it.
    fixture.movie().stallAtTimeForTesting(2);
    fixture.env.fastForwardBy(3);
    EXPECT_TRUE(player.activityIndicator()->isAnimating());
    EXPECT_TRUE(fixture.env.log().contains("Movie player has ran out of content to play; stalled"));
    fixture.movie().recoverFromStallForTesting();
    fixture.env.runUntilIdle();
    EXPECT_FALSE(player.activityIndicator()->isAnimating());
    // No content report has arrived yet, as the pre-roll is still playing, so the slider covers
    // the full stream of 75 s rather than the 60 s of content.
    EXPECT_EQ(fixture.overlay().movieSlider()->maximumValue(), 75);

    // Stopping a playing clip: videoStopped, and the end that follows in the stopped state is ignored.
    player.stop();
    // The movie also reports its end after a stop. If that were treated as a normal finish,
    // `completed` would hold the clip and `videoFinished` would follow.
    fixture.env.runUntilIdle();
    EXPECT_EQ(fixture.takeEvents(), std::vector<std::string> { "videoStopped" });
    EXPECT_TRUE(fixture.completed.empty());
    player.stop(); // not playing: nothing
    fixture.env.runUntilIdle();
    EXPECT_TRUE(fixture.takeEvents().empty());

    // A playback error and a user exit.
    fixture.playClip();
    fixture.takeEvents();
    // A failure during playback is reported with the clip's address, and the movie's own error
    // code reaches the delegate unchanged.
    fixture.movie().failPlaybackForTesting(
        platform::Error::make("MPMoviePlayerErrorDomain", -11800, "The stream broke."));
    fixture.env.runUntilIdle();
    EXPECT_EQ(fixture.takeEvents(), std::vector<std::string> { "videoEncounteredError" });
    EXPECT_EQ(fixture.errorAddresses, std::vector<std::string> { kClip });
    EXPECT_EQ(fixture.delegate->errors.back().code, -11800);
    fixture.playClip();
    fixture.takeEvents();
    // A user exit ends up as the same event as a stop, with no finish or error.
    fixture.movie().exitForTesting();
    fixture.env.runUntilIdle();
    EXPECT_EQ(fixture.takeEvents(), std::vector<std::string> { "videoStopped" });
}

TEST(KZVideoPlayerTest, TheStopButtonTellsTheDelegateTwice)
{
    PlayerFixture fixture;
    fixture.playClip();
    fixture.takeEvents();
    // Going through the button gives two `videoStopped` events, where `stop()` on a playing clip
    // gives one. A delegate that acts on this event has to cope with hearing it twice for one tap.
    fixture.overlay().stopButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    fixture.env.runUntilIdle();
    EXPECT_EQ(fixture.takeEvents(), (std::vector<std::string> { "videoStopped", "videoStopped" }));
}

TEST(KZVideoPlayerTest, VMAPErrorsAndDocumentsWithoutAStreamPlayNothing)
{
    struct Case {
        const char* name;
        std::optional<std::string> document; // nothing: the request fails
        int code;
    };
    // The first entry gets no usable answer from the network. The second gets a document that can
    // be read but names no stream, which has its own code, 3.
    const Case cases[] = {
        { "failed request", std::nullopt, 0 },
        { "no extension", vmapDocument(""), 3 },
    };
    for (auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        PlayerFixture fixture;
        if (entry.document)
            fixture.answerVMAP(*entry.document);
        else
            fixture.env.transport()->setAnswerForPath(kVMAPPath, FakeTransport::Answer::failure(-1004));
        fixture.playClip();
        EXPECT_EQ(fixture.takeEvents(), std::vector<std::string> { "videoEncounteredError" });
        // A failed request is reported in the same error domain as an unusable document, so the
        // code is what tells the two apart.
        EXPECT_EQ(fixture.delegate->errors.back().domain, "KZVMAPParseError");
        EXPECT_EQ(fixture.delegate->errors.back().code, entry.code);
        // The address is that of the ad document request, since this is the stage that failed, not
        // the clip address a playback failure gives.
        EXPECT_EQ(
            fixture.errorAddresses, std::vector<std::string> { std::string("http://127.0.0.1:8080") + kVMAPPath });
        EXPECT_FALSE(fixture.player->activityIndicator()->isAnimating());
        EXPECT_FALSE(fixture.player->playerObserver());
        // The movie player itself exists by now; it just has not been given a stream.
        EXPECT_FALSE(fixture.movie().contentURL());
        EXPECT_TRUE(fixture.env.log().contains("parse error: "));
        if (entry.code == 3) {
            EXPECT_EQ(fixture.delegate->errors.back().userInfo.optionalString("parserError"), "no stream address");
        }
    }
}

TEST(KZVideoPlayerTest, StopEndsAStartInProgress)
{
    {
        SCOPED_TRACE("during the VMAP request");
        PlayerFixture fixture;
        // The answer takes 2 s and the clock later moves 3, so the document arrives after the stop
        // and must be ignored.
        fixture.answerVMAP(vmapSample("served-preroll.xml"), 2);
        fixture.player->playURL(platform::URL::create(kClip));
        fixture.env.runUntilIdle();
        fixture.player->stop();
        fixture.env.fastForwardBy(3);
        EXPECT_FALSE(fixture.player->playerObserver());
        EXPECT_EQ(fixture.requestsTo(kStreamPath), 0u);
        // Nothing was playing yet, so the stop is silent: not even `videoStopped` is sent.
        EXPECT_TRUE(fixture.takeEvents().empty());
        EXPECT_FALSE(fixture.player->activityIndicator()->isAnimating());
    }
    {
        SCOPED_TRACE("while the stream loads");
        PlayerFixture fixture;
        // Here the document comes at once and the stream is the slow part, so the stop falls
        // between the two. The late stream must neither start playback nor the timer.
        fixture.env.transport()->setAnswerForPath(kStreamPath, PlayerFixture::answer(kStream, 2));
        fixture.player->playURL(platform::URL::create(kClip));
        fixture.env.runUntilIdle();
        fixture.player->stop();
        fixture.env.fastForwardBy(3);
        EXPECT_NE(fixture.movie().playbackState(), MoviePlaybackState::Playing);
        EXPECT_FALSE(fixture.player->timerRunning());
    }
}

TEST(KZVideoPlayerTest, ASecondClipPausesTheFirstUntilItsDocumentArrives)
{
    PlayerFixture fixture;
    fixture.playClip();
    // Kept to show that the first clip's observer remains in place while the second document is on
    // its way.
    auto firstObserver = fixture.player->playerObserver();
    fixture.answerVMAP(vmapSample("served-pod.xml"), 1);
    fixture.player->playURL(platform::URL::create(kClip));
    fixture.env.runUntilIdle();
    EXPECT_EQ(fixture.movie().playbackState(), MoviePlaybackState::Paused);
    EXPECT_EQ(fixture.player->playerObserver(), firstObserver);
    fixture.env.fastForwardBy(1.5);
    EXPECT_NE(fixture.player->playerObserver(), firstObserver);
    // The pod document's ads end at 25 s and the first document's at 15, so this number shows
    // which document the new observer was built from.
    EXPECT_EQ(fixture.player->playerObserver()->getPrerollEndpoint(), 25);
    EXPECT_EQ(fixture.movie().playbackState(), MoviePlaybackState::Playing);
}

TEST(KZVideoPlayerTest, SliderMovesSeekInContentTimeOverThePreRoll)
{
    PlayerFixture fixture;
    auto& player = *fixture.player;
    fixture.playClip();
    // 20 s of stream time less the 15-second pre-roll is 5 s of content, the point the slider
    // values below are measured from.
    fixture.env.fastForwardBy(20); // 5 s into the content
    auto slider = fixture.overlay().movieSlider();
    // Touching the slider pauses the clip and letting go plays it again; the seeks happen in
    // between.
    player.sliderTouchDown();
    fixture.env.runUntilIdle();
    EXPECT_EQ(fixture.movie().playbackState(), MoviePlaybackState::Paused);
    // The distance is 6.5 - 5 = 1.5 s.
    slider->setValue(6.5f); // under 2 s from 5 s of content: no seek
    player.sliderChanged();
    EXPECT_DOUBLE_EQ(fixture.movie().currentPlaybackTime(), 20);
    // 30 s of content plus the 15-second pre-roll gives a stream time of 45.
    slider->setValue(30);
    player.sliderChanged();
    EXPECT_DOUBLE_EQ(fixture.movie().currentPlaybackTime(), 45);
    player.sliderTouchUpInside();
    fixture.env.runUntilIdle();
    EXPECT_EQ(fixture.movie().playbackState(), MoviePlaybackState::Playing);
}

// The sample document with one piece of its text replaced.
std::string sampleWith(const char* name, const std::string& piece, const std::string& replacement)
{
    auto text = vmapSample(name);
    // Replaces the first occurrence only. A piece that is not found fails the test and gives back
    // the text as it was, because `replace` at `npos` would throw.
    auto at = text.find(piece);
    EXPECT_NE(at, std::string::npos) << piece;
    return at == std::string::npos ? text : text.replace(at, piece.size(), replacement);
}

// Whole seconds of a label, which must read as a time of at most a day ("m:ss") or as a number.
std::optional<long> secondsOfLabel(const std::string& text)
{
    long minutes = 0;
    int seconds = 0;
    char rest = 0;
    // The trailing `%c` catches leftovers: "1:15" fills two values and gives 75, while "1:15x"
    // fills three and is rejected. The second pattern works the same way, so "12" gives 12. It
    // lets a negative number through, so callers check the lower bound themselves.
    if (std::sscanf(text.c_str(), "%ld:%2d%c", &minutes, &seconds, &rest) == 2 && minutes >= 0 && seconds < 60)
        return minutes * 60 + seconds;
    if (std::sscanf(text.c_str(), "%ld%c", &minutes, &rest) == 1)
        return minutes;
    return std::nullopt;
}

TEST(KZVideoPlayerTest, HostileLengthsKeepTheLabelsBoundedAndTheControlsComingBack)
{
    struct Case {
        const char* name;
        std::string document;
    };
    // Each document carries a length that is huge, too large for a double, negative or not a
    // number. The player must still accept it, play the stream, and show sensible labels.
    const Case cases[] = {
        { "a payload of 1e11 seconds", sampleWith("served-preroll.xml", R"(payloadlength="75")", R"(payloadlength="99999999999")") },
        { "a content of 1e11 seconds", sampleWith("served-preroll.xml", R"(contentlength="60")", R"(contentlength="99999999999")") },
        { "an ad of 1e400 seconds", sampleWith("served-pod.xml", "00:00:15", "00:00:1e400") },
        { "an ad of 1e400 hours", sampleWith("served-pod.xml", "00:00:15", "1e400:00:00") },
        { "negative lengths", sampleWith("served-preroll.xml", R"(contentlength="60")", R"(contentlength="-60")") },
        { "lengths of NaN text", sampleWith("served-preroll.xml", R"(contentlength="60" payloadlength="75")",
                                     R"(contentlength="NaN" payloadlength="NaN")") },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlayerFixture fixture(testCase.document);
        auto& player = *fixture.player;
        fixture.playClip();
        ASSERT_TRUE(player.playerObserver());
        auto bounded = [&](const std::shared_ptr<platform::Label>& label) {
            auto seconds = secondsOfLabel(label->text());
            // 86401 is the 86400 seconds of a day plus one.
            EXPECT_TRUE(seconds && *seconds >= 0 && *seconds <= 86401) << label->text();
        };
        // Moves on a second at a time, so the labels are checked throughout the run and not just
        // at its end. The countdown is read only while an ad is showing; the movie labels are read
        // each time.
        for (int second = 0; second < 30; ++second) {
            fixture.env.fastForwardBy(1);
            if (fixture.overlay().isAdPlaying())
                bounded(fixture.overlay().countdownLabel());
            bounded(fixture.overlay().playpointLabel());
            bounded(fixture.overlay().totalLengthLabel());
        }
        // Every ad of these documents has ended by now: the movie's own controls are back.
        EXPECT_FALSE(fixture.overlay().isAdPlaying());

        // The slider seeks in content time.
        player.sliderTouchDown();
        fixture.overlay().movieSlider()->setValue(40);
        player.sliderChanged();
        player.sliderTouchUpInside();
        fixture.env.runUntilIdle();
        // The pre-roll's length differs between these documents, so the test asks the observer to
        // turn the reached stream time back into content time instead of expecting a fixed
        // position.
        double streamTime = fixture.movie().currentPlaybackTime();
        EXPECT_NEAR(player.playerObserver()->contentTimeForStreamTime(streamTime), 40, 1e-3);
        // However long the document claims to be, the seek must stay within 75 s.
        EXPECT_LE(streamTime, 75);
    }
}

TEST(KZVideoPlayerTest, ADeletedPlayerDropsItsRequestAndAFreshClipStartsClean)
{
    PlayerFixture fixture;
    auto& player = *fixture.player;
    fixture.playClip();
    // Counted now so that the rebuilt player can be compared with it later.
    auto viewsOfOnePlayer = player.subviews().size();
    auto firstMovie = player.moviePlayer();

    // A second clip's document is on its way when the player is deleted.
    fixture.answerVMAP(vmapSample("served-pod.xml"), 2);
    player.playURL(platform::URL::create(kClip));
    fixture.env.runUntilIdle();
    // Deletion takes away the movie, the observer, the timer and the subviews at once, while the
    // second document is still 2 s away.
    player.deletePlayerAndNotifications();
    EXPECT_FALSE(player.moviePlayer());
    EXPECT_FALSE(player.playerObserver());
    EXPECT_FALSE(player.timerRunning());
    EXPECT_TRUE(player.subviews().empty());
    fixture.env.fastForwardBy(3);
    EXPECT_FALSE(player.moviePlayer());
    EXPECT_FALSE(player.playerObserver());
    // The one stream request is the first clip's. The late document arrived during the 3 s above
    // and must not have led to a second one or rebuilt anything.
    EXPECT_EQ(fixture.requestsTo(kStreamPath), 1u);
    fixture.takeEvents();

    // A later clip builds one player's worth of views again and plays.
    fixture.answerVMAP(vmapSample("served-preroll.xml"));
    fixture.playClip();
    ASSERT_TRUE(player.moviePlayer());
    EXPECT_NE(player.moviePlayer(), firstMovie);
    // An equal count means the new views replaced the old ones and did not pile up on them.
    EXPECT_EQ(player.subviews().size(), viewsOfOnePlayer);
    EXPECT_EQ(fixture.movie().playbackState(), MoviePlaybackState::Playing);
    EXPECT_TRUE(player.timerRunning());
    EXPECT_EQ(fixture.takeEvents(), (std::vector<std::string> { "videoStarted", "videoPlayed" }));
    fixture.env.fastForwardBy(1);
    EXPECT_TRUE(fixture.overlay().isAdPlaying());
    EXPECT_EQ(fixture.overlay().countdownLabel()->text(), "15");
}

TEST(KZVideoPlayerTest, ATapOnTheSponsorOpensTheBrowserAndSkipsTheRestOfTheAd)
{
    PlayerFixture fixture;
    // Puts a recorder in place of the browser, set before the tap because the player gets its
    // browser from this factory.
    KZClickthroughAdViewing::setFactory([] { return std::make_shared<KZClickthroughAdRecorder>(); });
    auto& player = *fixture.player;
    fixture.playClip();
    fixture.env.fastForwardBy(2);
    fixture.takeEvents();
    // Taken after 2 s of the ad, when its start has already been tracked, so that the later counts
    // measure the tap alone.
    size_t hitsBefore = fixture.requestsTo("/vmap/track");
    player.viewSponsor();
    fixture.env.runUntilIdle();
    auto browser = std::dynamic_pointer_cast<KZClickthroughAdRecorder>(player.videoAdViewController());
    ASSERT_TRUE(browser);
    ASSERT_EQ(browser->shownAddresses().size(), 1u);
    EXPECT_EQ(browser->shownAddresses().front().absoluteString(), "http://127.0.0.1:8080/vmap/sponsor.html");
    // The clip jumps to the end of the 15-second pre-roll and waits there, paused, while the
    // browser is open.
    EXPECT_DOUBLE_EQ(fixture.movie().currentPlaybackTime(), 15);
    EXPECT_EQ(fixture.movie().playbackState(), MoviePlaybackState::Paused);
    // The click was tracked; the skipped quartiles and the completion were not.
    EXPECT_EQ(fixture.requestsTo("/vmap/track"), hitsBefore + 1);
    player.playVideo();
    fixture.env.fastForwardBy(1);
    EXPECT_EQ(fixture.requestsTo("/vmap/track"), hitsBefore + 1);
    auto events = fixture.takeEvents();
    // The delegate is still told that the ad completed, once playing goes on, even though no
    // completion was sent to tracking.
    EXPECT_EQ(events, (std::vector<std::string> { "videoAdClicked", "videoPlayed", "adCompleted" }));
}

TEST(KZVideoPlayerTest, ReturningFromTheBackgroundPlaysOnlyAClipTheUserDidNotPause)
{
    for (bool userPaused : { false, true }) {
        SCOPED_TRACE(userPaused);
        PlayerFixture fixture;
        fixture.playClip();
        auto firstOverlay = fixture.player->overlayController();
        // The player's own `pause` counts as the user's choice, whereas pausing the movie
        // underneath it does not. That difference decides what the return to the foreground does.
        if (userPaused)
            fixture.player->pause();
        else
            fixture.movie().pause(); // the system pauses the clip on its way to the background
        auto center = platform::NotificationCenter::defaultCenter();
        center->postNotificationName(platform::UIApplicationDidEnterBackgroundNotification);
        center->postNotificationName(platform::UIApplicationWillEnterForegroundNotification);
        fixture.env.runUntilIdle();
        // The control strip is built again on the way back, so a reference to the old controller
        // is out of date afterwards.
        EXPECT_NE(fixture.player->overlayController(), firstOverlay);
        EXPECT_EQ(
            fixture.movie().playbackState(), userPaused ? MoviePlaybackState::Paused : MoviePlaybackState::Playing);
        // The foreground is heard once per trip to the background.
        fixture.movie().pause();
        center->postNotificationName(platform::UIApplicationWillEnterForegroundNotification);
        fixture.env.runUntilIdle();
        EXPECT_EQ(fixture.movie().playbackState(), MoviePlaybackState::Paused);
    }
}

TEST(KZVideoPlayerTest, ExpandsOverTheWindowForEachOrientationAndCollapsesBack)
{
    struct Case {
        platform::DeviceOrientation orientation;
        double angle;
        // The size is measured along the player's own axes. On its side the player is 568 x 320
        // and is turned by a quarter, so it still covers the upright 320 x 568 window.
        platform::Size size;
    };
    const Case cases[] = {
        { platform::DeviceOrientation::Portrait, 0, { 320, 568 } },
        { platform::DeviceOrientation::PortraitUpsideDown, M_PI, { 320, 568 } },
        { platform::DeviceOrientation::LandscapeLeft, M_PI / 2, { 568, 320 } },
        { platform::DeviceOrientation::LandscapeRight, -M_PI / 2, { 568, 320 } },
        { platform::DeviceOrientation::FaceUp, 0, { 320, 568 } }, // from the status bar: portrait
    };
    for (auto& entry : cases) {
        SCOPED_TRACE(static_cast<int>(entry.orientation));
        PlayerFixture fixture;
        auto& player = *fixture.player;
        // The expansion takes place during the pre-roll with the clock moving, so ad events would
        // otherwise mix with the expand and collapse events.
        fixture.playClipIgnoringAdEvents();
        platform::Device::setOrientationForTesting(entry.orientation);
        player.setIsFullScreen(true);
        EXPECT_TRUE(player.isFullScreen());
        EXPECT_EQ(player.superview(), fixture.window);
        // The parent is remembered because the player moves into the window and has to find its
        // way back on collapsing.
        EXPECT_EQ(player.originalParentView(), fixture.parent);
        ASSERT_TRUE(player.blockingView());
        EXPECT_EQ(player.blockingView()->superview(), fixture.window);
        EXPECT_EQ(player.blockingView()->alpha(), 1.0);
        // The window's middle, 320 / 2 and 568 / 2, is the same for each orientation; only the
        // bounds and the turn differ.
        EXPECT_EQ(player.center(), (platform::Point { 160, 284 }));
        EXPECT_EQ(player.bounds().size, entry.size);
        // For a rotation, `a` is the cosine and `b` the sine of the angle, so `atan2(b, a)` gives
        // the angle back.
        EXPECT_NEAR(std::atan2(player.transform().b, player.transform().a), entry.angle, 1e-9);
        // Geometry is already final before this point, but the "did" events are checked only after
        // time has been given for the animation to end. The same holds for the collapse, where the
        // player returns to its parent by then.
        fixture.env.fastForwardBy(0.5);
        EXPECT_EQ(fixture.takeEvents(), (std::vector<std::string> { "playerWillExpand", "playerDidExpand" }));
        EXPECT_TRUE(fixture.overlay().isFullScreen());

        player.setIsFullScreen(false);
        EXPECT_FALSE(player.isFullScreen());
        EXPECT_EQ(player.blockingView()->alpha(), 0.0);
        fixture.env.fastForwardBy(0.5);
        EXPECT_EQ(player.superview(), fixture.parent);
        EXPECT_EQ(player.frame(), platform::Rect(0, 100, 320, 180));
        EXPECT_EQ(fixture.takeEvents(), (std::vector<std::string> { "playerWillCollapse", "playerDidCollapse" }));
    }
}

TEST(KZVideoPlayerTest, FullScreenEdgeCases)
{
    PlayerFixture fixture;
    auto& player = *fixture.player;
    fixture.playClipIgnoringAdEvents();

    // A delegate that refuses: the player stays embedded while the strip shows its collapse picture.
    fixture.delegate->expandAnswer = false;
    // The question still reaches the delegate, and its answer keeps the player in its parent.
    player.setIsFullScreen(true);
    EXPECT_FALSE(player.isFullScreen());
    EXPECT_EQ(player.superview(), fixture.parent);
    EXPECT_TRUE(fixture.overlay().isFullScreen());
    fixture.delegate->expandAnswer = std::nullopt;
    // The strip was switched although the player was not, so the test sets it back by hand before
    // the next expansion.
    fixture.overlay().setIsFullScreen(false);

    // Face down: marked full screen without moving and without playerDidExpand.
    platform::Device::setOrientationForTesting(platform::DeviceOrientation::FaceDown);
    fixture.takeEvents();
    player.setIsFullScreen(true);
    fixture.env.fastForwardBy(1);
    EXPECT_TRUE(player.isFullScreen());
    EXPECT_EQ(player.superview(), fixture.parent);
    EXPECT_EQ(fixture.takeEvents(), std::vector<std::string> { "playerWillExpand" });
    // The face-down expansion has made a backdrop even though the player did not move; it is kept
    // to show later that it gets replaced.
    auto firstBackdrop = player.blockingView();
    player.setIsFullScreen(false);
    fixture.env.fastForwardBy(1);
    EXPECT_EQ(player.frame(), platform::Rect(0, 100, 320, 180));

    // A turn while embedded changes nothing; while expanded it lays out again without the delegate.
    platform::Device::beginGeneratingDeviceOrientationNotifications();
    platform::Device::setOrientation(platform::DeviceOrientation::Portrait);
    EXPECT_EQ(player.superview(), fixture.parent);
    player.setIsFullScreen(true);
    fixture.env.fastForwardBy(1);
    EXPECT_NE(player.blockingView(), firstBackdrop); // the second expansion replaces the backdrop
    EXPECT_EQ(firstBackdrop->superview(), nullptr);
    fixture.takeEvents();
    platform::Device::setOrientation(platform::DeviceOrientation::LandscapeLeft);
    fixture.env.fastForwardBy(1);
    EXPECT_EQ(player.bounds().size, (platform::Size { 568, 320 }));
    // The turn gives the player the new size without asking or telling the delegate again.
    EXPECT_TRUE(fixture.takeEvents().empty());
    platform::Device::endGeneratingDeviceOrientationNotifications();

    // A collapse into the rectangle the delegate names.
    fixture.delegate->collapseAnswer = platform::Rect(10, 20, 160, 90);
    player.setIsFullScreen(false);
    fixture.env.fastForwardBy(1);
    EXPECT_EQ(player.frame(), platform::Rect(10, 20, 160, 90));
}

TEST(KZVideoPlayerTest, TheStripAndTheTitleBarAreLaidOutFromTheSettings)
{
    PlayerFixture fixture;
    auto& player = *fixture.player;
    // The settings are made before the clip is played, because that is when the strip and the
    // title bar they affect are built.
    player.setStatusBarOffset(0);
    player.setShowTitleBar(true);
    player.setIsResizeEnabled(false);
    player.setTitle("Storm watch");
    player.setVideoControlsBackgroundColor(platform::Color::fromBytes(10, 20, 30));
    fixture.playClip();
    auto strip = fixture.overlay().view();
    // The strip's top is the player's height less its own, 180 - 30 = 150, as the status bar
    // offset is 0.
    EXPECT_EQ(strip->frame(), platform::Rect(0, 150, 320, 30));
    EXPECT_EQ(player.videoControlsBackgroundColor(), platform::Color::fromBytes(10, 20, 30));
    EXPECT_TRUE(fixture.overlay().fullScreenToggleButton()->isHidden());
    EXPECT_EQ(fixture.overlay().adPlayingLabel()->text(), "Your video will begin in:");
    ASSERT_TRUE(player.doneTitleBarView());
    EXPECT_FALSE(player.doneTitleBarView()->isHidden());
    EXPECT_EQ(player.doneTitleBarView()->frame().height(), 44);
    EXPECT_EQ(player.doneTitleBarView()->items().size(), 5u);
    EXPECT_EQ(player.titleLabel()->text(), "Storm watch");
    // The last subview is drawn on top and gets touches first, so the strip has to come after the
    // title bar and the picture.
    EXPECT_EQ(player.subviews().back(), strip);

    // Done pauses the clip after telling the delegate.
    fixture.takeEvents();
    // The first item is the Done button. The delegate hears `doneClicked` first, so it is called
    // while the clip is still playing.
    player.doneTitleBarView()->items().front()->tap();
    fixture.env.runUntilIdle();
    EXPECT_EQ(fixture.takeEvents(), (std::vector<std::string> { "doneClicked", "videoPaused" }));
    EXPECT_EQ(fixture.movie().playbackState(), MoviePlaybackState::Paused);
}

TEST(KZVideoPlayerTest, DrawsThePreRollTheContentAndTheExpandedPlayer)
{
    PlayerFixture fixture;
    auto& player = *fixture.player;
    fixture.parent->setBackgroundColor(platform::Color::fromBytes(242, 242, 247));
    player.setShowTitleBar(true);
    player.setTitle("Atlanta: Afternoon Storms Likely");
    fixture.playClip();
    auto testdata = std::filesystem::path(NRV_TESTDATA_DIR) / "video";
    // 3 s into the stream is still inside the 15-second pre-roll; 20 more make 23, which is 8 s
    // into the content for the second picture.
    fixture.env.fastForwardBy(3);
    EXPECT_TRUE(platform::matchesReferencePicture(
        *platform::ScreenRenderer::renderWindowImage(*fixture.window, 2), testdata / "PlayerPreRoll.png"));
    fixture.env.fastForwardBy(20);
    EXPECT_TRUE(platform::matchesReferencePicture(
        *platform::ScreenRenderer::renderWindowImage(*fixture.window, 2), testdata / "PlayerContent.png"));
    // The orientation is read when the player expands, so it is set first.
    platform::Device::setOrientationForTesting(platform::DeviceOrientation::LandscapeLeft);
    player.setIsFullScreen(true);
    fixture.env.fastForwardBy(1);
    // A tap brings the controls and the title bar back.
    EXPECT_TRUE(platform::ScreenDriver(fixture.window).tapIdentifier("videoTapView"));
    fixture.env.fastForwardBy(1);
    EXPECT_TRUE(platform::matchesReferencePicture(
        *platform::ScreenRenderer::renderWindowImage(*fixture.window, 2), testdata / "PlayerExpanded.png"));
}

// Against a silent ad-insertion service the player shows its busy view until the document comes:
// the caption under the spinner, clear of it and of the control strip, inside the player at each
// size the player takes (inline, expanded upright and on its side, and as the full-screen screen's
// player), its strip at the bottom edge as the application's players have it.
TEST(KZVideoPlayerTest, TheBusyCaptionLiesClearOfItsSpinnerAtEverySizeOfThePlayer)
{
    PlayerFixture fixture;
    fixture.parent->setBackgroundColor(platform::Color::fromBytes(242, 242, 247));
    // An hour's delay keeps the document from arriving during this test, so the player stays busy
    // throughout.
    fixture.answerVMAP(vmapSample("served-preroll.xml"), 3600);
    auto testdata = std::filesystem::path(NRV_TESTDATA_DIR) / "video";
    // Takes the player as an argument, because the last check uses a second player beside the
    // fixture's.
    auto showsBusy = [&](KZVideoPlayer& player, platform::Size size) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        EXPECT_EQ(player.bounds().size, size);
        auto indicator = player.activityIndicator();
        auto caption = player.activityIndicatorLabel();
        ASSERT_TRUE(indicator && caption);
        EXPECT_TRUE(indicator->isAnimating());
        EXPECT_EQ(caption->alpha(), 1.0);
        // Both rectangles are brought into the player's coordinates, so they can be compared with
        // each other and with its bounds even when the player is turned.
        auto spinner = indicator->convertRectToView(indicator->spinnerRect(), &player);
        auto frame = caption->convertRectToView(caption->bounds(), &player);
        EXPECT_FALSE(spinner.intersects(frame)) << "the caption's frame " << frame.y() << " to " << frame.maxY()
                                                << ", the spinner " << spinner.y() << " to " << spinner.maxY();
        // The text, centred in the caption, and the spinner are drawn whole.
        auto line = caption->textRectForBounds(caption->bounds());
        double width = caption->sizeThatFits({}).width;
        auto text = caption->convertRectToView(
            { caption->bounds().midX() - width / 2, line.y(), width, line.height() }, &player);
        // A rectangle equal to its intersection with the bounds lies wholly inside them.
        EXPECT_EQ(player.bounds().intersection(text), text);
        EXPECT_EQ(player.bounds().intersection(spinner), spinner);
        // The strip counts only if it exists and can be seen, since a hidden one does not cover
        // the caption.
        auto strip = player.overlayController() ? player.overlayController()->view() : nullptr;
        if (strip && !strip->isHidden() && strip->alpha() > 0) {
            EXPECT_FALSE(strip->frame().intersects(text));
        }
    };

    auto& player = *fixture.player;
    // The caption text and the offset are set before playing, so the busy view is built with them.
    player.setBusyLabelText("Loading video");
    player.setStatusBarOffset(0);
    fixture.playClip();
    fixture.env.fastForwardBy(1);
    showsBusy(player, { 320, 180 });
    EXPECT_TRUE(platform::matchesReferencePicture(
        *platform::ScreenRenderer::renderWindowImage(*fixture.window, 2), testdata / "PlayerBusy.png"));
    for (auto orientation : { platform::DeviceOrientation::Portrait, platform::DeviceOrientation::LandscapeLeft }) {
        platform::Device::setOrientationForTesting(orientation);
        player.setIsFullScreen(true);
        fixture.env.fastForwardBy(1);
        bool isUpright = orientation == platform::DeviceOrientation::Portrait;
        showsBusy(player, isUpright ? platform::Size { 320, 568 } : platform::Size { 568, 320 });
        if (!isUpright) {
            EXPECT_TRUE(platform::matchesReferencePicture(
                *platform::ScreenRenderer::renderWindowImage(*fixture.window, 2), testdata / "PlayerBusyExpanded.png"));
        }
        // Collapses after each orientation, so the next one is taken up by a fresh expansion.
        player.setIsFullScreen(false);
        fixture.env.fastForwardBy(1);
    }

    // The full-screen screen's player fills the window below the status bar.
    auto screenPlayer = KZVideoPlayer::createWithFrame({ 0, 20, 320, 548 });
    screenPlayer->setStatusBarOffset(0);
    fixture.parent->addSubview(screenPlayer);
    screenPlayer->playURL(platform::URL::create(kClip));
    fixture.env.fastForwardBy(1);
    showsBusy(*screenPlayer, { 320, 548 });
}

} // namespace

namespace {

// A delegate may end its player from inside any of its callbacks: by deleting it, or by letting go
// of the last reference to it. The player then neither crashes nor goes on with the clip.
TEST(KZVideoPlayerTest, ADelegateMayEndThePlayerFromAnyOfItsCallbacks)
{
    using Step = std::function<void(KZVideoPlayer&)>;
    // Calls for the callbacks that come from an action rather than from the passing of time.
    const Step pauseVideo = [](KZVideoPlayer& player) { player.pauseVideo(); };
    const Step stopVideo = [](KZVideoPlayer& player) { player.stopVideo(); };
    const Step viewSponsor = [](KZVideoPlayer& player) { player.viewSponsor(); };
    const Step doneButton = [](KZVideoPlayer& player) { player.doneButtonTapped(); };
    struct Case {
        const char* callback;
        // Chosen against the 15-second pre-roll and the 75-second stream: 2 s falls inside the ad,
        // 17 after its end, and 100 beyond the end of the clip.
        double secondsPlayed;
        Step step;
        std::string document;
    };
    // Its click-tracking address is no address, so the document comes with an issue.
    auto withIssue = sampleWith("served-preroll.xml", "<ClickTracking><![CDATA[http:", "<ClickTracking><![CDATA[no:");
    const Case cases[] = {
        { "videoStarted", 0, nullptr, withIssue },
        { "videoPlayed", 0, nullptr, withIssue },
        { "videoHasIssues", 0, nullptr, withIssue },
        { "displayCompanionAd", 2, nullptr, withIssue },
        { "adStarted", 2, nullptr, withIssue },
        { "adCompleted", 17, nullptr, withIssue },
        { "videoAdClicked", 2, viewSponsor, withIssue },
        { "videoPaused", 2, pauseVideo, withIssue },
        { "videoStopped", 2, stopVideo, withIssue },
        { "doneClicked", 2, doneButton, withIssue },
        { "videoFinished", 100, nullptr, withIssue },
        { "videoEncounteredError", 0, nullptr, "<notVMAP/>" },
    };
    for (bool letsGo : { false, true }) {
        for (auto& testCase : cases) {
            SCOPED_TRACE(std::string(testCase.callback) + (letsGo ? ", letting go" : ", deleting"));
            PlayerFixture fixture(testCase.document);
            // Observes the player without keeping it alive, so the test can tell whether anything
            // else still does.
            std::weak_ptr<KZVideoPlayer> weakPlayer = fixture.player;
            // Has a value once the player has been ended, so it also keeps the hook from ending it
            // a second time when the same callback comes again.
            std::optional<size_t> eventsWhenEnded;
            fixture.delegate->onCallback = [&](const std::string& callback) {
                if (callback != testCase.callback || eventsWhenEnded)
                    return;
                // The current event is already in the list if it is one that gets recorded, so a
                // later growth means the clip went on.
                eventsWhenEnded = fixture.delegate->events.size();
                if (letsGo) {
                    // The parent view holds the player too, so both references have to go for this
                    // to be the last one. The player's code is still running at this moment.
                    fixture.player->removeFromSuperview();
                    fixture.player = nullptr;
                } else {
                    fixture.player->deletePlayerAndNotifications();
                }
            };
            fixture.player->playURL(platform::URL::create(kClip));
            // The extra 0.1 s gives the start-up callbacks time to run in the entries that play
            // for 0 s.
            fixture.env.fastForwardBy(0.1 + testCase.secondsPlayed);
            // The player is gone here if its callback has already come and the test let go of it.
            if (testCase.step && fixture.player)
                testCase.step(*fixture.player);
            // Runs beyond the stream's 75 s, so that a timer, request or end notice left behind
            // would have its chance to fire.
            fixture.env.fastForwardBy(100);
            ASSERT_TRUE(eventsWhenEnded);
            if (letsGo) {
                // No timer, pending request or observer may keep the player alive after the last
                // outside reference has gone.
                EXPECT_TRUE(weakPlayer.expired());
                continue;
            }
            EXPECT_FALSE(fixture.player->moviePlayer());
            EXPECT_FALSE(fixture.player->playerObserver());
            EXPECT_FALSE(fixture.player->timerRunning());
            EXPECT_EQ(fixture.delegate->events.size(), *eventsWhenEnded)
                << "the clip went on after its player was deleted";
        }
    }
}

} // namespace
