#pragma once

#include "kzcore/ui/KZView.h"
#include "platform/graphics/Color.h"
#include "platform/net/Error.h"
#include "platform/net/URL.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class KZClickthroughAdViewing;
class KZVideoPlayerDelegate;
class KZVideoPlayerEventArgs;
class KZVideoPlayerObserver;
class KZVideoPlayerOverlayViewController;
class KZVMAPElement;
class KZVMAPParser;
struct KZVMAPParseError;

namespace platform {
class ActivityIndicatorView;
class DispatchTimerSource;
class GestureRecognizer;
class Label;
class MoviePlayerController;
class NotificationObserverToken;
class Toolbar;
struct Notification;
}

// The core library's video player view. It never plays a clip address directly: the address is
// rewritten into a VMAP request of the ad-insertion service, the answer is parsed, and the stitched
// stream that the document names is played while an ad-timeline observer fires the ad tracking and
// reports, every `timerGranularity` seconds, whether an ad or the content is playing. Around the
// platform's movie player it draws its own control strip, a busy indicator, an optional title bar,
// and it can expand over the whole window and collapse back. Main thread only.
class KZVideoPlayer : public KZView {
    PLATFORM_OBJECT(KZVideoPlayer, KZView)
public:
    using CompleteCallback = std::function<void(const platform::URL& clipAddress)>;
    using ErrorCallback = std::function<void(const platform::URL&, const platform::Error&)>;

    // Info.plist keys of the two host prefixes of the ad-insertion service: the one that clip
    // addresses carry after "http://", and the one of its VMAP host.
    static constexpr const char* kContentHostPrefixKey = "KZVideoContentHostPrefix";
    static constexpr const char* kVMAPHostPrefixKey = "KZVideoVMAPHostPrefix";
    static constexpr const char* kDefaultAdPlayingLabelText = "Your video will begin in:";
    static constexpr const char* kDefaultBusyLabelText = "Loading";
    static constexpr double kDefaultTimerGranularity = 0.25;
    static constexpr const char* kNoStreamAddress = "no stream address";
    static constexpr double kAnimationDuration = 0.5;
    static constexpr double kStripHeight = 30;

    static std::shared_ptr<KZVideoPlayer> create(); // init
    static std::shared_ptr<KZVideoPlayer> createWithFrame(const platform::Rect&); // initWithFrame:
    ~KZVideoPlayer() override;
    void initWithCoder(const platform::LayoutCoder&) override;

    // Starts a clip: the VMAP request, then the stream it names. The address is required.
    void playURL(const std::optional<platform::URL>&); // playURL:
    // A fresh VMAP request for `videoUrl`, from the beginning.
    void play();
    void pause();
    // Stops a playing clip; also ends a start still in progress (its VMAP answer is dropped and a
    // stream that has not begun is not started).
    void stop();

    // The VMAP request address of a clip address.
    static platform::URL vmapAddressForClipAddress(const platform::URL&);
    // Whether the address mentions "vmap" in any case; required.
    static bool isVMAPURL(const std::optional<platform::URL>&); // isVMAPURL:
    // Drops the movie player with its notifications, views, tick and any VMAP request still out;
    // a later play request starts from nothing, as the first one did.
    void deletePlayerAndNotifications();

