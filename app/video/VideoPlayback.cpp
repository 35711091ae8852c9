/*
 * Presents a movie and steers it through notifications: setPlayer registers for the movie's
 * length, its end and the move to the background, and the callbacks do the rest. When the length
 * arrives, a pre-roll gets its toolbar and a countdown timer. When a movie ends,
 * movieFinishedCallback either loads the waiting clip into the same movie screen or closes on
 * error or exit and tells the delegate. Closing goes through closePlayer, which ends in
 * setPlayer(nullptr) and so drops the observers. Handlers given to the center, the timer and the
 * toolbar hold weak references and do nothing once the object is gone.
 */
#include "app/video/VideoPlayback.h"

#include "platform/base/Log.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/media/MoviePlayerViewController.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

using namespace platform;

std::shared_ptr<VideoPlayback> VideoPlayback::create()
{
    return std::make_shared<VideoPlayback>();
}

VideoPlayback::~VideoPlayback()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
    if (m_timeRemainingUpdateTimer)
        m_timeRemainingUpdateTimer->invalidate();
}

// For a pre-roll, the flag, both addresses and the label are set beforehand. The address passed
// here is the one that plays; the stored pre-roll address only marks that a clip is to follow.
void VideoPlayback::playMovieAtURLWithDescWithController(
    const std::optional<URL>& url, const std::string& description, const std::shared_ptr<ViewController>& controller)
{
    // The previous movie is dismissed through its own launching controller, so this must come
    // before that controller is replaced.
    closePlayer();
    m_launchingViewController = controller;
    m_videoDescription = description;

    auto movie = MoviePlayerViewController::createWithContentURL(url);
    // The movie screen would dismiss itself at the end; this object decides that instead.
    NotificationCenter::defaultCenter()->removeObserver(
        movie.get(), MPMoviePlayerPlaybackDidFinishNotification, movie->moviePlayer().get());
    setPlayer(movie);
    observeDurationAndBackground();
    movie->view()->setBackgroundColor(Color::blackColor());
    // Without a controller the movie is set up and observed but not presented.
    if (controller)
        controller->presentViewControllerAnimatedCompletion(movie, false);
}

void VideoPlayback::autoPlayMovieAtURLWithDesc(const std::optional<URL>& url, const std::string& description)
{
    if (!m_player)
        return;
    m_videoDescription = description;
    // The movie controller stays the same and only its address changes, so observers registered
    // for it remain valid.
    auto& movie = m_player->moviePlayer();
    movie->stop();
    movie->setContentURL(url);
    movie->prepareToPlay();
    movie->play();
}

// Observers are tied to one movie controller, so a change of player means registering again for
// the new one.
void VideoPlayback::setPlayer(std::shared_ptr<MoviePlayerViewController> player)
{
    if (m_player)
        stopObservingFinished();
    m_player = std::move(player);
    if (!m_player) {
        // A closed object hears nothing, so the end of another movie never reaches the delegate.
        stopObservingAll();
        return;
    }
    m_player->moviePlayer()->setAllowsAirPlay(true);
    observeFinished();
    observeDurationAndBackground();
}

// Runs again when a clip follows its pre-roll: the pre-roll flag is off by then, so only the
// stored length changes, for example from 10 to 30, and no second countdown starts.
void VideoPlayback::movieDurationAvailable(const Notification&)
{
    stopObservingFinished();
    if (!m_player)
        return;
    m_videoDuration = m_player->moviePlayer()->duration();
    if (m_prerollVideo) {
        // A repeated length notice must not leave two timers ticking.
        if (m_timeRemainingUpdateTimer)
            m_timeRemainingUpdateTimer->invalidate();
        // A strong reference in the handler would let the timer keep this object alive, and the
        // destructor that stops the timer would not run.
        m_timeRemainingUpdateTimer
            = Timer::scheduledTimer(kCountdownInterval, true, [weak = weakAs<VideoPlayback>()](Timer&) {
                  if (auto self = weak.lock())
                      self->updateTimeRemaining();
              });
        showPrerollToolbar();
    }
    if (auto busy = m_player->view()->viewWithTag(kBusyIndicatorTag)) {
        if (auto indicator = std::dynamic_pointer_cast<ActivityIndicatorView>(busy))
            indicator->stopAnimating();
        busy->removeFromSuperview();
    }
    // After a pre-roll this is where the end observer returns, as movieFinishedCallback removed it
    // and left through its pre-roll branch.
    observeFinished();
}

void VideoPlayback::showPrerollToolbar()
{
    // Used when there is no key window to take the width from; the flexible mask then follows
    // later changes of size.
    double width = 320;
    if (auto window = Application::sharedApplication()->keyWindow())
        width = window->frame().width();
    auto toolbar = std::make_shared<Toolbar>(Rect { 0, 20, width, 44 });
    toolbar->setBarStyle(BarStyle::BlackTranslucent);
    toolbar->setTag(kPrerollToolbarTag);
    toolbar->setAutoresizingMask(AutoresizingFlexibleWidth);
    auto done = BarButtonItem::createWithBarButtonSystemItem(BarButtonSystemItem::Done);
    done->setTargetHandler(weakAs<VideoPlayback>(), [weak = weakAs<VideoPlayback>()](auto&) {
        if (auto self = weak.lock())
            self->prerollDoneButtonTapped();
    });
    // The flexible space takes up the rest of the bar and keeps Done at its leading edge.
    toolbar->setItems({ done, BarButtonItem::createWithBarButtonSystemItem(BarButtonSystemItem::FlexibleSpace) });
    m_player->view()->addSubview(toolbar);
}

