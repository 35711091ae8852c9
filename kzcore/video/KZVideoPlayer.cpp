/*
 * Plays a clip by fetching its VMAP document first and then streaming the address found inside.
 * The movie player's notifications run the timer and the busy indicator, and each tick passes the
 * play position to the ad observer, whose callback updates the overlay. A start generation, moved
 * on by a new start, an abandoned one or a teardown, tells late answers from current ones.
 * Delegate calls may re-enter or end the player, so several methods hold a strong reference and
 * look at the state again afterwards.
 */
#include "kzcore/video/KZVideoPlayer.h"

#include "kzcore/video/KZClickthroughAdViewing.h"
#include "kzcore/video/KZVideoPlayerDelegate.h"
#include "kzcore/video/KZVideoPlayerEventArgs.h"
#include "kzcore/video/KZVideoPlayerLog.h"
#include "kzcore/video/KZVideoPlayerObserver.h"
#include "kzcore/video/KZVideoPlayerOverlayViewController.h"
#include "kzcore/video/KZVideoTimeLimit.h"
#include "kzcore/video/vmap/KZVMAPElement.h"
#include "kzcore/video/vmap/KZVMAPLinear.h"
#include "kzcore/video/vmap/KZVMAPParser.h"
#include "kzcore/video/vmap/KZVMAPUnicornOnce.h"
#include "platform/base/Exception.h"
#include "platform/foundation/Bundle.h"
#include "platform/intl/Device.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/DispatchTimerSource.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"

#include <cctype>
#include <cmath>

namespace {

// Every occurrence of `search`, compared without regard to ASCII case, replaced by `replacement`.
std::string replacingIgnoringCase(const std::string& text, const std::string& search, const std::string& replacement)
{
    // An empty needle would match at every position without moving `from` on, and the loop below
    // would not end.
    if (search.empty())
        return text;
    auto lower = [](std::string value) {
        for (auto& c : value)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return value;
    };
    // The folding works byte by byte and keeps the length, so offsets found in `folded` also hold
    // in `text`, from which the unchanged parts are copied.
    std::string folded = lower(text);
    std::string needle = lower(search);
    std::string result;
    size_t from = 0;
    // With "a/OD/auto/b" and "od/auto" the match is at 2: "a/" is copied, the replacement added,
    // `from` becomes 9 and the tail "/b" follows after the loop.
    for (size_t at = folded.find(needle); at != std::string::npos; at = folded.find(needle, from)) {
        result.append(text, from, at - from);
        result += replacement;
        from = at + needle.size();
    }
    result.append(text, from);
    return result;
}

// A key that is missing or holds no string gives an empty string, which callers must allow for.
std::string infoString(const char* key)
{
    return platform::Bundle::mainBundle()->objectForInfoDictionaryKey(key).stringValue().value_or("");
}

platform::Error vmapError(const KZVMAPParseError& parseError)
{
    platform::Error error;
    error.domain = parseError.domain;
    error.code = parseError.code;
    error.userInfo = parseError.userInfo;
    return error;
}

} // namespace

std::shared_ptr<KZVideoPlayer> KZVideoPlayer::create() { return createWithFrame({}); }

std::shared_ptr<KZVideoPlayer> KZVideoPlayer::createWithFrame(const platform::Rect& frame)
{
    // The shared pointer has to exist before the set-up runs, because the set-up takes weak
    // references to the player; a constructor could not do that.
    auto player = std::make_shared<KZVideoPlayer>();
    player->setFrame(frame);
    player->baseInitialization();
    return player;
}

void KZVideoPlayer::initWithCoder(const platform::LayoutCoder& coder)
{
    KZView::initWithCoder(coder);
    baseInitialization();
}

