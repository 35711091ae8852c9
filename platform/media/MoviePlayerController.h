#pragma once

#include "platform/base/Clock.h"
#include "platform/base/Object.h"
#include "platform/media/MoviePlaylist.h"
#include "platform/net/Error.h"
#include "platform/net/URL.h"
#include "platform/ui/PendingContent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class HTTPTask;
class MoviePlayerView;
class View;
struct Notification;

inline constexpr const char* MPMoviePlayerLoadStateDidChangeNotification
    = "MPMoviePlayerLoadStateDidChangeNotification";
inline constexpr const char* MPMoviePlayerPlaybackStateDidChangeNotification
    = "MPMoviePlayerPlaybackStateDidChangeNotification";
inline constexpr const char* MPMediaPlaybackIsPreparedToPlayDidChangeNotification
    = "MPMediaPlaybackIsPreparedToPlayDidChangeNotification";
inline constexpr const char* MPMovieDurationAvailableNotification = "MPMovieDurationAvailableNotification";
inline constexpr const char* MPMoviePlayerPlaybackDidFinishNotification
    = "MPMoviePlayerPlaybackDidFinishNotification";
// The finish reason (an integer) in the finished notification's user info.
inline constexpr const char* MPMoviePlayerPlaybackDidFinishReasonUserInfoKey
    = "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";
// The error of a finish with reason PlaybackError, as a dictionary (see errorFromFinishedNotification).
inline constexpr const char* MPMoviePlayerPlaybackDidFinishErrorUserInfoKey = "error";

inline constexpr const char* MoviePlayerErrorDomain = "MPMoviePlayerErrorDomain";

enum class MoviePlaybackState {
    Stopped = 0,
    Playing = 1,
    Paused = 2,
    Interrupted = 3,
    SeekingForward = 4,
    SeekingBackward = 5
};

enum MovieLoadState : uint32_t {
    MovieLoadStateUnknown = 0,
    MovieLoadStatePlayable = 1 << 0,
    MovieLoadStatePlaythroughOK = 1 << 1,
    MovieLoadStateStalled = 1 << 2,
};

enum class MovieFinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };
enum class MovieSourceType { Unknown = 0, File = 1, Streaming = 2 };
enum class MovieControlStyle { None = 0, Embedded = 1, Fullscreen = 2, Default = Embedded };

// The platform's movie player. It reads its content address as a playlist (MoviePlaylist) through
// the HTTP client and then plays it on the platform clock: no picture or sound is decoded, so what
// the system sees is the states, the stream time, the notifications and the view's picture.
//
// Notifications carry the player as object and are posted on the main queue at the next turn:
//   play  -> (once the playlist is read) prepared, load state playable + playthrough OK, duration
//            available, playback state playing
//   pause -> playback state paused
//   stop  -> playback state stopped, then finished with reason PlaybackEnded
//   end of the media -> playback state paused, then finished with reason PlaybackEnded
//   a playlist that cannot be fetched or read -> finished with reason PlaybackError
// A playing player pauses when the application resigns active.
//
// Main thread only.
class MoviePlayerController : public Object {
    PLATFORM_OBJECT(MoviePlayerController, Object)
public:
    static std::shared_ptr<MoviePlayerController> create();
    static std::shared_ptr<MoviePlayerController> createWithContentURL(std::optional<URL>); // initWithContentURL:
    ~MoviePlayerController() override;

    const std::optional<URL>& contentURL() const { return m_contentURL; }
    // A new address stops what plays, silently, and forgets the media read so far.
    void setContentURL(std::optional<URL>);

    void prepareToPlay();
    void play();
    void pause();
    void stop();
    void beginSeekingForward();
    void beginSeekingBackward();
    void endSeeking();

    MoviePlaybackState playbackState() const { return m_playbackState; }
    uint32_t loadState() const { return m_loadState; }
    bool isPreparedToPlay() const { return m_isPreparedToPlay; }
    // The stream time in seconds; set within the media (0 to the duration).
    double currentPlaybackTime() const;
    void setCurrentPlaybackTime(double);
    // 0 until the playlist has been read.
    double duration() const;
    // The stream time stands at `time` (within the media) whatever the playback state, until
    // released, stopped or given another address: a picture of a playing clip then shows one moment
    // of it however long the steps before the picture took. Nothing is posted; the state stays.
    void holdPlaybackTimeAt(double time);
    // The stream time runs on from where it was held, if the player plays.
    void releasePlaybackTime();
    bool isPlaybackTimeHeld() const { return m_isHeld; }

