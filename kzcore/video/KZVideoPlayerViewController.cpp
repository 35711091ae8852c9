/*
 * Shows a video full screen by laying a KZVideoPlayer over a movie player screen that is given no
 * content of its own. The factory builds the player, which viewWillAppear then sizes, adds to the
 * view and starts. Because the controller is the player's delegate, the done, finished and error
 * callbacks come back here and end in one shared dismissal. Everything after construction
 * dereferences the player, so instances have to come from the factory.
 */
#include "kzcore/video/KZVideoPlayerViewController.h"

#include "kzcore/video/KZVideoPlayer.h"
#include "platform/base/Log.h"
#include "platform/intl/Screen.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

bool isLandscape(platform::InterfaceOrientation orientation)
{
    return orientation == platform::InterfaceOrientation::LandscapeLeft
        || orientation == platform::InterfaceOrientation::LandscapeRight;
}

platform::Rect keyWindowFrame()
{
    // Without a key window the screen bounds stand in, placed at the origin.
    if (auto window = platform::Application::sharedApplication()->keyWindow())
        return window->frame();
    auto screen = platform::Screen::bounds();
    return { 0, 0, screen.width, screen.height };
}

} // namespace

KZVideoPlayerViewController::KZVideoPlayerViewController() = default;

KZVideoPlayerViewController::~KZVideoPlayerViewController() = default;

std::shared_ptr<KZVideoPlayerViewController> KZVideoPlayerViewController::createWithContentURL(
    std::optional<platform::URL> url)
{
    auto screen = std::make_shared<KZVideoPlayerViewController>();
    // The base class gets no URL; the real one goes only to the KZVideoPlayer.
    screen->initWithContentURL(std::nullopt);
    // Must follow make_shared, since makePlayer hands out a weak reference to this object.
    screen->makePlayer(std::move(url));
    return screen;
}

void KZVideoPlayerViewController::makePlayer(std::optional<platform::URL> url)
{
    auto window = keyWindowFrame();
    double nudge = statusBarNudge();
    m_kzVideoPlayer
        = KZVideoPlayer::createWithFrame({ window.origin.x, nudge, window.size.width, window.size.height - nudge });
    m_kzVideoPlayer->setVideoUrl(std::move(url));
    m_kzVideoPlayer->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    m_kzVideoPlayer->setStatusBarOffset(0);
    m_kzVideoPlayer->setVideoControlsOpacity(1.0);
    m_kzVideoPlayer->setIsResizeEnabled(false);
    m_kzVideoPlayer->setShowTitleBar(true);
    m_kzVideoPlayer->setDelegate(weakAs<KZVideoPlayerViewController>());
}

// Returns the status bar's thickness, which is its width in landscape because the frame is not
// rotated with the interface. Unknown orientations give 0, so the player then starts at the top
// edge.
double KZVideoPlayerViewController::statusBarNudge()
{
    auto application = platform::Application::sharedApplication();
    auto bar = application->statusBarFrame();
    switch (application->statusBarOrientation()) {
    case platform::InterfaceOrientation::Portrait:
    case platform::InterfaceOrientation::PortraitUpsideDown:
        return bar.size.height;
    case platform::InterfaceOrientation::LandscapeLeft:
    case platform::InterfaceOrientation::LandscapeRight:
        return bar.size.width;
    default:
        return 0;
    }
}

void KZVideoPlayerViewController::viewWillAppear(bool animated)
{
    platform::MoviePlayerViewController::viewWillAppear(animated);
    if (isLandscape(platform::Application::sharedApplication()->statusBarOrientation())) {
        auto window = keyWindowFrame();
        double nudge = statusBarNudge();
        // Width and height are swapped because the window frame stays in portrait terms. With a
        // 320 by 480 window and a nudge of 20, the player gets 480 by 300 at y 20.
        m_kzVideoPlayer->setFrame({ 0, nudge, window.size.height, window.size.width - nudge });
    }
    view()->addSubview(m_kzVideoPlayer);
    m_kzVideoPlayer->play();
    m_backgroundObservations.push_back(platform::NotificationCenter::defaultCenter()->addObserverForName(
        platform::UIApplicationDidEnterBackgroundNotification, nullptr,
        [weak = weakAs<KZVideoPlayerViewController>()](const platform::Notification&) {
            if (auto self = weak.lock())
                self->appEnteringBackground();
        }));
}

void KZVideoPlayerViewController::setVideoTitle(std::string title)
{
    // Copied first, because the next line moves the string away.
    m_videoTitle = title;
    m_kzVideoPlayer->setTitle(std::move(title));
}

void KZVideoPlayerViewController::doneClicked()
{
    // Playback is still running when the user taps done, unlike in videoFinished, so it is stopped
    // before leaving.
    m_kzVideoPlayer->stop();
    dismiss();
}

void KZVideoPlayerViewController::videoFinished() { dismiss(); }

void KZVideoPlayerViewController::videoEncounteredError(const platform::Error& error)
{
    platform::logFormat("Error with movie: %@", error);
    dismiss();
}

void KZVideoPlayerViewController::dismiss()
{
    // Dismissal goes through the presenter; with none, this does nothing.
    if (auto presenter = presentingViewController())
        platform::ViewControllerMoviePlayer::dismissMoviePlayerViewControllerAnimated(presenter);
}
