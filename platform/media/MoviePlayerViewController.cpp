/*
 * Shows a movie player full screen: it starts playing once the screen has appeared and dismisses
 * the screen when playback finishes. The screen owns its player and observes that player's finish
 * notification, which leads through the presenter back to the dismissal. Create it through
 * createWithContentURL, or call initWithContentURL after construction, since the observer is
 * registered there.
 */
#include "platform/media/MoviePlayerViewController.h"

#include "platform/intl/Screen.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/ui/View.h"

namespace platform {

std::shared_ptr<MoviePlayerViewController> MoviePlayerViewController::createWithContentURL(std::optional<URL> url)
{
    auto screen = std::make_shared<MoviePlayerViewController>();
    screen->initWithContentURL(std::move(url));
    return screen;
}

MoviePlayerViewController::MoviePlayerViewController()
    : m_moviePlayer(MoviePlayerController::create())
{
    m_moviePlayer->setControlStyle(MovieControlStyle::Fullscreen);
    setWantsFullScreenLayout(true);
}

MoviePlayerViewController::~MoviePlayerViewController()
{
    // The center knows the observer by this address, so the entry must go before another object
    // can take it.
    NotificationCenter::defaultCenter()->removeObserver(this);
}

void MoviePlayerViewController::initWithContentURL(std::optional<URL> url)
{
    // An empty address is treated like none, leaving the player without media.
    if (url && !url->absoluteString().empty())
        m_moviePlayer->setContentURL(std::move(url));
    // The weak reference keeps the center from holding the screen alive, and naming the sender
    // keeps other players' finishes from closing it.
    NotificationCenter::defaultCenter()->addObserver(this, MPMoviePlayerPlaybackDidFinishNotification,
        [weak = weakAs<MoviePlayerViewController>()](const Notification&) {
            if (auto self = weak.lock())
                self->moviePlayerFinished();
        },
        m_moviePlayer.get());
}

void MoviePlayerViewController::loadView()
{
    auto view = std::make_shared<View>();
    auto screenSize = Screen::bounds();
    view->setFrame(Rect { 0, 0, screenSize.width, screenSize.height });
    view->setBackgroundColor(Color::blackColor());
    auto movieView = m_moviePlayer->view();
    // Needs the frame set above, as the bounds come from it.
    movieView->setFrame(view->bounds());
    movieView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view->addSubview(movieView);
    setView(view);
}

void MoviePlayerViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The screen may appear again while its movie runs, hence the check for Playing.
    auto& url = m_moviePlayer->contentURL();
    if (m_moviePlayer->shouldAutoplay() && url && !url->absoluteString().empty()
        && m_moviePlayer->playbackState() != MoviePlaybackState::Playing)
        m_moviePlayer->play();
}

void MoviePlayerViewController::moviePlayerFinished()
{
    // A screen that nobody presented has nothing to dismiss.
    if (auto presenter = presentingViewController())
        ViewControllerMoviePlayer::dismissMoviePlayerViewControllerAnimated(presenter);
}

namespace ViewControllerMoviePlayer {

void presentMoviePlayerViewControllerAnimated(
    const std::shared_ptr<ViewController>& presenter, const std::shared_ptr<MoviePlayerViewController>& screen)
{
    presenter->presentViewControllerAnimatedCompletion(screen, true);
}

void dismissMoviePlayerViewControllerAnimated(const std::shared_ptr<ViewController>& presenter)
{
    if (presenter->presentedViewController())
        presenter->dismissViewControllerAnimatedCompletion(true);
}

} // namespace ViewControllerMoviePlayer

} // namespace platform
