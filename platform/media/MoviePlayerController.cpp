/*
 * Plays a playlist against a clock instead of decoding media. A play or prepare starts a load,
 * whose answer comes back through loaded(), and that starts the clock if a play is waiting. The
 * stream time is computed from an anchor whenever it is asked for, while one delayed block watches
 * for the next stall or the end. Two generation counters make outdated load answers and timers
 * harmless, so whatever changes the address or the clock must raise them. Notifications are queued
 * on the main queue, so observers run after the state has already changed.
 */
#include "platform/media/MoviePlayerController.h"

#include "platform/base/Format.h"
#include "platform/media/MoviePlayerView.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/SecretMasking.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"

#include <algorithm>

namespace platform {

namespace {

constexpr TimeInterval kPlaylistTimeout = 30;

// Flattens the error for the finished notification; errorFromFinishedNotification reads the same
// three keys back, so the two must change together.
Value errorValue(const Error& error)
{
    auto value = Value::makeDictionary();
    value.set("domain", error.domain);
    value.set("code", static_cast<int64_t>(error.code));
    value.set("userInfo", error.userInfo);
    return value;
}

} // namespace

std::shared_ptr<MoviePlayerController> MoviePlayerController::create()
{
    return std::make_shared<MoviePlayerController>();
}

// Goes through the setter, so the address is also the first command recorded.
std::shared_ptr<MoviePlayerController> MoviePlayerController::createWithContentURL(std::optional<URL> url)
{
    auto player = create();
    player->setContentURL(std::move(url));
    return player;
}

// The load callback holds only a weak reference, so a fetch does not keep the player alive and can
// be cancelled here.
MoviePlayerController::~MoviePlayerController()
{
    if (m_loadTask)
        HTTPClient::shared()->cancel(m_loadTask);
}

// Commands call this before they touch any state, so the thread assertion comes ahead of the
// change.
void MoviePlayerController::record(std::string command)
{
    PLATFORM_ASSERT_MAIN_THREAD_FOR(className(), command);
    m_commands.push_back(std::move(command));
}

void MoviePlayerController::setContentURL(std::optional<URL> url)
{
    record("contentURL " + (url ? url->absoluteString() : std::string()));
    if (m_loadTask)
        HTTPClient::shared()->cancel(m_loadTask);
    m_loadTask = nullptr;
    m_loading.reset();
    // Other media: what the last one lacked is not what the view will show.
    if (m_view)
        PendingContent::forgetFailuresOf(*m_view);
    // Raising both counters turns a load answer or timer still on its way into a no-op, even one
    // that cancelling came too late for.
    ++m_loadGeneration;
    ++m_eventGeneration;
    m_contentURL = std::move(url);
    m_playlist.reset();
    m_wantsToPlay = false;
    // Written directly rather than through setPlaybackState and setLoadState, which would post
    // notifications; a change of address is silent.
    m_playbackState = MoviePlaybackState::Stopped;
    m_loadState = MovieLoadStateUnknown;
    m_isPreparedToPlay = false;
    m_isStalled = false;
    m_stallTime.reset();
    m_anchorTime = 0;
    m_isClockRunning = false;
    m_isHeld = false;
    if (m_view)
        m_view->setNeedsDisplay();
}

void MoviePlayerController::prepareToPlay()
{
    record("prepareToPlay");
    load();
}

// Does nothing when the playlist is there, a fetch is running or there is no address, so
// prepareToPlay and play can both call it freely.
void MoviePlayerController::load()
{
    observeApplication();
    if (m_playlist || m_loadTask || !m_contentURL || m_contentURL->absoluteString().empty())
        return;
    // The answer carries this number, and loaded() accepts it only while it is still the latest.
    uint64_t generation = ++m_loadGeneration;
    // The address is masked because this text describes the wait to others and may hold
    // credentials in its query.
    m_loading = PendingContent::begin(m_view, "the media from " + maskSecretsInAddress(m_contentURL->absoluteString()));
    auto scheme = m_contentURL->scheme().value_or("");
    // Schemes ignore case, so "HTTP" must match "http". The unsigned char parameter matters:
    // tolower is undefined for negative char values.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https") {
        // Only network addresses are loaded; the answer still comes at a later turn, as a fetch's would.
        auto error = Error::make(MoviePlayerErrorDomain, -11800, "The movie address is not an http or https address.",
            m_contentURL->absoluteString());
        DispatchQueue::main()->async([weak = weakAs<MoviePlayerController>(), generation, error] {
            if (auto self = weak.lock())
                self->loaded(generation, std::nullopt, error);
        });
        return;
    }
    HTTPRequest request(*m_contentURL);
    request.setTimeoutInterval(kPlaylistTimeout);
    request.setMaximumBodySize(MoviePlaylist::kMaximumSize);
    m_loadTask = HTTPClient::shared()->send(std::move(request),
        [weak = weakAs<MoviePlayerController>(), generation](const HTTPResult& result) {
            auto self = weak.lock();
            // Checked before m_loadTask is cleared, since after a change of address that field may
            // belong to a newer fetch.
            if (!self || generation != self->m_loadGeneration)
                return;
            // Cleared before the outcome is handled, so that after a failure the next play or
            // prepareToPlay can fetch again.
            self->m_loadTask = nullptr;
            if (result.error)
                return self->loaded(generation, std::nullopt, *result.error);
            if (!result.isSuccessful())
                return self->loaded(generation, std::nullopt,
                    Error::make(MoviePlayerErrorDomain, -11828, "The movie could not be fetched.",
                        self->m_contentURL->absoluteString()));
            auto playlist = MoviePlaylist::parse(result.body);
            if (!playlist)
                return self->loaded(generation, std::nullopt,
                    Error::make(MoviePlayerErrorDomain, -11828, "The movie is not a playlist that can be played.",
                        self->m_contentURL->absoluteString()));
            self->loaded(generation, std::move(playlist), std::nullopt);
        });
}

