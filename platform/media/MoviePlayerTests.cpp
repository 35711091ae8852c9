/*
 * Tests playlist parsing, title layout, the movie player's states and clock, its full-screen view
 * controller and the audio session. The player tests set up a TestEnvironment, can an answer for
 * the playlist's path, create a player and then move time themselves with runUntilIdle or
 * fastForwardBy, so each expected time is an exact number. What the player posts is gathered as
 * short strings and compared as a whole list, which checks order as well as content. A recorder
 * hears only what is posted after it is built, so its place in a test decides which events count.
 */
#include "platform/media/AudioSession.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/media/MoviePlayerView.h"
#include "platform/media/MoviePlayerViewController.h"
#include "platform/media/MoviePlaylist.h"
#include "platform/graphics/Text.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr const char* kPlaylist = "#EXTM3U\n"
                                  "#EXTINF:10,Morning outlook\n"
                                  "segment0.ts\n"
                                  "#EXTINF:20.5,Storm watch\n"
                                  "segment1.ts\n"
                                  "#EXT-X-ENDLIST\n";
// Canned answers are keyed by path alone, so the path here must stay the same as the
// "/clips/outlook.m3u8" given to setAnswerForPath, or the player gets no playlist.
constexpr const char* kAddress = "http://127.0.0.1/clips/outlook.m3u8";

using Events = std::vector<std::string>;

FakeTransport::Answer answer(int status, std::string body, TimeInterval delay = 0)
{
    // From here on the name means this local value and hides the function, so the body cannot call
    // itself. Fields not set below keep the defaults of FakeTransport::Answer.
    FakeTransport::Answer answer;
    answer.statusCode = status;
    answer.body = std::move(body);
    answer.delay = delay;
    return answer;
}

// Every notification the player posts, as "<short name> <detail>", in the order delivered.
class NotificationRecorder {
public:
    // The handler captures this, so a recorder must stay where it was built: a copy moved
    // elsewhere would leave the handler writing to the old address.
    explicit NotificationRecorder(const std::shared_ptr<MoviePlayerController>& player)
    {
        m_token = NotificationCenter::defaultCenter()->addObserverForName("", player.get(), [this](const Notification& n) {
            // The cast holds because the observer is registered for this one player as the sender.
            // The numbers written below are the player's state at delivery, as they are read from
            // the player and not from the notification.
            auto& player = static_cast<MoviePlayerController&>(*n.object);
            // A name outside this chain leaves no entry, so an empty list means that none of these
            // five kinds arrived, not that nothing at all was posted.
            if (n.name == MPMoviePlayerPlaybackStateDidChangeNotification)
                events.push_back("playbackState " + std::to_string(static_cast<int>(player.playbackState())));
            else if (n.name == MPMoviePlayerLoadStateDidChangeNotification)
                events.push_back("loadState " + std::to_string(player.loadState()));
            else if (n.name == MPMediaPlaybackIsPreparedToPlayDidChangeNotification)
                events.push_back("prepared");
            else if (n.name == MPMovieDurationAvailableNotification)
                events.push_back("duration");
            else if (n.name == MPMoviePlayerPlaybackDidFinishNotification) {
                // A finish without a reason is written as "finished -1", which matches no expected
                // list, so it fails the test and does not pass for reason 0.
                auto reason = MoviePlayerController::finishReasonFromNotification(n);
                events.push_back("finished " + std::to_string(reason ? static_cast<int>(*reason) : -1));
                // Each finish overwrites the error of the one before, so this belongs to the last
                // "finished" entry.
                lastError = MoviePlayerController::errorFromFinishedNotification(n);
            }
        });
    }

    Events events;
    std::optional<Error> lastError;

private:
    // Declared last, so it is destroyed first, while the events and the error that the handler
    // writes to still exist.
    std::unique_ptr<NotificationObserverToken> m_token;
};