void KZVideoPlayer::baseInitialization()
{
    // Guards against a second set-up, which would register the actions again and unbalance the
    // begin and end of the orientation notifications.
    if (m_isInitialized)
        return;
    m_isInitialized = true;
    registerAction("playVideo", [this](const std::shared_ptr<platform::Object>&) { playVideo(); });
    registerAction("pauseVideo", [this](const std::shared_ptr<platform::Object>&) { pauseVideo(); });
    registerAction("stopVideo", [this](const std::shared_ptr<platform::Object>&) { stopVideo(); });
    registerAction("skipAd", [this](const std::shared_ptr<platform::Object>&) { skipAd(); });
    registerAction("sliderChanged", [this](const std::shared_ptr<platform::Object>&) { sliderChanged(); });
    registerAction("sliderTouchDown", [this](const std::shared_ptr<platform::Object>&) { sliderTouchDown(); });
    registerAction("sliderTouchUpInside", [this](const std::shared_ptr<platform::Object>&) { sliderTouchUpInside(); });
    registerAction("viewSponsor", [this](const std::shared_ptr<platform::Object>&) { viewSponsor(); });
    registerAction("toggleFullscreen", [this](const std::shared_ptr<platform::Object>&) { toggleFullscreen(); });
    registerAction("doneButtonTapped:", [this](const std::shared_ptr<platform::Object>&) { doneButtonTapped(); });
    registerAction("playerTapped:", [this](const std::shared_ptr<platform::Object>& sender) {
        if (auto recognizer = std::dynamic_pointer_cast<platform::GestureRecognizer>(sender))
            playerTapped(*recognizer);
    });

    platform::Device::beginGeneratingDeviceOrientationNotifications();
    auto center = platform::NotificationCenter::defaultCenter();
    // The shared notification centre can outlive the player, so its blocks hold a weak reference
    // and do nothing once the player is gone.
    auto weakSelf = weakAs<KZVideoPlayer>();
    m_orientationObservation = center->addObserverForName(
        platform::UIDeviceOrientationDidChangeNotification, nullptr, [weakSelf](const platform::Notification&) {
            if (auto self = weakSelf.lock())
                self->deviceOrientationDidChange();
        });
    m_backgroundObservation = center->addObserverForName(
        platform::UIApplicationDidEnterBackgroundNotification, nullptr, [weakSelf](const platform::Notification&) {
            if (auto self = weakSelf.lock())
                self->appEnteringBackground();
        });
}

KZVideoPlayer::~KZVideoPlayer()
{
    cancelTimer();
    // The end call is made only if the set-up made the matching begin call.
    if (m_isInitialized)
        platform::Device::endGeneratingDeviceOrientationNotifications();
}

// Rewrites the host prefix and then the path, so "/od/auto/a" becomes "/ads/vmap/adaptive/m3u8/a".
// An address that matches neither pattern comes out unchanged, and a result that cannot be read as
// a URL falls back to the clip's own address.
platform::URL KZVideoPlayer::vmapAddressForClipAddress(const platform::URL& clipAddress)
{
    std::string address = clipAddress.absoluteString();
    platform::log(platform::format("Converting video URL to VMAP URL: %@", address));
    std::string contentPrefix = infoString(kContentHostPrefixKey);
    std::string vmapPrefix = infoString(kVMAPHostPrefixKey);
    // With an empty prefix the search text would be the bare scheme, and the VMAP prefix would be
    // put in front of every http host.
    if (!contentPrefix.empty())
        address = replacingIgnoringCase(address, "http://" + contentPrefix, "http://" + vmapPrefix);
    address = replacingIgnoringCase(address, "od/auto", "ads/vmap/adaptive/m3u8");
    platform::log(address);
    return platform::URL::create(address).value_or(clipAddress);
}

bool KZVideoPlayer::isVMAPURL(const std::optional<platform::URL>& url)
{
    PLATFORM_ASSERT(url, "url cannot be nil");
    // The address counts as VMAP when removing "vmap", in whatever case, changes it; the word may
    // stand in the host, the path or the query.
    return replacingIgnoringCase(url->absoluteString(), "vmap", "") != url->absoluteString();
}

void KZVideoPlayer::playURL(const std::optional<platform::URL>& url)
{
    PLATFORM_ASSERT(url, "url cannot be nil");
    KZ_VIDEO_LOG("URL:%@", url->absoluteString());
    // The clip's original address is kept, not the converted one: `play` starts from it again and
    // the callbacks report it.
    m_videoUrl = url;
    m_isPausedByUser = false;
    playVMAPURL(vmapAddressForClipAddress(*url));
    showBusyIndicator();
}