// Both ways of loading end here. Without a playlist the playback state stays as it was and only
// the finish is posted; with one, the order of the posts below is the order observers receive them
// in.
void MoviePlayerController::loaded(uint64_t generation, std::optional<MoviePlaylist> playlist, std::optional<Error> error)
{
    if (generation != m_loadGeneration)
        return;
    if (!playlist) {
        m_wantsToPlay = false;
        // The view shows no media: what it lacks, and why.
        auto why = error ? error->localizedDescription() : std::string("no media came");
        // The description was taken beforehand because the error is moved away here.
        finish(MovieFinishReason::PlaybackError, std::move(error));
        endLoading(std::move(why));
        return;
    }
    m_playlist = std::move(playlist);
    m_isPreparedToPlay = true;
    post(MPMediaPlaybackIsPreparedToPlayDidChangeNotification);
    setLoadState(MovieLoadStatePlayable | MovieLoadStatePlaythroughOK);
    post(MPMovieDurationAvailableNotification);
    // A play that came before the playlist is honoured once; a pause or stop in between has
    // cleared the wish.
    if (m_wantsToPlay) {
        m_wantsToPlay = false;
        startClock();
        setPlaybackState(MoviePlaybackState::Playing);
    }
    if (m_view)
        m_view->setNeedsDisplay();
    endLoading();
}

// Hands the waiting token to a block on the main queue. It is queued behind the notifications
// already posted, so callers must post those first. Does nothing when no load is being waited for.
void MoviePlayerController::endLoading(std::optional<std::string> failure)
{
    if (!m_loading)
        return;
    // Posted after the notifications, so that whoever shows the loading state has heard it ended.
    DispatchQueue::main()->async(
        [loading = std::make_shared<PendingContent::Token>(std::move(m_loading)), failure = std::move(failure)] {
            if (failure)
                loading->fail(*failure);
        });
}

// Before the playlist is read this only notes the wish and starts the load; loaded() then does the
// rest.
void MoviePlayerController::play()
{
    record("play");
    if (!m_playlist) {
        m_wantsToPlay = true;
        load();
        return;
    }
    if (m_playbackState == MoviePlaybackState::Playing)
        return;
    // Playing again at the end starts over: at 30 of 30 seconds the anchor goes back to 0. The
    // clock is not running here, so the anchor can be set directly.
    if (currentPlaybackTime() >= duration())
        m_anchorTime = 0;
    startClock();
    setPlaybackState(MoviePlaybackState::Playing);
}