// The answer is in place before the player exists, so the first request already finds it. Tests
// that need a delay or a failing status set their own answer instead.
std::shared_ptr<MoviePlayerController> servedPlayer(TestEnvironment& env, std::string body = kPlaylist)
{
    env.transport()->setAnswerForPath("/clips/outlook.m3u8", answer(200, std::move(body)));
    return MoviePlayerController::createWithContentURL(URL::create(kAddress));
}

} // namespace

TEST(MoviePlaylist, ReadsOurSubsetAndRefusesEverythingElse)
{
    auto playlist = MoviePlaylist::parse(kPlaylist);
    ASSERT_TRUE(playlist);
    EXPECT_DOUBLE_EQ(playlist->duration(), 30.5);
    ASSERT_EQ(playlist->segments.size(), 2u);
    EXPECT_EQ(playlist->segments[1].title, "Storm watch");
    // A segment owns its start but not its end: 9.9 is still in the first, 10 is already in the
    // second. A time past the end, such as 99, gives the last segment and not null.
    EXPECT_EQ(playlist->segmentAtTime(9.9)->title, "Morning outlook");
    EXPECT_EQ(playlist->segmentAtTime(10)->title, "Storm watch");
    EXPECT_EQ(playlist->segmentAtTime(99)->title, "Storm watch");
    // A playlist with no segments is valid as long as it has its header and end marker. Carriage
    // returns before the line feeds and a version tag do no harm.
    EXPECT_TRUE(MoviePlaylist::parse("#EXTM3U\r\n#EXT-X-VERSION:3\r\n#EXT-X-ENDLIST\r\n"));
    // The end marker may come early: the segments after it are read all the same.
    for (auto* early : { "#EXTM3U\n#EXT-X-ENDLIST\n#EXTINF:10,a\nseg.ts\n#EXTINF:5,b\nb.ts\n",
             "#EXTM3U\n#EXTINF:10,a\nseg.ts\n#EXTINF:5,b\n#EXT-X-ENDLIST\nb.ts\n" }) {
        // In the first text the marker precedes both segments; in the second it stands between the
        // length of b and its address, so it must not drop the length already read. Both give 10 +
        // 5 = 15.
        auto read = MoviePlaylist::parse(early);
        ASSERT_TRUE(read) << early;
        ASSERT_EQ(read->segments.size(), 2u) << early;
        EXPECT_EQ(read->segments[1].address, "b.ts");
        EXPECT_DOUBLE_EQ(read->duration(), 15);
    }

    // Lengths must be finite and not negative. 1e999 is beyond the range of a double and is
    // refused, while 1e300 still fits and is accepted, then capped, as the next test shows.
    const char* const refused[] = {
        "", "hello",
        "#EXTM3U\n#EXTINF:10,a\nseg.ts\n", // no end marker
        "#EXTINF:10,a\nseg.ts\n#EXT-X-ENDLIST\n", // no header
        "#EXTM3U\n#EXTINF:10,a\n#EXT-X-ENDLIST\n", // a segment without its address
        "#EXTM3U\nseg.ts\n#EXT-X-ENDLIST\n", // an address without its length
        "#EXTM3U\n#EXTINF:-1,a\nseg.ts\n#EXT-X-ENDLIST\n", "#EXTM3U\n#EXTINF:nan,a\nseg.ts\n#EXT-X-ENDLIST\n",
        "#EXTM3U\n#EXTINF:1e999,a\nseg.ts\n#EXT-X-ENDLIST\n",
        "#EXTM3U\n#EXT-X-ENDLIST\n#EXTINF:10,a\n", // a segment after the end without its address
    };
    for (auto* text : refused)
        EXPECT_FALSE(MoviePlaylist::parse(text)) << text;
    // One byte over the limit, the smallest size that counts as too large.
    EXPECT_FALSE(MoviePlaylist::parse(std::string(MoviePlaylist::kMaximumSize + 1, '#')));
}