void VideoPlayback::updateTimeRemaining()
{
    if (!m_player)
        return;
    // True on the first tick at most, so the fade runs once. The animation holds its own reference
    // to the label, which may be dropped from this object meanwhile.
    if (m_prerollCountdownLabel && m_prerollCountdownLabel->isHidden()) {
        m_prerollCountdownLabel->setHidden(false);
        View::animateWithDurationDelayOptionsAnimationsCompletion(kCountdownFadeDuration, 0,
            ViewAnimationOptionCurveEaseIn, [label = m_prerollCountdownLabel] { label->setAlpha(1.0); }, nullptr);
    }
    double current = m_player->moviePlayer()->currentPlaybackTime();
    double remaining = m_videoDuration - current;
    // The number is rounded and padded to two places: 10 seconds less 1 played gives " 9 seconds
    // remaining".
    if (m_prerollCountdownLabel)
        m_prerollCountdownLabel->setText(format("%2.0f seconds remaining", remaining));
    logFormat("Update time remaining: videoDuration [%f], currentPlaybackTime [%f], timeRemaining [%f]",
        m_videoDuration, current, remaining);
}

void VideoPlayback::movieFinishedCallback(const Notification& notification)
{
    stopObservingAll();
    observeDurationAndBackground();
    stopCountdown();
    if (!m_player)
        return;

    if (m_prerollVideoURL) {
        // The pre-roll has ended: the clip itself follows in the same movie screen.
        if (auto toolbar = m_player->view()->viewWithTag(kPrerollToolbarTag))
            toolbar->removeFromSuperview();
        // Both marks must be gone before the clip reports its length and its end; otherwise the
        // countdown would start again and the clip's end would be taken for a pre-roll's.
        m_prerollVideoURL.reset();
        m_prerollVideo = false;
        if (m_prerollCountdownLabel)
            m_prerollCountdownLabel->removeFromSuperview();
        m_prerollCountdownLabel = nullptr;
        auto& movie = m_player->moviePlayer();
        movie->setControlStyle(MovieControlStyle::Fullscreen);
        movie->setContentURL(m_currentVideoURL);
        movie->prepareToPlay();
        movie->play();
        m_currentVideoURL.reset();
        return;
    }

    auto reason = MoviePlayerController::finishReasonFromNotification(notification);
    if (reason == MovieFinishReason::PlaybackError || reason == MovieFinishReason::UserExited)
        closePlayer();
    // Still set after a normal end, when the movie stays open and may end again; closePlayer has
    // emptied it after an error or an exit.
    if (m_player)
        observeFinished();
    // The delegate is told last, so it finds the player already closed or observed again.
    if (auto delegate = m_videoDelegate.lock())
        delegate->onVideoCompleted(*this);
}

void VideoPlayback::prerollDoneButtonTapped()
{
    closePlayer();
}

// Can be called with nothing open. The end observer goes first, so an end reported during the
// dismissal does not come back here, and the delegate is not told from this path.
void VideoPlayback::closePlayer()
{
    stopObservingFinished();
    stopCountdown();
    if (!m_player)
        return;
    if (auto launching = m_launchingViewController.lock())
        ViewControllerMoviePlayer::dismissMoviePlayerViewControllerAnimated(launching);
    setPlayer(nullptr);
}

void VideoPlayback::observeFinished()
{
    if (!m_player)
        return;
    auto center = NotificationCenter::defaultCenter();
    // Removing first keeps a single registration however often this is called; a second one would
    // report the same end twice.
    center->removeObserver(this, MPMoviePlayerPlaybackDidFinishNotification);
    center->addObserver(this, MPMoviePlayerPlaybackDidFinishNotification,
        [weak = weakAs<VideoPlayback>()](const Notification& notification) {
            if (auto self = weak.lock())
                self->movieFinishedCallback(notification);
        },
        m_player->moviePlayer().get());
}

void VideoPlayback::stopObservingFinished()
{
    NotificationCenter::defaultCenter()->removeObserver(this, MPMoviePlayerPlaybackDidFinishNotification);
}

void VideoPlayback::observeDurationAndBackground()
{
    if (!m_player)
        return;
    auto center = NotificationCenter::defaultCenter();
    center->removeObserver(this, MPMovieDurationAvailableNotification);
    center->removeObserver(this, UIApplicationDidEnterBackgroundNotification);
    auto weak = weakAs<VideoPlayback>();
    center->addObserver(this, MPMovieDurationAvailableNotification,
        [weak](const Notification& notification) {
            if (auto self = weak.lock())
                self->movieDurationAvailable(notification);
        },
        m_player->moviePlayer().get());
    // No sender is named, unlike for the movie's own notifications, because this one comes from
    // the application.
    center->addObserver(this, UIApplicationDidEnterBackgroundNotification, [weak](const Notification&) {
        if (auto self = weak.lock())
            self->closePlayer();
    });
}

void VideoPlayback::stopObservingAll()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
}

void VideoPlayback::stopCountdown()
{
    if (m_timeRemainingUpdateTimer)
        m_timeRemainingUpdateTimer->invalidate();
    m_timeRemainingUpdateTimer = nullptr;
}