// Also ends a seek or an interruption as paused. The wish is cleared even when nothing plays, or a
// playlist arriving later would start by itself.
void MoviePlayerController::pause()
{
    record("pause");
    m_wantsToPlay = false;
    if (m_playbackState == MoviePlaybackState::Stopped || m_playbackState == MoviePlaybackState::Paused)
        return;
    freezeClock();
    setPlaybackState(MoviePlaybackState::Paused);
}

// A player already stopped posts nothing, so a second stop gives no second finish. Otherwise the
// state change is posted before the finish.
void MoviePlayerController::stop()
{
    record("stop");
    m_wantsToPlay = false;
    if (m_playbackState == MoviePlaybackState::Stopped)
        return;
    freezeClock();
    m_anchorTime = 0;
    m_isHeld = false;
    setPlaybackState(MoviePlaybackState::Stopped);
    finish(MovieFinishReason::PlaybackEnded);
}

// The stream time stands still while seeking; only the state changes, and endSeeking leaves the
// player paused rather than playing.
void MoviePlayerController::beginSeekingForward()
{
    if (!m_playlist)
        return;
    freezeClock();
    setPlaybackState(MoviePlaybackState::SeekingForward);
}

void MoviePlayerController::beginSeekingBackward()
{
    if (!m_playlist)
        return;
    freezeClock();
    setPlaybackState(MoviePlaybackState::SeekingBackward);
}

void MoviePlayerController::endSeeking()
{
    if (m_playbackState != MoviePlaybackState::SeekingForward && m_playbackState != MoviePlaybackState::SeekingBackward)
        return;
    setPlaybackState(MoviePlaybackState::Paused);
}

double MoviePlayerController::duration() const
{
    return m_playlist ? m_playlist->duration() : 0;
}

// Adds the time run since the anchor, then limits it. The timer may fire late, so a stall ahead of
// the anchor caps the result: anchor 5, stall at 8 and 4 seconds run give 8, not 9.
double MoviePlayerController::currentPlaybackTime() const
{
    double time = m_anchorTime;
    if (m_isClockRunning)
        time += Clock::current().monotonicNow() - m_anchorMonotonic;
    if (m_stallTime && m_anchorTime <= *m_stallTime)
        time = std::min(time, *m_stallTime);
    // Without a playlist there is no upper limit but the time itself; max keeps that bound from
    // falling below 0, which std::clamp does not allow.
    return std::clamp(time, 0.0, m_playlist ? duration() : std::max(time, 0.0));
}

void MoviePlayerController::setCurrentPlaybackTime(double time)
{
    record("currentPlaybackTime " + formatRealShortest(time));
    // NaN would pass through the clamp and spoil every later time, so it is ignored, though the
    // command stays recorded.
    if (!std::isfinite(time))
        return;
    m_anchorTime = std::clamp(time, 0.0, m_playlist ? duration() : std::max(time, 0.0));
    // The new time counts from now; with the old start, the seconds already run would be added to
    // it again.
    m_anchorMonotonic = Clock::current().monotonicNow();
    // The distance to the stall or the end has changed, so the pending timer is replaced.
    scheduleNextEvent();
    if (m_view)
        m_view->setNeedsDisplay();
}

void MoviePlayerController::holdPlaybackTimeAt(double time)
{
    if (!std::isfinite(time))
        return;
    // Must come first, because freezing writes the current time into the anchor that the next line
    // overwrites.
    freezeClock();
    m_anchorTime = std::clamp(time, 0.0, m_playlist ? duration() : std::max(time, 0.0));
    // A playing player still plays: it runs on from here once released.
    m_isHeld = true;
    if (m_view)
        m_view->setNeedsDisplay();
}

void MoviePlayerController::releasePlaybackTime()
{
    if (!m_isHeld)
        return;
    m_isHeld = false;
    // A player paused while held stays paused, and a stalled one waits for its recovery.
    if (m_playbackState == MoviePlaybackState::Playing && !m_isStalled)
        startClock();
}

std::string MoviePlayerController::currentSegmentTitle() const
{
    if (!m_playlist)
        return {};
    auto* segment = m_playlist->segmentAtTime(currentPlaybackTime());
    return segment ? segment->title : std::string();
}

