/*
 * Plays short fake clips through VideoPlayback on a simulated clock and checks what the screen,
 * the delegate and the log show. A Stage supplies the window, the presenting controller, a
 * counting delegate and two playlists of different length, so the stored duration tells which one
 * is playing. Tests start a movie, run until idle so that its length has arrived and the observers
 * are in place, then move time forward or force an end. The elapsed seconds add up within a test,
 * so changing one step shifts the later expectations.
 */
#include "app/video/VideoPlayback.h"

#include "platform/media/MoviePlayerController.h"
#include "platform/media/MoviePlayerViewController.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr const char* kClip = "http://127.0.0.1/clips/clip.m3u8";
constexpr const char* kPreroll = "http://127.0.0.1/clips/preroll.m3u8";

class Presenter : public ViewController {
    PLATFORM_OBJECT(Presenter, ViewController)
};

// Counts instead of setting a flag, so an end reported twice is noticed.
class CompletionCounter : public VideoPlaybackDelegate {
public:
    void onVideoCompleted(VideoPlayback&) override { ++completions; }
    int completions { 0 };
};

// A playlist with a single segment of the given length. The end marker makes it a finished
// recording rather than a live stream, which gives the movie a known duration.
FakeTransport::Answer playlist(int seconds)
{
    FakeTransport::Answer answer;
    answer.body = "#EXTM3U\n#EXTINF:" + std::to_string(seconds) + ",Clip\nclip.ts\n#EXT-X-ENDLIST\n";
    return answer;
}

// A screen on a window, the two playlists served and a playback with a delegate.
struct Stage {
    Stage()
    {
        // 30 seconds for the clip and 10 for the pre-roll; the expected durations and countdown
        // texts below rest on these two numbers.
        env.transport()->setAnswerForPath("/clips/clip.m3u8", playlist(30));
        env.transport()->setAnswerForPath("/clips/preroll.m3u8", playlist(10));
        window->makeKeyAndVisible();
        window->setRootViewController(presenter);
        playback->setVideoDelegate(delegate);
    }

    // Valid only while a movie is open, as the player is dereferenced unchecked.
    std::shared_ptr<MoviePlayerController> movie() const { return playback->player()->moviePlayer(); }

    // Declared first, so it is made before the window and the playback and destroyed after them.
    TestEnvironment env;
    std::shared_ptr<Window> window { Window::createWithScreenBounds() };
    std::shared_ptr<Presenter> presenter { std::make_shared<Presenter>() };
    std::shared_ptr<VideoPlayback> playback { VideoPlayback::create() };
    // The playback keeps only a weak reference to its delegate, so the stage has to own it.
    std::shared_ptr<CompletionCounter> delegate { std::make_shared<CompletionCounter>() };
};

} // namespace

TEST(VideoPlayback, PresentsTheMovieAndTakesItsDurationWithoutAPreroll)
{
    Stage stage;
    stage.playback->playMovieAtURLWithDescWithController(URL::create(kClip), "A clip", stage.presenter);
    auto player = stage.playback->player();
    ASSERT_TRUE(player);
    EXPECT_EQ(stage.presenter->presentedViewController(), player);
    EXPECT_TRUE(stage.movie()->allowsAirPlay());
    // The presenting screen's busy indicator over the movie goes once the length is known.
    auto busy = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::WhiteLarge);
    // The playback finds the indicator by this tag alone; it is given no pointer to it.
    busy->setTag(VideoPlayback::kBusyIndicatorTag);
    busy->startAnimating();
    player->view()->addSubview(busy);

    stage.env.fastForwardBy(1);
    EXPECT_EQ(stage.movie()->playbackState(), MoviePlaybackState::Playing);
    EXPECT_DOUBLE_EQ(stage.playback->videoDuration(), 30);
    EXPECT_FALSE(busy->superview());
    EXPECT_FALSE(busy->isAnimating());
    // The pre-roll flag was not set, so the arrival of the length brought no toolbar.
    EXPECT_FALSE(player->view()->viewWithTag(VideoPlayback::kPrerollToolbarTag));
    EXPECT_EQ(stage.playback->videoDescription(), "A clip");
}