TEST(MoviePlaylist, LengthsPastADayReadAsADay)
{
    TestEnvironment env;
    auto player = servedPlayer(env, "#EXTM3U\n#EXTINF:1e300,\nhuge.ts\n#EXTINF:10,Storm watch\nb.ts\n#EXT-X-ENDLIST\n");
    player->play();
    env.fastForwardBy(5);
    // The cap applies to each segment, not to the sum, so the second still adds its 10 seconds.
    // Without the cap those 10 would vanish in rounding, since 1e300 + 10 equals 1e300 in a
    // double.
    EXPECT_EQ(player->duration(), MoviePlaylist::kMaximumSegmentDuration + 10);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 5);
}

TEST(MoviePlayerView, ATitleTooLongForTheWidthShrinksToShowWhole)
{
    const std::string title = "Rain & Snow Sweep the Plains";
    struct Case {
        const char* name;
        Rect picture;
        bool shrinks;
    };
    // The natural size is a twelfth of the height, held between 10 and 22. 568 and 320 both give
    // 22, but the upright picture leaves only 304 for the title against 552 when turned, so only
    // the upright one shrinks. The embedded picture has the same 304 but a natural size of 180 /
    // 12 = 15, at which the title fits.
    const Case cases[] = {
        { "full screen upright", { 0, 0, 320, 568 }, true },
        { "full screen turned", { 0, 0, 568, 320 }, false },
        { "embedded", { 0, 0, 320, 180 }, false },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto layout = MoviePlayerView::titleLayout(title, testCase.picture);
        // The title spans the picture but its margins, and shows whole on one line.
        EXPECT_EQ(layout.box.minX(), testCase.picture.minX() + 8);
        // 16 is the margin of 8 taken from both sides.
        EXPECT_EQ(layout.box.width(), testCase.picture.width() - 16);
        EXPECT_EQ(layout.style.numberOfLines, 1);
        EXPECT_LE(sizeWithFont(title, layout.style.font).width, layout.box.width());
        double natural = std::clamp(testCase.picture.height() / 12, 10.0, 22.0);
        if (testCase.shrinks)
            EXPECT_LT(layout.style.font.pointSize(), natural);
        else
            EXPECT_EQ(layout.style.font.pointSize(), natural);
        EXPECT_GE(layout.style.font.pointSize(), natural * 0.6);
    }
    // A title that cannot fit one line even at the smallest size wraps onto a second.
    auto layout = MoviePlayerView::titleLayout(title + " and the Whole of the Eastern Seaboard", { 0, 0, 320, 568 });
    // At full size 22 the floor is 22 * 0.6 = 13.2, which is above the absolute minimum of 10 and
    // therefore decides. The title is still too wide at 13.2, so the size stays there and a second
    // line is allowed.
    EXPECT_EQ(layout.style.numberOfLines, 2);
    EXPECT_EQ(layout.style.font.pointSize(), 22 * 0.6);
}