// Runs on from m_anchorTime, which the caller must have set. While stalled or held the clock stays
// off although the state may be Playing; recovery or release calls this again.
void MoviePlayerController::startClock()
{
    m_anchorMonotonic = Clock::current().monotonicNow();
    m_isClockRunning = !m_isStalled && !m_isHeld;
    scheduleNextEvent();
}

void MoviePlayerController::freezeClock()
{
    // Read while the clock still counts as running; after the flag is cleared the time run since
    // the anchor would be lost. Anchor 5 with 3 seconds run becomes 8.
    m_anchorTime = currentPlaybackTime();
    m_anchorMonotonic = Clock::current().monotonicNow();
    m_isClockRunning = false;
    // Drops the pending timer, which would otherwise act on a stopped clock or on one started
    // again since.
    ++m_eventGeneration;
}

// The next thing the running clock reaches: the stall time or the end of the media.
void MoviePlayerController::scheduleNextEvent()
{
    // Raised even when nothing is scheduled, so at most one timer is ever valid.
    uint64_t generation = ++m_eventGeneration;
    if (!m_isClockRunning || !m_playlist)
        return;
    double target = duration();
    if (m_stallTime && *m_stallTime >= m_anchorTime)
        target = std::min(target, *m_stallTime);
    // With a duration of 30, an anchor of 10 and a stall at 18 the delay is 8; without the stall
    // it is 20.
    double delay = std::max(0.0, target - m_anchorTime);
    DispatchQueue::main()->after(delay, [weak = weakAs<MoviePlayerController>(), generation] {
        if (auto self = weak.lock())
            self->reachedEvent(generation);
    });
}

void MoviePlayerController::reachedEvent(uint64_t generation)
{
    if (generation != m_eventGeneration || !m_isClockRunning)
        return;
    double time = currentPlaybackTime();
    if (m_stallTime && time >= *m_stallTime && *m_stallTime < duration()) {
        // Frozen before the stall time is forgotten, since that time caps the reading: a timer
        // firing at 18.2 for a stall at 18 leaves the anchor at 18. The playback state stays
        // Playing, which lets recovery start the clock again.
        freezeClock();
        m_stallTime.reset();
        m_isStalled = true;
        setLoadState(MovieLoadStateStalled);
        return;
    }
    // The timer can come before the clock gets there, so it is set again rather than ending early.
    if (time < duration()) {
        scheduleNextEvent();
        return;
    }
    freezeClock();
    m_anchorTime = duration();
    // The end leaves the player paused at its duration, which is what makes the next play start
    // over.
    setPlaybackState(MoviePlaybackState::Paused);
    finish(MovieFinishReason::PlaybackEnded);
}

void MoviePlayerController::stallAtTimeForTesting(double time)
{
    m_stallTime = time;
    // A running clock is anchored anew so the timer takes the stall into account. A stall time
    // passed since the anchor pulls the time back: anchor 0, 12 seconds run and a stall at 10 give
    // 10, and the event follows without delay. A stopped clock finds the stall time when it
    // starts.
    if (m_isClockRunning) {
        m_anchorTime = currentPlaybackTime();
        m_anchorMonotonic = Clock::current().monotonicNow();
        scheduleNextEvent();
    }
}

void MoviePlayerController::recoverFromStallForTesting()
{
    if (!m_isStalled)
        return;
    // Cleared before startClock, which keeps the clock off while it is set.
    m_isStalled = false;
    setLoadState(MovieLoadStatePlayable | MovieLoadStatePlaythroughOK);
    if (m_playbackState == MoviePlaybackState::Playing)
        startClock();
}

// Unlike stop, this posts a finish even when already stopped, and keeps the stream time where it
// was.
void MoviePlayerController::failPlaybackForTesting(Error error)
{
    m_wantsToPlay = false;
    freezeClock();
    setPlaybackState(MoviePlaybackState::Stopped);
    finish(MovieFinishReason::PlaybackError, std::move(error));
}

void MoviePlayerController::exitForTesting()
{
    m_wantsToPlay = false;
    freezeClock();
    setPlaybackState(MoviePlaybackState::Stopped);
    finish(MovieFinishReason::UserExited);
}