    // Properties.
    std::shared_ptr<KZVideoPlayerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<KZVideoPlayerDelegate>& delegate) { m_delegate = delegate; }
    void setCompleteCallback(CompleteCallback callback) { m_completeCallback = std::move(callback); }
    void setErrorCalback(ErrorCallback callback) { m_errorCalback = std::move(callback); }
    const std::optional<platform::URL>& videoUrl() const { return m_videoUrl; }
    void setVideoUrl(std::optional<platform::URL> url) { m_videoUrl = std::move(url); }
    const std::string& busyLabelText() const { return m_busyLabelText; }
    void setBusyLabelText(std::string text) { m_busyLabelText = std::move(text); }
    const std::string& adPlayingLabelText() const { return m_adPlayingLabelText; }
    void setAdPlayingLabelText(std::string text) { m_adPlayingLabelText = std::move(text); }
    const std::string& title() const { return m_title; }
    void setTitle(std::string);
    bool showTitleBar() const { return m_showTitleBar; }
    void setShowTitleBar(bool show) { m_showTitleBar = show; }
    int showControlsDuration() const { return m_showControlsDuration; }
    void setShowControlsDuration(int seconds) { m_showControlsDuration = seconds; }
    bool isResizeEnabled() const { return m_isResizeEnabled; }
    void setIsResizeEnabled(bool enabled) { m_isResizeEnabled = enabled; }
    double statusBarOffset() const { return m_statusBarOffset; }
    void setStatusBarOffset(double offset) { m_statusBarOffset = offset; }
    double timerGranularity() const { return m_timerGranularity; }
    void setTimerGranularity(double);
    float videoControlsOpacity() const { return m_videoControlsOpacity; }
    void setVideoControlsOpacity(float);
    std::optional<platform::Color> videoControlsBackgroundColor() const;
    void setVideoControlsBackgroundColor(std::optional<platform::Color>);
    std::shared_ptr<platform::View> companionAdView() const { return m_companionAdView.lock(); }
    void setCompanionAdView(const std::weak_ptr<platform::View>&);
    bool isFullScreen() const { return m_isFullScreen; }
    // Expands over the key window or collapses back; an unchanged value does nothing.
    void setIsFullScreen(bool);

    // What the player holds, for its screen and its tests.
    const std::shared_ptr<platform::MoviePlayerController>& moviePlayer() const { return m_moviePlayer; }
    const std::shared_ptr<KZVideoPlayerOverlayViewController>& overlayController() const { return m_overlayController; }
    const std::shared_ptr<KZVideoPlayerObserver>& playerObserver() const { return m_playerObserver; }
    const std::shared_ptr<KZVMAPParser>& vmapParser() const { return m_vmapParser; }
    const std::shared_ptr<KZClickthroughAdViewing>& videoAdViewController() const { return m_videoAdViewController; }
    double currentPlayPoint() const { return m_currentPlayPoint; }
    double showControlCountdown() const { return m_showControlCountdown; }
    bool timerRunning() const { return m_timerRunning; }
    const std::shared_ptr<platform::ActivityIndicatorView>& activityIndicator() const { return m_activityIndicator; }
    const std::shared_ptr<platform::Label>& activityIndicatorLabel() const { return m_activityIndicatorLabel; }
    const std::shared_ptr<platform::Toolbar>& doneTitleBarView() const { return m_doneTitleBarView; }
    const std::shared_ptr<platform::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<platform::View>& tapView() const { return m_tapView; }
    const std::shared_ptr<platform::View>& blockingView() const { return m_blockingView; }
    std::shared_ptr<platform::View> originalParentView() const { return m_originalParentView.lock(); }
    const platform::Rect& defaultFrame() const { return m_defaultFrame; }

    // The tick and the progress report.
    void timerTicked();
    void updatePlaybackPoint(const std::shared_ptr<KZVideoPlayerEventArgs>&); // updatePlaybackPoint:

    // Actions of the overlay's controls, the tap view and the title bar.
    void playVideo();
    void pauseVideo();
    void stopVideo();
    void skipAd();
    void sliderTouchDown();
    void sliderChanged();
    void sliderTouchUpInside();
    void viewSponsor();
    void toggleFullscreen();
    void doneButtonTapped();
    void playerTapped(const platform::GestureRecognizer&); // playerTapped:

    // View layout and full screen.
    void showBusyIndicator();
    void hideBusyIndicator();
    std::shared_ptr<platform::Toolbar> createNavigationView();
    void addOverlayView();
    void removeOverlayView();
    void expandFullScreenVideoWithBlockingColor(const platform::Color&); // expandFullScreenVideoWithBlockingColor:
    void collapseFromFullScreenVideo();
    void drawExpandedWithCallback(std::function<void()>); // drawExpandedWithCallback:

    KZVideoPlayer() = default;