// Runs each row on its own environment and player: "before" brings the player into its starting
// state unheard, "act" does the one thing under test, and the list must then match exactly, with
// no extra entries.
TEST(MoviePlayerController, StatesAndNotificationsInThePlatformsOrder)
{
    struct Case {
        const char* name;
        std::function<void(TestEnvironment&, MoviePlayerController&)> before;
        std::function<void(TestEnvironment&, MoviePlayerController&)> act;
        Events expected;
        MoviePlaybackState finalState;
    };
    // Draining the loop here lets the playlist arrive, so the rows using this start from a player
    // that is really playing.
    auto playing = [](TestEnvironment& env, MoviePlayerController& player) {
        player.play();
        env.runUntilIdle();
    };
    auto nothing = [](TestEnvironment&, MoviePlayerController&) { };
    // The final states show how to read the numbers: playbackState 0 goes with Stopped, 1 with
    // Playing and 2 with Paused. A stop and the natural end both finish with 0, but the end leaves
    // the player Paused while a stop leaves it Stopped. Where both are posted, the state change
    // comes before the finish. Stopping a player that never started posts nothing.
    const Case cases[] = {
        { "play", nothing, [](auto& env, auto& player) { player.play(); env.runUntilIdle(); },
            { "prepared", "loadState 3", "duration", "playbackState 1" }, MoviePlaybackState::Playing },
        { "prepare only", nothing, [](auto& env, auto& player) { player.prepareToPlay(); env.runUntilIdle(); },
            { "prepared", "loadState 3", "duration" }, MoviePlaybackState::Stopped },
        { "pause", playing, [](auto& env, auto& player) { player.pause(); env.runUntilIdle(); },
            { "playbackState 2" }, MoviePlaybackState::Paused },
        { "stop", playing, [](auto& env, auto& player) { player.stop(); env.runUntilIdle(); },
            { "playbackState 0", "finished 0" }, MoviePlaybackState::Stopped },
        { "stop when stopped", nothing, [](auto& env, auto& player) { player.stop(); env.runUntilIdle(); },
            {}, MoviePlaybackState::Stopped },
        { "end of the media", playing, [](auto& env, auto&) { env.fastForwardBy(31); },
            { "playbackState 2", "finished 0" }, MoviePlaybackState::Paused },
        { "resign active", playing,
            [](auto& env, auto&) {
                // Nothing is called on the player here: it must hear the application's
                // notification by itself and pause.
                NotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillResignActiveNotification);
                env.runUntilIdle();
            },
            { "playbackState 2" }, MoviePlaybackState::Paused },
        { "stall and recovery",
            [](auto& env, auto& player) {
                // The stall point is set before play, and the recorder comes later still, so the
                // start-up events are missing from the expected list.
                player.stallAtTimeForTesting(4);
                player.play();
                env.runUntilIdle();
            },
            [](auto& env, auto& player) {
                // Six seconds pass but the stream stands at 4. After recovery one more second
                // gives 5, so the time lost in the stall is not caught up. The playback state
                // stays Playing throughout; only the load state changes.
                env.fastForwardBy(6);
                EXPECT_DOUBLE_EQ(player.currentPlaybackTime(), 4);
                player.recoverFromStallForTesting();
                env.fastForwardBy(1);
                EXPECT_DOUBLE_EQ(player.currentPlaybackTime(), 5);
            },
            { "loadState 4", "loadState 3" }, MoviePlaybackState::Playing },
        { "failure while playing", playing,
            [](auto& env, auto& player) {
                player.failPlaybackForTesting(Error::make("NSURLErrorDomain", -1005, "The connection was lost."));
                env.runUntilIdle();
            },
            { "playbackState 0", "finished 1" }, MoviePlaybackState::Stopped },
        { "user exit", playing, [](auto& env, auto& player) { player.exitForTesting(); env.runUntilIdle(); },
            { "playbackState 0", "finished 2" }, MoviePlaybackState::Stopped },
        { "interruption", playing,
            [](auto& env, auto& player) {
                // The end of an interruption leaves the player Paused; it does not resume by
                // itself, though it was playing before.
                player.interruptForTesting();
                env.runUntilIdle();
                player.endInterruptionForTesting();
                env.runUntilIdle();
            },
            { "playbackState 3", "playbackState 2" }, MoviePlaybackState::Paused },
        { "seeking", playing,
            [](auto& env, auto& player) {
                // The direction may change without an endSeeking between. The loop is drained
                // after each call so that each state is delivered while it is still current.
                // Ending the seek leaves the player Paused, not Playing.
                player.beginSeekingForward();
                env.runUntilIdle();
                player.beginSeekingBackward();
                env.runUntilIdle();
                player.endSeeking();
                env.runUntilIdle();
            },
            { "playbackState 4", "playbackState 5", "playbackState 2" }, MoviePlaybackState::Paused },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        TestEnvironment env;
        auto player = servedPlayer(env);
        // Must run before the recorder is built, or the events of getting ready would be counted
        // with those under test.
        test.before(env, *player);
        NotificationRecorder recorder(player);
        test.act(env, *player);
        EXPECT_EQ(recorder.events, test.expected);
        EXPECT_EQ(player->playbackState(), test.finalState);
    }
}