void KZVideoPlayer::play()
{
    KZ_VIDEO_LOG("Play requested");
    // Without an earlier `playURL` there is no address, and the assertion there fails.
    playURL(m_videoUrl);
}

void KZVideoPlayer::pause()
{
    KZ_VIDEO_LOG("Pause requested");
    pauseVideo();
}

void KZVideoPlayer::stop()
{
    KZ_VIDEO_LOG("Stop requested");
    // The observer's report may lead the delegate to release the player, so a strong reference
    // lasts to the end of the method.
    auto protectedThis = sharedAs<KZVideoPlayer>();
    if (m_isStarting) {
        // The clip being started is given up: its VMAP answer is dropped, and a stream handed to
        // the movie player that has not begun playing is not started.
        ++m_startGeneration;
        m_isStarting = false;
        hideBusyIndicator();
        if (m_moviePlayer && m_moviePlayer->playbackState() != platform::MoviePlaybackState::Playing
            && m_moviePlayer->contentURL())
            m_moviePlayer->stop();
    }
    // A start given up before playing ends here, so the observer reports a stop only for a movie
    // that was really playing.
    if (!m_moviePlayer || m_moviePlayer->playbackState() != platform::MoviePlaybackState::Playing)
        return;
    m_moviePlayer->stop();
    if (auto observer = m_playerObserver)
        observer->videoStopped();
}

void KZVideoPlayer::playVMAPURL(const platform::URL& vmapAddress)
{
    // The first request builds the movie player, its views and the timer; later ones reuse them
    // and pause the old movie while the new document is fetched.
    if (!m_moviePlayer)
        setupPlayerAndTimer();
    else
        m_moviePlayer->pause();
    // Both callbacks compare this number with the current one. If start 4 is still loading when
    // start 5 begins, the answer for 4 finds 5 and is ignored.
    auto generation = ++m_startGeneration;
    m_isStarting = true;
    auto weakSelf = weakAs<KZVideoPlayer>();
    m_vmapParser = KZVMAPParser::parserWithURLCompleteCallbackErrorCallback(
        vmapAddress,
        [weakSelf, generation, vmapAddress](const std::shared_ptr<KZVMAPElement>& document) {
            auto self = weakSelf.lock();
            if (self && self->m_startGeneration == generation)
                self->vmapParsed(vmapAddress, document);
        },
        [weakSelf, generation, vmapAddress](const KZVMAPParseError& error) {
            auto self = weakSelf.lock();
            if (self && self->m_startGeneration == generation)
                self->vmapFailed(vmapAddress, vmapError(error));
        });
}

void KZVideoPlayer::vmapParsed(const platform::URL& vmapAddress, const std::shared_ptr<KZVMAPElement>& document)
{
    if (!m_moviePlayer)
        return;
    std::optional<platform::URL> stream;
    if (auto& extension = document->unicornOnce())
        stream = extension->getFormattedVideoURL();
    // A document without the extension, without an address or with one that is not HTTP is handled
    // as a failed start with code 3.
    if (!stream || !stream->isHTTP()) {
        // Nothing to play: the error path, and no clip is reported as started.
        platform::Error error;
        error.domain = KZVMAPParseError::kDomain;
        error.code = 3;
        error.userInfo = platform::Value::Dictionary { { KZVMAPParseError::kParserErrorKey, kNoStreamAddress } };
        vmapFailed(vmapAddress, error);
        return;
    }
    auto weakSelf = weakAs<KZVideoPlayer>();
    auto observer = KZVideoPlayerObserver::initWithVmapDocumentAndDelegateAndViewAndCallback(
        document, m_delegate, m_companionAdView, [weakSelf](const std::shared_ptr<KZVideoPlayerEventArgs>& args) {
            if (auto self = weakSelf.lock())
                self->updatePlaybackPoint(args);
        });
    m_playerObserver = observer;
    // The delegate may begin another start below, which replaces the member; this copy still gives
    // the issues of the present document.
    auto parser = m_vmapParser;
    auto generation = m_startGeneration;
    m_currentPlayPoint = 0;
    // The start flag stays set after this, until the movie player reports that it is playing, so
    // `stop` can still give up a stream that is only loading.
    m_moviePlayer->setContentURL(*stream);
    m_moviePlayer->play();
    // The delegate may stop, replace or delete the player from each of the calls below; what
    // follows a call goes on only while this start is still the player's own.
    auto isStillThisStart = [&] { return m_startGeneration == generation && m_playerObserver == observer; };
    observer->videoStarted();
    if (!isStillThisStart())
        return;
    observer->videoPlayed();
    if (!isStillThisStart())
        return;
    if (auto issues = parser ? parser->issues() : std::nullopt) {
        if (auto delegate = m_delegate.lock())
            delegate->videoHasIssues(*issues);
    }
}