    MovieSourceType movieSourceType() const { return m_sourceType; }
    void setMovieSourceType(MovieSourceType type) { m_sourceType = type; }
    MovieControlStyle controlStyle() const { return m_controlStyle; }
    void setControlStyle(MovieControlStyle style) { m_controlStyle = style; }
    bool allowsAirPlay() const { return m_allowsAirPlay; }
    void setAllowsAirPlay(bool allows) { m_allowsAirPlay = allows; }
    bool shouldAutoplay() const { return m_shouldAutoplay; }
    void setShouldAutoplay(bool autoplay) { m_shouldAutoplay = autoplay; }

    // Draws the title of the segment playing over a dark picture.
    std::shared_ptr<View> view();
    // The title of the segment at the current stream time; empty before the playlist is read.
    std::string currentSegmentTitle() const;

    // The reason of a finished notification, and its error when the reason is PlaybackError.
    static std::optional<MovieFinishReason> finishReasonFromNotification(const Notification&);
    static std::optional<Error> errorFromFinishedNotification(const Notification&);

    // Test controls.
    // The commands received, in order: "contentURL <address>", "prepareToPlay", "play", "pause",
    // "stop", "currentPlaybackTime <seconds>".
    const std::vector<std::string>& commandsForTesting() const { return m_commands; }
    // The stream stalls once it reaches `time`: the load state becomes stalled and the time stops.
    void stallAtTimeForTesting(double time);
    // The stream has data again: playable and playthrough OK, and the time moves on.
    void recoverFromStallForTesting();
    // Playback fails now: stopped, then finished with reason PlaybackError and the error.
    void failPlaybackForTesting(Error);
    // The user leaves the player: stopped, then finished with reason UserExited.
    void exitForTesting();
    // A call or an alarm takes the media: interrupted; the end of it leaves the player paused.
    void interruptForTesting();
    void endInterruptionForTesting();

    MoviePlayerController() = default;

private:
    void record(std::string command);
    void load();
    void loaded(uint64_t generation, std::optional<MoviePlaylist>, std::optional<Error>);
    void setPlaybackState(MoviePlaybackState);
    void setLoadState(uint32_t);
    void post(const char* name, Value userInfo = {});
    // The view no longer waits for the media once what was posted so far has been delivered.
    void endLoading(std::optional<std::string> failure = std::nullopt);
    void finish(MovieFinishReason, std::optional<Error> = std::nullopt);
    void startClock();
    void freezeClock();
    void scheduleNextEvent();
    void reachedEvent(uint64_t generation);
    void observeApplication();

    std::optional<URL> m_contentURL;
    std::optional<MoviePlaylist> m_playlist;
    std::shared_ptr<HTTPTask> m_loadTask;
    // The view waits while the media is read.
    PendingContent::Token m_loading;
    uint64_t m_loadGeneration { 0 };
    bool m_wantsToPlay { false };

    MoviePlaybackState m_playbackState { MoviePlaybackState::Stopped };
    uint32_t m_loadState { MovieLoadStateUnknown };
    bool m_isPreparedToPlay { false };
    bool m_isStalled { false };
    std::optional<double> m_stallTime;

    // The stream time is `m_anchorTime` plus the monotonic time since `m_anchorMonotonic` while the
    // clock runs (playing and not stalled); otherwise `m_anchorTime`.
    double m_anchorTime { 0 };
    TimeInterval m_anchorMonotonic { 0 };
    bool m_isClockRunning { false };
    bool m_isHeld { false };
    uint64_t m_eventGeneration { 0 };

    MovieSourceType m_sourceType { MovieSourceType::Unknown };
    MovieControlStyle m_controlStyle { MovieControlStyle::Default };
    bool m_allowsAirPlay { false };
    bool m_shouldAutoplay { true };
    std::shared_ptr<MoviePlayerView> m_view;
    std::vector<std::string> m_commands;
    bool m_isObservingApplication { false };
};

} // namespace platform