TEST(MoviePlayerController, AnUnplayableAddressOrPlaylistFinishesWithAnError)
{
    // An empty second entry means that no answer is canned, because the address itself is refused:
    // those rows expect no request at all. The first row shows that status 200 is not enough when
    // the body is no playlist.
    const std::pair<const char*, std::optional<FakeTransport::Answer>> cases[] = {
        { "http://127.0.0.1/clips/outlook.m3u8", answer(200, "<html>not a playlist</html>") },
        { "http://127.0.0.1/clips/outlook.m3u8", answer(404, "") },
        { "http://127.0.0.1/clips/outlook.m3u8", FakeTransport::Answer::failure(-1004) },
        { "file:///etc/passwd", std::nullopt },
        { "ftp://127.0.0.1/clips/outlook.m3u8", std::nullopt },
    };
    for (auto& [address, cannedAnswer] : cases) {
        SCOPED_TRACE(address);
        TestEnvironment env;
        if (cannedAnswer)
            env.transport()->setAnswerForPath("/clips/outlook.m3u8", *cannedAnswer);
        auto player = MoviePlayerController::createWithContentURL(URL::create(address));
        NotificationRecorder recorder(player);
        player->play();
        env.runUntilIdle();
        // The finish stands alone: the player never left Stopped, so there is no playback state
        // change to report, nor a "prepared".
        EXPECT_EQ(recorder.events, (Events { "finished 1" }));
        ASSERT_TRUE(recorder.lastError);
        EXPECT_FALSE(recorder.lastError->localizedDescription().empty());
        EXPECT_EQ(player->playbackState(), MoviePlaybackState::Stopped);
        EXPECT_FALSE(player->isPreparedToPlay());
        // Exactly one request where the address is usable, so a failed answer is not asked for
        // again.
        EXPECT_EQ(env.transport()->requestCount(), cannedAnswer ? 1u : 0u);
    }
}

TEST(MoviePlayerController, StreamTimeFollowsTheVirtualClockWithinTheMedia)
{
    TestEnvironment env;
    auto player = servedPlayer(env);
    // The length is 0 until the playlist has been read.
    EXPECT_DOUBLE_EQ(player->duration(), 0);
    player->play();
    env.runUntilIdle();
    EXPECT_DOUBLE_EQ(player->duration(), 30.5);
    env.fastForwardBy(12.5);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 12.5);
    // 12.5 is past the boundary at 10, so the title is that of the second segment.
    EXPECT_EQ(player->currentSegmentTitle(), "Storm watch");

    player->pause();
    env.fastForwardBy(5);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 12.5);

    // A set time is clamped to the media, here from -3 to 0 and below from 400 to 30.5.
    player->setCurrentPlaybackTime(-3);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 0);
    EXPECT_EQ(player->currentSegmentTitle(), "Morning outlook");
    player->setCurrentPlaybackTime(400);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 30.5);

    // A jump near the end while playing brings the end sooner; play after the end starts again.
    NotificationRecorder recorder(player);
    player->setCurrentPlaybackTime(28);
    player->play();
    env.fastForwardBy(2);
    // At 28 + 2 = 30 the end at 30.5 is not yet reached. Either list is accepted, as the point is
    // only that no finish has come; the full list is checked one second later, at 31.
    EXPECT_TRUE(recorder.events.empty() || recorder.events == Events { "playbackState 1" });
    env.fastForwardBy(1);
    EXPECT_EQ(recorder.events, (Events { "playbackState 1", "playbackState 2", "finished 0" }));
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 30.5);
    // The rewind to 0 happens within the call, before the loop runs again.
    player->play();
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 0);

    // A new address forgets the media and the time.
    player->setContentURL(URL::create("http://127.0.0.1/clips/other.m3u8"));
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Stopped);
    EXPECT_DOUBLE_EQ(player->duration(), 0);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 0);
}