private:
    void baseInitialization();
    void playVMAPURL(const platform::URL&); // playVMAPURL:
    void vmapParsed(const platform::URL& vmapAddress, const std::shared_ptr<KZVMAPElement>&);
    void vmapFailed(const platform::URL& vmapAddress, const platform::Error&);
    void setupPlayerAndTimer();
    void setupVideoPlayer();
    void setupTimer();
    void startTimer();
    void stopTimer();
    void cancelTimer();
    void buildViews();
    // Takes the views that `buildViews` added out of the player and forgets them.
    void removePlayerViews();
    void showControls();
    void hideControls();
    bool titleBarMayShow() const;
    void wireOverlay(bool connect);
    void showAdClickThroughWebViewAtURL(const platform::URL&); // showAdClickThroughWebViewAtURL:

    void movieLoadStateChanged(const platform::Notification&);
    void moviePlaybackFinished(const platform::Notification&);
    void moviePlaybackStateChanged(const platform::Notification&);
    // Prepared-to-play changes need nothing of the player.
    void movieReadyToPlayChanged(const platform::Notification&) { }
    void appEnteringBackground();
    void appEnteringForeground();
    void deviceOrientationDidChange();

    std::shared_ptr<platform::MoviePlayerController> m_moviePlayer;
    double m_currentPlayPoint { 0 };
    std::shared_ptr<platform::DispatchTimerSource> m_gcdTimer;
    bool m_timerRunning { false };
    std::shared_ptr<KZVideoPlayerOverlayViewController> m_overlayController;
    std::optional<platform::Color> m_videoControlsBackgroundColor { platform::Color::blackColor() };
    std::shared_ptr<KZVideoPlayerObserver> m_playerObserver;
    std::shared_ptr<KZVMAPParser> m_vmapParser;
    bool m_isVideoPlayingWhenSliderTouchDown { false };
    double m_showControlCountdown { 0 };
    platform::Rect m_defaultFrame;
    std::shared_ptr<platform::View> m_blockingView;
    std::weak_ptr<platform::View> m_originalParentView;
    std::shared_ptr<platform::Toolbar> m_doneTitleBarView;
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<KZClickthroughAdViewing> m_videoAdViewController;
    std::shared_ptr<platform::ActivityIndicatorView> m_activityIndicator;
    std::shared_ptr<platform::Label> m_activityIndicatorLabel;
    std::shared_ptr<platform::View> m_tapView;
    CompleteCallback m_completeCallback;
    std::string m_adPlayingLabelText { kDefaultAdPlayingLabelText };
    ErrorCallback m_errorCalback;
    std::string m_title;
    double m_timerGranularity { kDefaultTimerGranularity };
    double m_statusBarOffset { 30 };
    std::optional<platform::URL> m_videoUrl;
    std::string m_busyLabelText { kDefaultBusyLabelText };
    bool m_showTitleBar { false };
    int m_showControlsDuration { 5 };
    bool m_isResizeEnabled { true };
    std::weak_ptr<platform::View> m_companionAdView;
    std::weak_ptr<KZVideoPlayerDelegate> m_delegate;
    float m_videoControlsOpacity { 0 };
    bool m_isFullScreen { false };

    // A VMAP answer belongs to the request of the same number; `stop` and a new request move it on.
    uint64_t m_startGeneration { 0 };
    // Between a play request and the stream's first playing state.
    bool m_isStarting { false };
    // The user paused the clip (pause, the pause button, Done); a return from the background
    // leaves such a clip paused.
    bool m_isPausedByUser { false };
    bool m_isInitialized { false };

    std::unique_ptr<platform::NotificationObserverToken> m_orientationObservation;
    std::unique_ptr<platform::NotificationObserverToken> m_backgroundObservation;
    std::unique_ptr<platform::NotificationObserverToken> m_foregroundObservation;
    std::vector<std::unique_ptr<platform::NotificationObserverToken>> m_moviePlayerObservations;
};