void KZVideoPlayer::vmapFailed(const platform::URL& vmapAddress, const platform::Error& error)
{
    KZ_VIDEO_LOG("parse error: %@", platform::formatDescription(error));
    // The state is settled before anyone is told, so a callback that starts another clip does not
    // have its start flag or busy indicator undone afterwards.
    m_isStarting = false;
    hideBusyIndicator();
    // Called through a copy: the callback may set another one, or end the player.
    if (auto callback = m_errorCalback)
        callback(vmapAddress, error);
    if (auto delegate = m_delegate.lock())
        delegate->videoEncounteredError(error);
}

void KZVideoPlayer::setupPlayerAndTimer()
{
    setupVideoPlayer();
    setupTimer();
}

void KZVideoPlayer::setupVideoPlayer()
{
    m_moviePlayer = platform::MoviePlayerController::create();
    if (!m_moviePlayer)
        return;
    // The four handlers listen to this movie player only, so notifications from another one do not
    // reach them.
    auto center = platform::NotificationCenter::defaultCenter();
    auto weakSelf = weakAs<KZVideoPlayer>();
    auto observe = [&](const char* name, void (KZVideoPlayer::*handler)(const platform::Notification&)) {
        m_moviePlayerObservations.push_back(center->addObserverForName(
            name, m_moviePlayer.get(), [weakSelf, handler](const platform::Notification& notification) {
                if (auto self = weakSelf.lock())
                    ((*self).*handler)(notification);
            }));
    };
    observe(platform::MPMoviePlayerLoadStateDidChangeNotification, &KZVideoPlayer::movieLoadStateChanged);
    observe(platform::MPMoviePlayerPlaybackDidFinishNotification, &KZVideoPlayer::moviePlaybackFinished);
    observe(platform::MPMediaPlaybackIsPreparedToPlayDidChangeNotification, &KZVideoPlayer::movieReadyToPlayChanged);
    observe(platform::MPMoviePlayerPlaybackStateDidChangeNotification, &KZVideoPlayer::moviePlaybackStateChanged);
    m_moviePlayer->setMovieSourceType(platform::MovieSourceType::Streaming);
    m_moviePlayer->setControlStyle(platform::MovieControlStyle::None);
    buildViews();
}

void KZVideoPlayer::setupTimer()
{
    // The timer fires on a global queue, but the handler passes each tick to the main queue, where
    // the player and its views are used. Both steps hold weak references, so a queued tick does
    // not keep the player alive.
    m_gcdTimer = platform::DispatchTimerSource::create(platform::DispatchQueue::global());
    m_gcdTimer->setTimer(0, m_timerGranularity, 0);
    auto weakSelf = weakAs<KZVideoPlayer>();
    m_gcdTimer->setEventHandler([weakSelf] {
        platform::DispatchQueue::main()->async([weakSelf] {
            if (auto self = weakSelf.lock())
                self->timerTicked();
        });
    });
    // A new source starts out suspended, and this flag has to mirror that: starting, stopping and
    // cancelling all use it to decide whether a resume or a suspend is due.
    m_timerRunning = false;
}

void KZVideoPlayer::startTimer()
{
    // Repeated "playing" notifications must not resume the source twice, since resumes and
    // suspends have to balance.
    if (m_timerRunning || !m_gcdTimer)
        return;
    KZ_VIDEO_LOG("Starting timer");
    m_gcdTimer->resume();
    m_timerRunning = true;
}

