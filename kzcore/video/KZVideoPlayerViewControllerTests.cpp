/*
 * Presents the player screen over a plain controller in a fake environment and checks what happens
 * to it from appearance to dismissal. Network answers are canned by path, so the screen's VMAP
 * request leads to a stream without a server, and the fake clock is moved by hand to let
 * presentation and playback run. The tests cover framing under the status bar in both
 * orientations, and the endings that take the screen down: the clip's end, Done, and a VMAP that
 * can't be read.
 */
#include "kzcore/video/KZVideoPlayerViewController.h"

#include "kzcore/video/KZVideoPlayer.h"
#include "kzcore/video/KZVideoTestBundle.h"
#include "kzcore/video/vmap/KZVMAPTestSupport.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

using platform::FakeTransport;
using namespace KZVideoSampleClip;
using platform::InterfaceOrientation;

FakeTransport::Answer answer(std::string body, int status = 200)
{
    FakeTransport::Answer result;
    result.statusCode = status;
    result.body = std::move(body);
    return result;
}

class Presenter : public platform::ViewController { };

// The screen presented over a plain screen of the key window, the sample VMAP answering.
struct ScreenFixture {
    // Members are built in this order: the environment has to exist before the bundle that takes
    // it and before the window, and it is destroyed last.
    platform::TestEnvironment env;
    KZVideoTestBundle bundle { env };
    std::shared_ptr<platform::Window> window = platform::Window::createWithScreenBounds();
    std::shared_ptr<Presenter> presenter = std::make_shared<Presenter>();
    std::shared_ptr<KZVideoPlayerViewController> screen;

    explicit ScreenFixture(InterfaceOrientation orientation = InterfaceOrientation::Portrait,
        std::string vmap = vmapSample("served-preroll.xml"))
    {
        window->makeKeyAndVisible();
        window->setRootViewController(presenter);
        // The answers are in place before the screen is presented, because appearing is what sends
        // the VMAP request.
        env.transport()->setAnswerForPath(kVMAPPath, answer(std::move(vmap)));
        env.transport()->setAnswerForPath(kStreamPath, answer(kStream));
        env.transport()->setAnswerForPath("/vmap/track", answer(""));
        screen = KZVideoPlayerViewController::createWithContentURL(platform::URL::create(kClip));
        // The orientation changes after the screen is created but before it appears, so a
        // landscape run shows that the player is framed again at appearance.
        platform::Application::sharedApplication()->setStatusBarOrientation(orientation);
        platform::ViewControllerMoviePlayer::presentMoviePlayerViewControllerAnimated(presenter, screen);
        env.fastForwardBy(1);
    }

    // Only requests for the VMAP path count; stream and tracking requests add zero to the sum.
    size_t vmapRequests() const
    {
        size_t count = 0;
        for (auto& request : env.transport()->requests())
            count += request.request.url().path() == kVMAPPath;
        return count;
    }
    bool isPresented() const { return presenter->presentedViewController() == screen; }
};

TEST(KZVideoPlayerViewController, PlaysTheClipInItsOwnPlayerBelowTheStatusBar)
{
    ScreenFixture f;
    auto& player = *f.screen->kzVideoPlayer();
    EXPECT_EQ(KZVideoPlayerViewController::statusBarNudge(), 20);
    // On a 320 by 568 window the 20-point nudge moves the top down and comes off the height: 568 -
    // 20 = 548.
    EXPECT_EQ(player.frame(), (platform::Rect { 0, 20, 320, 548 }));
    EXPECT_EQ(player.superview(), f.screen->view());
    EXPECT_TRUE(player.showTitleBar());
    EXPECT_FALSE(player.isResizeEnabled());
    EXPECT_EQ(player.videoControlsOpacity(), 1.0f);
    EXPECT_EQ(player.statusBarOffset(), 0);
    EXPECT_EQ(f.vmapRequests(), 1u);
    ASSERT_TRUE(player.moviePlayer());
    EXPECT_EQ(player.moviePlayer()->playbackState(), platform::MoviePlaybackState::Playing);
    // The base screen's own player has no address and plays nothing.
    EXPECT_FALSE(f.screen->moviePlayer()->contentURL());
    f.screen->setVideoTitle("Storm chasers");
    EXPECT_EQ(player.title(), "Storm chasers");

    // The clip's end dismisses the screen.
    f.env.fastForwardBy(80);
    EXPECT_FALSE(f.isPresented());
}

TEST(KZVideoPlayerViewController, ALandscapeStatusBarReframesThePlayerAtAppearance)
{
    ScreenFixture f(InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(KZVideoPlayerViewController::statusBarNudge(), 20);
    // With the sides swapped, the height left is 320 - 20 = 300 and the width is the full 568.
    EXPECT_EQ(f.screen->kzVideoPlayer()->frame(), (platform::Rect { 0, 20, 568, 300 }));
}

TEST(KZVideoPlayerViewController, DoneStopsAndDismissesAndAnErrorDismissesAfterLoggingIt)
{
    {
        ScreenFixture f;
        f.screen->kzVideoPlayer()->doneButtonTapped();
        f.env.fastForwardBy(1);
        EXPECT_FALSE(f.isPresented());
        // The fixture still owns the screen after dismissal, so its player can be asked whether
        // Done really stopped playback.
        EXPECT_NE(f.screen->kzVideoPlayer()->moviePlayer()->playbackState(), platform::MoviePlaybackState::Playing);
    }
    {
        // The broken document makes the player report an error, which the screen logs before it
        // dismisses itself.
        ScreenFixture f(InterfaceOrientation::Portrait, "<not a vmap document");
        f.env.fastForwardBy(1);
        EXPECT_TRUE(f.env.log().contains("Error with movie: "));
        EXPECT_FALSE(f.isPresented());
    }
}

} // namespace
