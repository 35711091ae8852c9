#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Button;
class Label;
class Slider;
class View;
}

// The movie player's control strip. Its view is a 30-point strip that the player places near its
// bottom edge and shows or hides as a whole; inside it the controller swaps between the ad view
// (while an ad plays) and the movie view (while the content plays). It keeps no time of its own:
// the player tells it what to show at every tick and is the target of all its controls.
class KZVideoPlayerOverlayViewController : public platform::ViewController {
    PLATFORM_OBJECT(KZVideoPlayerOverlayViewController, platform::ViewController)
public:
    static constexpr double kSwapDuration = 0.3;
    static constexpr const char* kExpandImageName = "video-expand";
    static constexpr const char* kContractImageName = "video-contract";

    // What `displaySubViewWithAnimation` shows.
    enum SubView : int { SubViewNone = 0, SubViewAd = 1, SubViewVideo = 2 };

    KZVideoPlayerOverlayViewController();
    // The layout named after the class in the bundle folder.
    static std::shared_ptr<KZVideoPlayerOverlayViewController> createWithNibBundle(
        const std::optional<std::filesystem::path>& bundleFolder);

    void viewDidLoad() override;

    // The movie player's playback state: stopped, paused and the two seeks show the play button,
    // playing the pause button.
    void setPlaybackState(int state);
    int playbackState() const { return m_playbackState; }
    void showPlayButton();
    void showPauseButton();

    bool isFullScreen() const { return m_isFullScreen; }
    bool getIsFullScreen() const { return m_isFullScreen; }
    // Sets the full-screen button's image from the library's bundle when the value changes.
    void setIsFullScreen(bool);
    bool isResizeEnabled() const { return m_isResizeEnabled; }
    void setIsResizeEnabled(bool);
    float videoControlsOpacity() const { return m_videoControlsOpacity; }
    void setVideoControlsOpacity(float opacity) { m_videoControlsOpacity = opacity; }
    std::optional<platform::Color> videoControlsBackgroundColor();
    void setVideoControlsBackgroundColor(std::optional<platform::Color>);

    // Content seconds: the play point (a negative one counts as 0) and, when above 0, the length.
    void updatePlaybackPointsVideoDuration(double playPoint, double duration); // updatePlaybackPoints:videoDuration:
    // "m:ss", the seconds rounded to the nearest whole second first.
    static std::string formattedStringForDuration(double seconds); // formattedStringForDuration:

    // Fades the whole strip in when it is fully hidden.
    void showOverlayViewWithAnimation(bool animated); // showOverlayViewWithAnimation:
    // Fades it out unless it is less opaque than `videoControlsOpacity`.
    void hideOverlayViewWithAnimation(bool animated); // hideOverlayViewWithAnimation:

    void displaySubViewWithAnimation(int type, bool animated); // displaySubView:withAnimation:
    void clearViewWithAnimation(bool animated); // clearViewWithAnimation:
    void showAdViewWithAnimation(bool animated); // showAdViewWithAnimation:
    void showVideoViewWithAnimation(bool animated); // showVideoViewWithAnimation:
    void hideViewWithAnimation(const std::shared_ptr<platform::View>&, bool animated); // hideView:withAnimation:
    void showViewWithAnimation(const std::shared_ptr<platform::View>&, bool animated); // showView:withAnimation:
    bool isAdPlaying() const;
    const std::shared_ptr<platform::View>& currentView() const { return m_currentView; }

    std::shared_ptr<platform::View> adView() const { return m_adView.lock(); }
    std::shared_ptr<platform::View> movieView() const { return m_movieView.lock(); }
    std::shared_ptr<platform::Label> countdownLabel() const { return m_countdownLabel.lock(); }
    std::shared_ptr<platform::Label> adPlayingLabel() const { return m_adPlayingLabel.lock(); }
    std::shared_ptr<platform::Button> skipAdButton() const { return m_skipAdButton.lock(); }
    std::shared_ptr<platform::Button> viewSponsorButton() const { return m_viewSponsorButton.lock(); }
    std::shared_ptr<platform::Button> playButton() const { return m_playButton.lock(); }
    std::shared_ptr<platform::Button> pauseButton() const { return m_pauseButton.lock(); }
    std::shared_ptr<platform::Button> stopButton() const { return m_stopButton.lock(); }
    std::shared_ptr<platform::Slider> movieSlider() const { return m_movieSlider.lock(); }
    std::shared_ptr<platform::Label> playpointLabel() const { return m_playpointLabel.lock(); }
    std::shared_ptr<platform::Label> totalLengthLabel() const { return m_totalLengthLabel.lock(); }
    std::shared_ptr<platform::Button> fullScreenToggleButton() const { return m_fullScreenToggleButton.lock(); }

private:
    void swapToView(const std::shared_ptr<platform::View>&, bool animated);

    std::weak_ptr<platform::View> m_adView;
    std::weak_ptr<platform::View> m_movieView;
    std::weak_ptr<platform::Label> m_countdownLabel;
    std::weak_ptr<platform::Label> m_adPlayingLabel;
    std::weak_ptr<platform::Button> m_skipAdButton;
    std::weak_ptr<platform::Button> m_viewSponsorButton;
    std::weak_ptr<platform::Button> m_playButton;
    std::weak_ptr<platform::Button> m_pauseButton;
    std::weak_ptr<platform::Button> m_stopButton;
    std::weak_ptr<platform::Slider> m_movieSlider;
    std::weak_ptr<platform::Label> m_playpointLabel;
    std::weak_ptr<platform::Label> m_totalLengthLabel;
    std::weak_ptr<platform::Button> m_fullScreenToggleButton;

    std::shared_ptr<platform::View> m_currentView;
    bool m_isFullScreen { false };
    float m_videoControlsOpacity { 0 };
    int m_playbackState { 0 };
    bool m_isResizeEnabled { true };
};