void KZVideoPlayer::cancelTimer()
{
    if (!m_gcdTimer)
        return;
    // A suspended source is resumed before it is cancelled, as the platform requires.
    if (!m_timerRunning)
        m_gcdTimer->resume();
    m_gcdTimer->cancel();
    m_gcdTimer = nullptr;
    m_timerRunning = false;
}

void KZVideoPlayer::stopTimer()
{
    if (!m_timerRunning || !m_gcdTimer)
        return;
    KZ_VIDEO_LOG("Stopping timer");
    m_gcdTimer->suspend();
    m_timerRunning = false;
}

void KZVideoPlayer::setTimerGranularity(double granularity)
{
    // Zero and negative values fall back to the default; a step that is not positive would keep
    // the controls' countdown from running down.
    m_timerGranularity = granularity > 0 ? granularity : kDefaultTimerGranularity;
}

void KZVideoPlayer::setVideoControlsOpacity(float opacity)
{
    // The value is stored even when there is no overlay to take it yet.
    m_videoControlsOpacity = opacity;
    if (m_overlayController)
        m_overlayController->setVideoControlsOpacity(opacity);
}

std::optional<platform::Color> KZVideoPlayer::videoControlsBackgroundColor() const
{
    // While an overlay exists its colour is the answer; the stored one serves only in its absence.
    if (m_overlayController)
        return m_overlayController->videoControlsBackgroundColor();
    return m_videoControlsBackgroundColor;
}

void KZVideoPlayer::setVideoControlsBackgroundColor(std::optional<platform::Color> color)
{
    m_videoControlsBackgroundColor = color;
    if (m_overlayController)
        m_overlayController->setVideoControlsBackgroundColor(color);
}

void KZVideoPlayer::setCompanionAdView(const std::weak_ptr<platform::View>& view)
{
    // The view is held weakly and remembered for observers made later; a running observer is told
    // at once.
    m_companionAdView = view;
    if (m_playerObserver)
        m_playerObserver->setCompanionAdView(view);
}

void KZVideoPlayer::timerTicked()
{
    if (!m_moviePlayer)
        return;
    // Ticks already queued may arrive after the movie player is dropped, hence the check before
    // this read.
    m_currentPlayPoint = m_moviePlayer->currentPlaybackTime();
    // Kept alive through the call: the delegate hears of the ads from inside it and may delete the
    // player, which lets go of its observer.
    if (auto observer = m_playerObserver) {
        observer->updateMovieProgress(m_currentPlayPoint);
        return;
    }
    // Without an observer there are no ads to account for, so the movie's own time and duration go
    // straight to the overlay.
    if (!m_overlayController)
        return;
    m_overlayController->displaySubViewWithAnimation(KZVideoPlayerOverlayViewController::SubViewVideo, true);
    m_overlayController->updatePlaybackPointsVideoDuration(m_currentPlayPoint, m_moviePlayer->duration());
    // Each tick takes one step off the countdown. With a duration of 5 and steps of 0.5, the tenth
    // tick reaches 0 and hides the controls; a duration of 0 keeps them shown.
    m_showControlCountdown -= m_timerGranularity;
    if (m_showControlCountdown > 0 || m_showControlsDuration == 0)
        m_overlayController->showOverlayViewWithAnimation(true);
    else
        m_overlayController->hideOverlayViewWithAnimation(true);
}

void KZVideoPlayer::updatePlaybackPoint(const std::shared_ptr<KZVideoPlayerEventArgs>& args)
{
    PLATFORM_ASSERT(args, "args != nil");
    if (!m_overlayController)
        return;
    if (!args->isPlayingAd()) {
        m_overlayController->displaySubViewWithAnimation(KZVideoPlayerOverlayViewController::SubViewVideo, true);
        m_overlayController->updatePlaybackPointsVideoDuration(args->videoPlayPoint(), args->videoDuration());
        m_showControlCountdown -= m_timerGranularity;
    } else {
        // One is added so that the last second of an ad reads 1 and not 0: with 4 whole seconds
        // left the label shows 5.
        if (auto countdown = m_overlayController->countdownLabel())
            countdown->setText(std::to_string(KZVideoWholeSeconds(args->adTimeRemaining()) + 1));
        // The button is made transparent, not removed, when the ad has nowhere to lead.
        if (auto sponsor = m_overlayController->viewSponsorButton())
            sponsor->setAlpha(args->adHasClickThrough() ? 1.0 : 0.0);
        m_overlayController->displaySubViewWithAnimation(KZVideoPlayerOverlayViewController::SubViewAd, true);
        // The countdown is refilled during an ad, so the controls get their full time once the
        // content resumes.
        m_showControlCountdown = m_showControlsDuration;
    }
    if (m_showControlCountdown > 0 || m_showControlsDuration == 0)
        showControls();
    else
        hideControls();
}