// A held stream time stands while the player keeps playing, posts nothing and never reaches the end;
// released, it runs on from the held point; a stop lets go of it.
TEST(MoviePlayerController, AHeldStreamTimeStandsWhilePlayingUntilReleased)
{
    TestEnvironment env;
    auto player = servedPlayer(env);
    player->play();
    env.runUntilIdle();
    env.fastForwardBy(4);
    NotificationRecorder recorder(player);
    // The hold may also move the time: the stream was at 4 and now stands at 2.5. The 60 seconds
    // that follow would carry a running stream far past 30.5.
    player->holdPlaybackTimeAt(2.5);
    env.fastForwardBy(60);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 2.5);
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Playing);
    EXPECT_TRUE(recorder.events.empty());
    // A play while held does not set it running.
    player->play();
    env.fastForwardBy(1);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 2.5);

    player->releasePlaybackTime();
    // Counted from the held point: 2.5 + 1.5 = 4. The 61 seconds spent held leave no trace.
    env.fastForwardBy(1.5);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 4);
    EXPECT_FALSE(player->isPlaybackTimeHeld());
    // 4 + 30 passes 30.5, so the end comes as usual. The list below holds only that end, which
    // shows that the hold, the play while held and the release posted nothing recorded.
    env.fastForwardBy(30);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 30.5);
    EXPECT_EQ(recorder.events, (Events { "playbackState 2", "finished 0" }));

    // Held while paused, it stays paused when released; a stop lets go of the hold.
    player->holdPlaybackTimeAt(12);
    player->releasePlaybackTime();
    env.fastForwardBy(2);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 12);
    // A held time is clamped like a set one: 400 becomes 30.5.
    player->holdPlaybackTimeAt(400);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 30.5);
    player->stop();
    EXPECT_FALSE(player->isPlaybackTimeHeld());
    // Starts from 0 and not from the held 30.5, as the stop dropped both the hold and the
    // position.
    player->play();
    env.fastForwardBy(3);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 3);
}

TEST(MoviePlayerController, RecordsTheCommandsItReceives)
{
    TestEnvironment env;
    auto player = servedPlayer(env);
    player->prepareToPlay();
    player->play();
    env.runUntilIdle();
    player->setCurrentPlaybackTime(7.25);
    player->pause();
    player->stop();
    // Creating the player with an address already counts as the first command, "contentURL". The
    // list holds calls in the order made, whether or not the media had arrived.
    EXPECT_EQ(player->commandsForTesting(),
        (Events { std::string("contentURL ") + kAddress, "prepareToPlay", "play", "currentPlaybackTime 7.25", "pause",
            "stop" }));
    // One fetch serves prepare and play.
    EXPECT_EQ(env.transport()->requestCount(), 1u);
}

TEST(MoviePlayerController, ADelayedPlaylistKeepsThePlayerWaiting)
{
    TestEnvironment env;
    env.transport()->setAnswerForPath("/clips/outlook.m3u8", answer(200, kPlaylist, 3));
    auto player = MoviePlayerController::createWithContentURL(URL::create(kAddress));
    player->play();
    // The answer takes 3 seconds: after 2 the player is still unprepared, after 3.5 it is ready
    // and playing, since the play asked for earlier is remembered.
    env.fastForwardBy(2);
    EXPECT_FALSE(player->isPreparedToPlay());
    EXPECT_EQ(player->loadState(), MovieLoadStateUnknown);
    env.fastForwardBy(1.5);
    EXPECT_TRUE(player->isPreparedToPlay());
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Playing);
    // A player that is gone before the answer is simply forgotten.
    auto late = MoviePlayerController::createWithContentURL(URL::create(kAddress));
    late->play();
    late.reset();
    // Runs past the 3 second delay, so the answer falls due after its player is gone. There is
    // nothing left to compare; the test passes if this ends normally.
    env.fastForwardBy(4);
}