void MoviePlayerController::interruptForTesting()
{
    if (m_playbackState != MoviePlaybackState::Playing)
        return;
    freezeClock();
    setPlaybackState(MoviePlaybackState::Interrupted);
}

void MoviePlayerController::endInterruptionForTesting()
{
    // Playback does not resume by itself; it takes another play.
    if (m_playbackState == MoviePlaybackState::Interrupted)
        setPlaybackState(MoviePlaybackState::Paused);
}

// Posts only on a real change. Delivery comes at a later turn, so after a play and a pause in the
// same turn both observers' calls read Paused.
void MoviePlayerController::setPlaybackState(MoviePlaybackState state)
{
    if (state == m_playbackState)
        return;
    m_playbackState = state;
    post(MPMoviePlayerPlaybackStateDidChangeNotification);
    if (m_view)
        m_view->setNeedsDisplay();
}

void MoviePlayerController::setLoadState(uint32_t state)
{
    if (state == m_loadState)
        return;
    m_loadState = state;
    post(MPMoviePlayerLoadStateDidChangeNotification);
}

// The reason is always present; the error only with PlaybackError, where a general one stands in
// if none was given.
void MoviePlayerController::finish(MovieFinishReason reason, std::optional<Error> error)
{
    auto userInfo = Value::makeDictionary();
    userInfo.set(MPMoviePlayerPlaybackDidFinishReasonUserInfoKey, static_cast<int64_t>(reason));
    if (reason == MovieFinishReason::PlaybackError)
        userInfo.set(MPMoviePlayerPlaybackDidFinishErrorUserInfoKey,
            errorValue(error.value_or(Error::make(MoviePlayerErrorDomain, -11800, "The movie could not be played."))));
    post(MPMoviePlayerPlaybackDidFinishNotification, std::move(userInfo));
}

// The name is copied and the player held weakly, so a player gone before the block runs posts
// nothing.
void MoviePlayerController::post(const char* name, Value userInfo)
{
    DispatchQueue::main()->async(
        [weak = weakAs<MoviePlayerController>(), name = std::string(name), userInfo = std::move(userInfo)] {
            if (auto self = weak.lock())
                NotificationCenter::defaultCenter()->postNotificationName(name, self, userInfo);
        });
}

void MoviePlayerController::observeApplication()
{
    // Loading calls this each time; the flag keeps it to one observer, as a second would pause and
    // record twice.
    if (m_isObservingApplication)
        return;
    m_isObservingApplication = true;
    NotificationCenter::defaultCenter()->addObserverWithOwner(
        weakAs<MoviePlayerController>(), UIApplicationWillResignActiveNotification,
        [weak = weakAs<MoviePlayerController>()](const Notification&) {
            auto self = weak.lock();
            if (self && self->m_playbackState == MoviePlaybackState::Playing)
                self->pause();
        });
}

// Made on first request and given a weak reference, since the player owns the view and a strong
// one back would form a cycle.
std::shared_ptr<View> MoviePlayerController::view()
{
    if (!m_view)
        m_view = MoviePlayerView::create(weakAs<MoviePlayerController>());
    return m_view;
}

std::optional<MovieFinishReason> MoviePlayerController::finishReasonFromNotification(const Notification& notification)
{
    auto reason = notification.userInfo.optionalInt64(MPMoviePlayerPlaybackDidFinishReasonUserInfoKey);
    // The bounds match the values of MovieFinishReason, 0 to 2, and must grow with it; a number
    // outside gives nothing instead of an invalid enum value.
    if (!reason || *reason < 0 || *reason > 2)
        return std::nullopt;
    return static_cast<MovieFinishReason>(*reason);
}

// Missing keys fall back to an empty domain and code 0; only a missing or non-dictionary entry
// gives no error at all.
std::optional<Error> MoviePlayerController::errorFromFinishedNotification(const Notification& notification)
{
    auto* value = notification.userInfo.find(MPMoviePlayerPlaybackDidFinishErrorUserInfoKey);
    if (!value || !value->isDictionary())
        return std::nullopt;
    Error error;
    error.domain = value->optionalString("domain").value_or("");
    error.code = value->optionalInt32("code").value_or(0);
    if (auto* userInfo = value->find("userInfo"))
        error.userInfo = *userInfo;
    return error;
}

} // namespace platform