void KZVideoPlayer::playerTapped(const platform::GestureRecognizer& recognizer)
{
    if (recognizer.state() != platform::GestureRecognizer::State::Ended)
        return;
    // During an ad a tap anywhere counts as a visit to the sponsor and leaves the countdown alone.
    if (m_overlayController && m_overlayController->isAdPlaying()) {
        viewSponsor();
        return;
    }
    // A tap switches between hidden and shown by emptying or refilling the countdown; the overlay
    // itself changes when the next progress update reads it.
    m_showControlCountdown = m_showControlCountdown > 0 ? 0 : m_showControlsDuration;
}

void KZVideoPlayer::moviePlaybackStateChanged(const platform::Notification&)
{
    if (!m_moviePlayer)
        return;
    int state = static_cast<int>(m_moviePlayer->playbackState());
    if (m_overlayController)
        m_overlayController->setPlaybackState(state);
    // The names are indexed by the state's numeric value, so their order must match the platform's
    // enumeration; a value outside 0 to 5 leaves the timer as it was.
    static const char* const names[] = { "Stopped", "Playing", "Paused", "Interrupted", "Seeking Forward",
        "Seeking Backward" };
    if (state < 0 || state > 5)
        return;
    KZ_VIDEO_LOG("Playback State: %@", names[state]);
    // State 1 is playing. It completes the start and runs the timer; each of the other named
    // states suspends it.
    if (state == 1) {
        m_isStarting = false;
        startTimer();
    } else {
        stopTimer();
    }
}

void KZVideoPlayer::movieLoadStateChanged(const platform::Notification&)
{
    if (!m_moviePlayer)
        return;
    // The load state is a set of flags, so several branches can apply at once. Stalled is tested
    // last so that a movie both playable and stalled ends with the busy indicator shown.
    uint32_t loadState = m_moviePlayer->loadState();
    if (loadState & platform::MovieLoadStatePlayable) {
        if (auto slider = m_overlayController ? m_overlayController->movieSlider() : nullptr) {
            slider->setMinimumValue(0);
            slider->setMaximumValue(static_cast<float>(KZVideoTimeClampedToLimit(m_moviePlayer->duration())));
        }
        hideBusyIndicator();
    }
    if (loadState & platform::MovieLoadStatePlaythroughOK)
        hideBusyIndicator();
    if (loadState & platform::MovieLoadStateStalled) {
        KZ_VIDEO_LOG("Movie player has ran out of content to play; stalled");
        showBusyIndicator();
    }
}

void KZVideoPlayer::moviePlaybackFinished(const platform::Notification& notification)
{
    auto reason = platform::MoviePlayerController::finishReasonFromNotification(notification);
    if (!reason)
        return;
    // Locked before the callbacks run, so the delegate remains valid for the calls that follow
    // them.
    auto delegate = m_delegate.lock();
    switch (*reason) {
    case platform::MovieFinishReason::PlaybackEnded:
        // An end reported when the movie player is gone or already stopped is passed on to neither
        // the callback nor the delegate.
        if (!m_moviePlayer || m_moviePlayer->playbackState() == platform::MoviePlaybackState::Stopped)
            return;
        // Called through copies: the callback plays the next clip, which replaces the address, and
        // may set another callback or end the player.
        if (auto callback = m_completeCallback; callback && m_videoUrl)
            callback(platform::URL(*m_videoUrl));
        if (delegate)
            delegate->videoFinished();
        break;
    case platform::MovieFinishReason::PlaybackError: {
        m_isStarting = false;
        hideBusyIndicator();
        // The notification may carry no error; a general one takes its place so that listeners
        // always receive an error.
        auto error = platform::MoviePlayerController::errorFromFinishedNotification(notification)
                         .value_or(platform::Error::make(platform::MoviePlayerErrorDomain, 1, "The movie could not be played."));
        if (auto callback = m_errorCalback; callback && m_videoUrl)
            callback(platform::URL(*m_videoUrl), error);
        if (delegate)
            delegate->videoEncounteredError(error);
        break;
    }
    case platform::MovieFinishReason::UserExited:
        if (delegate)
            delegate->videoStopped();
        break;
    }
}