namespace {

class Presenter : public ViewController {
    PLATFORM_OBJECT(Presenter, ViewController)
};

class AppearanceLoggingMovieScreen : public MoviePlayerViewController {
    PLATFORM_OBJECT(AppearanceLoggingMovieScreen, MoviePlayerViewController)
public:
    static std::shared_ptr<AppearanceLoggingMovieScreen> create(std::optional<URL> url)
    {
        // Built in two steps, as initWithContentURL takes a weak reference to the screen and so
        // needs it to be owned by a shared pointer already.
        auto screen = std::make_shared<AppearanceLoggingMovieScreen>();
        screen->initWithContentURL(std::move(url));
        return screen;
    }
    void viewWillAppear(bool animated) override
    {
        // The base class goes first, so an override that breaks this chain would still be logged
        // but not do its work.
        MoviePlayerViewController::viewWillAppear(animated);
        calls.push_back("willAppear");
    }
    std::vector<std::string> calls;
};

} // namespace

TEST(MoviePlayerViewController, PlaysWhenShownAndDismissesItselfAtTheEnd)
{
    // Runs the same showing twice, the second time without the screen's own observer, to prove
    // that this observer is what dismisses it.
    for (bool removesObservation : { false, true }) {
        SCOPED_TRACE(removesObservation ? "observation removed" : "dismisses itself");
        TestEnvironment env;
        env.transport()->setAnswerForPath("/clips/outlook.m3u8", answer(200, kPlaylist));
        auto window = Window::createWithScreenBounds();
        window->makeKeyAndVisible();
        auto presenter = std::make_shared<Presenter>();
        window->setRootViewController(presenter);

        auto screen = AppearanceLoggingMovieScreen::create(URL::create(kAddress));
        // Observer, name and sender must be the same three that initWithContentURL registered
        // with.
        if (removesObservation)
            NotificationCenter::defaultCenter()->removeObserver(
                screen.get(), MPMoviePlayerPlaybackDidFinishNotification, screen->moviePlayer().get());
        ViewControllerMoviePlayer::presentMoviePlayerViewControllerAnimated(presenter, screen);
        env.fastForwardBy(1);
        EXPECT_EQ(screen->calls, (std::vector<std::string> { "willAppear" }));
        EXPECT_EQ(screen->moviePlayer()->playbackState(), MoviePlaybackState::Playing);
        EXPECT_EQ(screen->moviePlayer()->view()->frame(), screen->view()->bounds());

        // 1 + 31 seconds exceed the 30.5 of the media, so the finish has been posted in both runs.
        env.fastForwardBy(31);
        // One check for both runs: the screen is gone exactly when its observation was left in
        // place.
        EXPECT_EQ(presenter->presentedViewController() == nullptr, !removesObservation);
    }
}

TEST(MoviePlayerViewController, AnEmptyAddressPlaysNothing)
{
    TestEnvironment env;
    auto window = Window::createWithScreenBounds();
    window->makeKeyAndVisible();
    auto presenter = std::make_shared<Presenter>();
    window->setRootViewController(presenter);
    auto screen = MoviePlayerViewController::createWithContentURL(std::nullopt);
    ViewControllerMoviePlayer::presentMoviePlayerViewControllerAnimated(presenter, screen);
    env.fastForwardBy(1);
    // Without an address viewDidAppear does not call play, so no request is made and no finish
    // arrives. That is why the screen has to be dismissed by hand below.
    EXPECT_EQ(screen->moviePlayer()->playbackState(), MoviePlaybackState::Stopped);
    EXPECT_EQ(env.transport()->requestCount(), 0u);
    ViewControllerMoviePlayer::dismissMoviePlayerViewControllerAnimated(presenter);
    env.fastForwardBy(1);
    EXPECT_FALSE(presenter->presentedViewController());
}

