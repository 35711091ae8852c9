#pragma once

#include "platform/base/Clock.h"
#include "platform/base/Object.h"
#include "platform/net/URL.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Label;
class MoviePlayerViewController;
class Timer;
class ViewController;
struct Notification;
}

class VideoPlayback;

class VideoPlaybackDelegate {
public:
    virtual ~VideoPlaybackDelegate() = default;
    virtual void onVideoCompleted(VideoPlayback&) { } // onVideoCompleted:
};

// Plays a clip over a screen in the platform's full-screen movie screen, with a countdown while a
// pre-roll plays ahead of the clip. The movie screen's own dismissal at the end is switched off:
// this object closes the movie on an error or a user exit and tells its delegate of every end.
// A closed object observes nothing. Main thread only.
class VideoPlayback : public platform::Object {
    PLATFORM_OBJECT(VideoPlayback, platform::Object)
public:
    static constexpr int64_t kPrerollToolbarTag = 9845723;
    // The busy indicator a presenting screen may lay over the movie; removed once the clip's length
    // is known.
    static constexpr int64_t kBusyIndicatorTag = 8723467;
    static constexpr platform::TimeInterval kCountdownInterval = 1.0;
    static constexpr platform::TimeInterval kCountdownFadeDuration = 0.63;

    static std::shared_ptr<VideoPlayback> create();
    ~VideoPlayback() override;

    void playMovieAtURLWithDescWithController(const std::optional<platform::URL>&, const std::string& description,
        const std::shared_ptr<platform::ViewController>&); // playMovieAtURL:withDesc:withController:
    // With a movie shown: plays another address in it; without one nothing happens.
    void autoPlayMovieAtURLWithDesc(
        const std::optional<platform::URL>&, const std::string& description); // autoPlayMovieAtURL:withDesc:
    void closePlayer();

    const std::shared_ptr<platform::MoviePlayerViewController>& player() const { return m_player; }
    void setPlayer(std::shared_ptr<platform::MoviePlayerViewController>);

    void movieDurationAvailable(const platform::Notification&); // movieDurationAvailable:
    void movieFinishedCallback(const platform::Notification&); // movieFinishedCallback:
    void updateTimeRemaining();
    // The pre-roll toolbar's Done: closes the movie.
    void prerollDoneButtonTapped();

    const std::string& videoDescription() const { return m_videoDescription; }
    void setVideoDescription(std::string description) { m_videoDescription = std::move(description); }
    std::shared_ptr<VideoPlaybackDelegate> videoDelegate() const { return m_videoDelegate.lock(); }
    void setVideoDelegate(std::weak_ptr<VideoPlaybackDelegate> delegate) { m_videoDelegate = std::move(delegate); }
    std::shared_ptr<platform::ViewController> launchingViewController() const { return m_launchingViewController.lock(); }
    void setLaunchingViewController(std::weak_ptr<platform::ViewController> controller)
    {
        m_launchingViewController = std::move(controller);
    }
    bool isPrerollVideo() const { return m_prerollVideo; }
    void setPrerollVideo(bool preroll) { m_prerollVideo = preroll; }
    const std::optional<platform::URL>& prerollVideoURL() const { return m_prerollVideoURL; }
    void setPrerollVideoURL(std::optional<platform::URL> url) { m_prerollVideoURL = std::move(url); }
    const std::optional<platform::URL>& currentVideoURL() const { return m_currentVideoURL; }
    void setCurrentVideoURL(std::optional<platform::URL> url) { m_currentVideoURL = std::move(url); }
    const std::shared_ptr<platform::Label>& prerollCountdownLabel() const { return m_prerollCountdownLabel; }
    void setPrerollCountdownLabel(std::shared_ptr<platform::Label> label) { m_prerollCountdownLabel = std::move(label); }
    double videoDuration() const { return m_videoDuration; }

    VideoPlayback() = default;

private:
    void observeFinished();
    void stopObservingFinished();
    void observeDurationAndBackground();
    void stopObservingAll();
    void stopCountdown();
    void showPrerollToolbar();

    std::string m_videoDescription;
    std::weak_ptr<VideoPlaybackDelegate> m_videoDelegate;
    std::shared_ptr<platform::MoviePlayerViewController> m_player;
    std::weak_ptr<platform::ViewController> m_launchingViewController;
    std::shared_ptr<platform::Label> m_prerollCountdownLabel;
    bool m_prerollVideo { false };
    std::optional<platform::URL> m_prerollVideoURL;
    std::optional<platform::URL> m_currentVideoURL;
    double m_videoDuration { 0 };
    std::shared_ptr<platform::Timer> m_timeRemainingUpdateTimer;
};