// The delegate hears of each of the user's actions below and may let go of the player, or delete
// it, from there; the player stays alive to the end of the action and looks again at what it has.
void KZVideoPlayer::playVideo()
{
    auto protectedThis = sharedAs<KZVideoPlayer>();
    // Returning to the foreground reads this flag to decide whether to play on.
    m_isPausedByUser = false;
    if (m_moviePlayer)
        m_moviePlayer->play();
    if (auto observer = m_playerObserver)
        observer->videoPlayed();
}

void KZVideoPlayer::pauseVideo()
{
    auto protectedThis = sharedAs<KZVideoPlayer>();
    // `pause` and the done button come through here too, so their pauses also count as the user's
    // and survive a trip to the background.
    m_isPausedByUser = true;
    if (m_moviePlayer)
        m_moviePlayer->pause();
    if (auto observer = m_playerObserver)
        observer->videoPaused();
}

void KZVideoPlayer::stopVideo()
{
    KZ_VIDEO_LOG("Stop Called");
    auto protectedThis = sharedAs<KZVideoPlayer>();
    stop();
    if (auto observer = m_playerObserver)
        observer->videoStopped();
}

void KZVideoPlayer::skipAd()
{
    KZ_VIDEO_LOG("User wants to skip ad.");
    if (!m_moviePlayer)
        return;
    m_moviePlayer->pause();
    m_moviePlayer->play();
}

void KZVideoPlayer::sliderTouchDown()
{
    KZ_VIDEO_LOG("Slider touched");
    if (!m_moviePlayer)
        return;
    // The state must be read before the pause below changes it; releasing the slider resumes only
    // a movie that was playing when it was touched.
    m_isVideoPlayingWhenSliderTouchDown = m_moviePlayer->playbackState() == platform::MoviePlaybackState::Playing;
    m_moviePlayer->pause();
}

void KZVideoPlayer::sliderChanged()
{
    auto slider = m_overlayController ? m_overlayController->movieSlider() : nullptr;
    if (!slider || !m_moviePlayer)
        return;
    double value = slider->value();
    double streamTime = m_moviePlayer->currentPlaybackTime();
    // The slider counts content seconds; the movie player stream seconds, ads included.
    double contentTime = m_playerObserver ? m_playerObserver->contentTimeForStreamTime(streamTime) : streamTime;
    // Small differences are ignored, so the slider following normal playback causes no seek. At
    // content time 30 a value of 31 does nothing, while 32 seeks.
    if (std::fabs(value - contentTime) < 2.0)
        return;
    // The content position has to be turned back into stream time: if a 30-second ad comes first,
    // content second 60 lies at stream second 90.
    double target = m_playerObserver ? m_playerObserver->streamTimeForContentTime(value) : value;
    // The observer is told of the jump with the old stream time, before the movie player moves.
    if (m_playerObserver)
        m_playerObserver->seekFromTimeToTime(streamTime, target);
    m_moviePlayer->setCurrentPlaybackTime(target);
    KZ_VIDEO_LOG("Playback time set to %@", platform::format("%f", target));
}

void KZVideoPlayer::sliderTouchUpInside()
{
    KZ_VIDEO_LOG("Slider released");
    if (m_moviePlayer && m_isVideoPlayingWhenSliderTouchDown)
        m_moviePlayer->play();
}