TEST(VideoPlayback, APrerollCountsDownAndThenStartsTheClip)
{
    Stage stage;
    auto label = std::make_shared<Label>(Rect { 0, 100, 320, 30 });
    // Hidden and fully transparent, so that both the unhiding and the fade on the first tick can
    // be seen.
    label->setHidden(true);
    label->setAlpha(0);
    stage.playback->setPrerollVideo(true);
    stage.playback->setPrerollVideoURL(URL::create(kPreroll));
    stage.playback->setCurrentVideoURL(URL::create(kClip));
    stage.playback->setPrerollCountdownLabel(label);
    stage.playback->playMovieAtURLWithDescWithController(URL::create(kPreroll), "Pre-roll", stage.presenter);
    // The playback shows, updates and removes the label but does not place it, so the caller adds
    // it, and only now, when the movie's view exists.
    stage.playback->player()->view()->addSubview(label);
    stage.env.runUntilIdle();

    auto toolbar = std::dynamic_pointer_cast<Toolbar>(
        stage.playback->player()->view()->viewWithTag(VideoPlayback::kPrerollToolbarTag));
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->barStyle(), BarStyle::BlackTranslucent);
    EXPECT_EQ(toolbar->frame(), (Rect { 0, 20, stage.window->frame().width(), 44 }));
    ASSERT_EQ(toolbar->items().size(), 2u);
    EXPECT_EQ(toolbar->items()[0]->systemItem(), BarButtonSystemItem::Done);

    // Each tick shows the seconds left; the first one fades the label in.
    stage.env.fastForwardBy(1);
    EXPECT_FALSE(label->isHidden());
    // 10 seconds less the 1 played, padded to two places, hence the leading space.
    EXPECT_EQ(label->text(), " 9 seconds remaining");
    stage.env.fastForwardBy(VideoPlayback::kCountdownFadeDuration);
    EXPECT_DOUBLE_EQ(label->alpha(), 1.0);
    // The steps so far add up to 1 + 0.63 + 1.37 = 3 seconds, so the third tick has come and 10 -
    // 3 = 7 remain.
    stage.env.fastForwardBy(2 - VideoPlayback::kCountdownFadeDuration);
    EXPECT_EQ(label->text(), " 7 seconds remaining");
    EXPECT_TRUE(stage.env.log().contains("Update time remaining: videoDuration [10.000000], currentPlaybackTime "
                                         "[3.000000], timeRemaining [7.000000]"));

    // The pre-roll's end starts the clip in the same movie, without telling the delegate.
    stage.env.fastForwardBy(7.5);
    EXPECT_EQ(stage.delegate->completions, 0);
    EXPECT_FALSE(stage.playback->player()->view()->viewWithTag(VideoPlayback::kPrerollToolbarTag));
    EXPECT_FALSE(label->superview());
    EXPECT_FALSE(stage.playback->prerollCountdownLabel());
    EXPECT_FALSE(stage.playback->isPrerollVideo());
    EXPECT_FALSE(stage.playback->prerollVideoURL());
    EXPECT_FALSE(stage.playback->currentVideoURL());
    EXPECT_EQ(stage.movie()->contentURL()->absoluteString(), kClip);
    EXPECT_EQ(stage.movie()->controlStyle(), MovieControlStyle::Fullscreen);
    EXPECT_EQ(stage.movie()->playbackState(), MoviePlaybackState::Playing);
    // The clip's own length has replaced the 10 seconds of the pre-roll.
    EXPECT_DOUBLE_EQ(stage.playback->videoDuration(), 30);

    // The countdown stopped with the pre-roll; the clip's end reaches the delegate.
    std::string text = label->text();
    // Enough to pass the end of the 30-second clip, which started a little earlier.
    stage.env.fastForwardBy(31);
    EXPECT_EQ(stage.delegate->completions, 1);
    // The playback let go of the label, but the test still holds it; an unchanged text shows that
    // no later tick wrote to it.
    EXPECT_EQ(label->text(), text);
}

TEST(VideoPlayback, FinishReasonsDecideWhetherTheMovieCloses)
{
    // One way for a movie to end, and whether the movie screen should be gone afterwards.
    struct Case {
        const char* name;
        std::function<void(MoviePlayerController&, TestEnvironment&)> finish;
        bool closes;
    };
    // A normal end leaves the movie on screen, while an error or the user's exit closes it.
    const Case cases[] = {
        { "ended", [](auto&, auto& env) { env.fastForwardBy(31); }, false },
        { "error",
            [](auto& movie, auto& env) {
                movie.failPlaybackForTesting(Error::make("NSURLErrorDomain", -1005, "Lost."));
                env.runUntilIdle();
            },
            true },
        { "user exited",
            [](auto& movie, auto& env) {
                movie.exitForTesting();
                env.runUntilIdle();
            },
            true },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        Stage stage;
        stage.playback->playMovieAtURLWithDescWithController(URL::create(kClip), "", stage.presenter);
        // Lets the length arrive first, since its handler takes the end observer off and puts it
        // back.
        stage.env.runUntilIdle();
        test.finish(*stage.movie(), stage.env);
        stage.env.fastForwardBy(1);
        // One report in all three cases: the callback tells the delegate after closing as well as
        // when the movie stays open.
        EXPECT_EQ(stage.delegate->completions, 1);
        EXPECT_EQ(stage.playback->player() == nullptr, test.closes);
        EXPECT_EQ(stage.presenter->presentedViewController() == nullptr, test.closes);
    }
}