TEST(AudioSession, ActivationCategoriesAndInput)
{
    TestEnvironment env;
    auto session = AudioSession::sharedInstance();
    EXPECT_FALSE(session->inputIsAvailable());
    session->setInputAvailableForTesting(true);
    // Asked through sharedInstance again, to show that the setting lives in one shared session.
    EXPECT_TRUE(AudioSession::sharedInstance()->inputIsAvailable());

    Error error;
    EXPECT_TRUE(session->setActiveError(true, &error));
    EXPECT_TRUE(session->isActive());
    EXPECT_TRUE(session->setCategoryError(AVAudioSessionCategoryAmbient, &error));
    EXPECT_EQ(session->category(), AVAudioSessionCategoryAmbient);
    // An unknown category is refused and fills in the error, yet the attempt still appears in the
    // call list below.
    EXPECT_FALSE(session->setCategoryError("AVAudioSessionCategoryLoud", &error));
    EXPECT_EQ(error.domain, AudioSessionErrorDomain);

    session->setCategoryFailureForTesting(Error::make(AudioSessionErrorDomain, 560557684, "The session is busy."));
    EXPECT_FALSE(session->setCategoryError(AVAudioSessionCategoryPlayback, &error));
    EXPECT_EQ(error.code, 560557684);
    // The failure set above is not used up by one attempt: this second one fails too, here without
    // an error argument. The category stays at the last one accepted.
    EXPECT_FALSE(session->setCategoryError(AVAudioSessionCategoryPlayback));
    EXPECT_EQ(session->category(), AVAudioSessionCategoryAmbient);
    EXPECT_EQ(session->callsForTesting(),
        (std::vector<std::string> { "setActive 1", "setCategory AVAudioSessionCategoryAmbient",
            "setCategory AVAudioSessionCategoryLoud", "setCategory AVAudioSessionCategoryPlayback",
            "setCategory AVAudioSessionCategoryPlayback" }));
}

TEST(MoviePlayerController, ItsViewOnTheWindowWaitsForTheMediaUntilTheAnswerIsHeard)
{
    for (int status : { 200, 404 }) {
        SCOPED_TRACE(status);
        TestEnvironment env;
        // With 404 the body is still a good playlist, so the status alone makes the load fail. The
        // view must stop waiting in either case.
        env.transport()->setAnswerForPath("/clips/outlook.m3u8", answer(status, kPlaylist, 2));
        auto window = Window::createWithScreenBounds();
        auto player = MoviePlayerController::createWithContentURL(URL::create(kAddress));
        window->addSubview(player->view());
        // What whoever shows the loading state hears still finds the view waiting: it hides its
        // spinner before the window counts as settled.
        std::vector<size_t> pendingWhenHeard;
        auto token = NotificationCenter::defaultCenter()->addObserverForName("", player.get(),
            [&](const Notification&) { pendingWhenHeard.push_back(PendingContent::itemsShownOn(*window).size()); });
        player->play();
        env.fastForwardBy(1);
        EXPECT_EQ(PendingContent::itemsShownOn(*window),
            std::vector<std::string> { "the media from " + std::string(kAddress) });
        env.fastForwardBy(1.5);
        EXPECT_TRUE(PendingContent::itemsShownOn(*window).empty());
        ASSERT_FALSE(pendingWhenHeard.empty());
        // Only the first notification is checked: the wait is still listed while it is delivered,
        // and is gone by the time the loop has moved on.
        EXPECT_EQ(pendingWhenHeard.front(), 1u);
        // A new address gives up the media being read.
        player->setContentURL(URL::create("http://127.0.0.1/clips/other.m3u8"));
        player->play();
        // One item and not two: the wait for the new address begins within play itself, without
        // the loop running.
        EXPECT_EQ(PendingContent::itemsShownOn(*window).size(), 1u);
        player->setContentURL(std::nullopt);
        EXPECT_TRUE(PendingContent::itemsShownOn(*window).empty());
    }
}