void KZVideoPlayer::viewSponsor()
{
    KZ_VIDEO_LOG("User wants to see the sponsor");
    auto protectedThis = sharedAs<KZVideoPlayer>();
    auto observer = m_playerObserver;
    if (!observer || !m_moviePlayer)
        return;
    // The value -1 means that no ad is playing, and then there is nothing to click or to skip.
    double end = observer->getCurrentAdEndpoint();
    if (end == -1.0)
        return;
    m_moviePlayer->pause();
    observer->videoClicked();
    // The delegate heard of the click and may have deleted the player, or played another clip.
    if (m_playerObserver != observer || !m_moviePlayer)
        return;
    // Only an HTTP address opens the web view; the rest of the ad is skipped either way.
    if (auto ad = observer->getCurrentAd(); ad && ad->clickThrough() && ad->clickThrough()->isHTTP())
        showAdClickThroughWebViewAtURL(*ad->clickThrough());
    // The rest of the ad is skipped, so its tracking is marked sent before the jump.
    observer->seekFromTimeToTime(m_moviePlayer->currentPlaybackTime(), end);
    m_moviePlayer->setCurrentPlaybackTime(end);
    // The new position is reported at once, because the movie is paused and the timer may not
    // tick.
    observer->updateMovieProgress(m_moviePlayer->currentPlaybackTime());
}

void KZVideoPlayer::showAdClickThroughWebViewAtURL(const platform::URL& url)
{
    // Made on first use and kept for later ads.
    if (!m_videoAdViewController)
        m_videoAdViewController = KZClickthroughAdViewing::make();
    m_videoAdViewController->showClickThroughAdWithAnimation(url, true);
}

void KZVideoPlayer::doneButtonTapped()
{
    KZ_VIDEO_LOG("User pressed the done button");
    auto protectedThis = sharedAs<KZVideoPlayer>();
    // The delegate hears first and may release the player; the strong reference above keeps the
    // pause that follows valid.
    if (auto delegate = m_delegate.lock())
        delegate->doneClicked();
    pause();
}

void KZVideoPlayer::appEnteringBackground()
{
    auto weakSelf = weakAs<KZVideoPlayer>();
    // The foreground is observed only after a move to the background, and the token is dropped
    // once the app has returned.
    m_foregroundObservation = platform::NotificationCenter::defaultCenter()->addObserverForName(
        platform::UIApplicationWillEnterForegroundNotification, nullptr, [weakSelf](const platform::Notification&) {
            if (auto self = weakSelf.lock())
                self->appEnteringForeground();
        });
}

void KZVideoPlayer::appEnteringForeground()
{
    // Taken before the overlay is rebuilt; when true it also implies that a movie player exists,
    // which the calls at the end depend on.
    bool wasStarted = m_moviePlayer && m_moviePlayer->playbackState() != platform::MoviePlaybackState::Stopped;
    removeOverlayView();
    addOverlayView();
    // Dropping the observation token from inside its own delivery is safe: the centre allows it.
    m_foregroundObservation.reset();
    if (!wasStarted) {
        // This also gives up a start whose VMAP answer is still awaited, so no clip begins by
        // itself after the return.
        stop();
        return;
    }
    // A clip the user paused stays paused; one the system paused plays on.
    if (m_isPausedByUser)
        return;
    m_moviePlayer->pause();
    m_moviePlayer->play();
}

void KZVideoPlayer::deletePlayerAndNotifications()
{
    // A VMAP answer still on its way belongs to the player being dropped: it is cancelled, and
    // moving the start generation on drops it should it arrive all the same.
    ++m_startGeneration;
    m_isStarting = false;
    if (m_vmapParser)
        m_vmapParser->cancel();
    m_vmapParser = nullptr;
    m_playerObserver = nullptr;
    // The observations go before the movie player is stopped below, so that stop does not come
    // back through the handlers.
    m_moviePlayerObservations.clear();
    stopTimer();
    // Cancelling clears the source, so the next set-up makes a fresh one.
    cancelTimer();
    // The views were built around this movie player; the next play request builds them again.
    removeOverlayView();
    removePlayerViews();
    if (m_moviePlayer)
        m_moviePlayer->stop();
    // The clip address is left in place, so a later `play` can build everything again and start
    // the same clip.
    m_moviePlayer = nullptr;
    m_currentPlayPoint = 0;
}