TEST(VideoPlayback, DoneOnThePrerollToolbarClosesTheMovie)
{
    Stage stage;
    stage.playback->setPrerollVideo(true);
    stage.playback->setPrerollVideoURL(URL::create(kPreroll));
    stage.playback->playMovieAtURLWithDescWithController(URL::create(kPreroll), "", stage.presenter);
    stage.env.runUntilIdle();
    auto toolbar = std::dynamic_pointer_cast<Toolbar>(
        stage.playback->player()->view()->viewWithTag(VideoPlayback::kPrerollToolbarTag));
    ASSERT_TRUE(toolbar);
    // Done is the first item, ahead of the flexible space.
    toolbar->items()[0]->tap();
    stage.env.fastForwardBy(1);
    EXPECT_FALSE(stage.playback->player());
    EXPECT_FALSE(stage.presenter->presentedViewController());
    // The countdown ended with the movie.
    stage.env.log().clear();
    // Time for three ticks of a one-second countdown. The log was cleared just before, so lines
    // from ticks before the tap cannot match.
    stage.env.fastForwardBy(3);
    EXPECT_FALSE(stage.env.log().contains("Update time remaining"));
}

TEST(VideoPlayback, AClosedPlaybackHearsNoOtherMovie)
{
    Stage stage;
    stage.playback->playMovieAtURLWithDescWithController(URL::create(kClip), "", stage.presenter);
    stage.env.runUntilIdle();
    // Entering the background closes the movie.
    NotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidEnterBackgroundNotification);
    stage.env.fastForwardBy(1);
    EXPECT_FALSE(stage.playback->player());

    // Same address but a different movie controller: observers are bound to the controller, not to
    // what it plays.
    auto other = MoviePlayerController::createWithContentURL(URL::create(kClip));
    other->play();
    // Runs past the 30-second end; the forced error after it covers the other way to finish.
    // Neither may reach the delegate of the closed playback.
    stage.env.fastForwardBy(31);
    other->failPlaybackForTesting(Error::make("NSURLErrorDomain", -1005, "Lost."));
    stage.env.runUntilIdle();
    EXPECT_EQ(stage.delegate->completions, 0);
}

TEST(VideoPlayback, AutoPlayNeedsAMovieOnScreen)
{
    Stage stage;
    stage.playback->autoPlayMovieAtURLWithDesc(URL::create(kClip), "Nothing shown");
    stage.env.runUntilIdle();
    EXPECT_EQ(stage.env.transport()->requestCount(), 0u);
    // The check for an open movie comes before the description is stored, so the call leaves no
    // trace.
    EXPECT_EQ(stage.playback->videoDescription(), "");

    // Without the pre-roll flag and address set, this plays as an ordinary movie and starts no
    // countdown.
    stage.playback->playMovieAtURLWithDescWithController(URL::create(kPreroll), "First", stage.presenter);
    stage.env.runUntilIdle();
    stage.playback->autoPlayMovieAtURLWithDesc(URL::create(kClip), "Second");
    stage.env.runUntilIdle();
    EXPECT_EQ(stage.playback->videoDescription(), "Second");
    auto& commands = stage.movie()->commandsForTesting();
    // Only the tail matters, as earlier commands belong to the first movie. It fixes the order:
    // stop, then the new address, then prepare and play.
    std::vector<std::string> last(commands.end() - 4, commands.end());
    EXPECT_EQ(last, (std::vector<std::string> { "stop", std::string("contentURL ") + kClip, "prepareToPlay", "play" }));
    EXPECT_EQ(stage.movie()->playbackState(), MoviePlaybackState::Playing);
    // The first movie lasted 10 seconds, so 30 shows that the length was taken anew after the
    // address changed.
    EXPECT_DOUBLE_EQ(stage.playback->videoDuration(), 30);
}
