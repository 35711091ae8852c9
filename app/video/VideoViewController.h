#pragma once

#include "app/ads/VideoPreRollDelegate.h"
#include "app/data/ApplicationCacheLocationChangedDelegate.h"
#include "app/shell/NRVContentViewController.h"
#include "kzcore/video/KZVideoPlayerDelegate.h"
#include "platform/net/URL.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KZVideoPlayer;
class NRVLocation;
class VideoItem;
class VideoPreRoll;

namespace platform {
class Label;
class NotificationObserverToken;
class RefreshControl;
class SegmentedControl;
class TableView;
class Timer;
class Value;
class View;
}

class ApplicationCacheLocationForwarder;

// The video tab: the library's player on top, a segmented control with the clip categories the
// remote configuration lists for the tab, and the clips of the chosen category below. A chosen
// row plays its clip; at a clip's end the next one plays, after the last the first, while the tab
// is shown. Nearly every action is reported as a beacon.
class VideoViewController : public NRVContentViewController,
                            public platform::TableViewDataSource,
                            public platform::TableViewDelegate,
                            public ApplicationCacheLocationChangedDelegate,
                            public VideoPreRollDelegate,
                            public KZVideoPlayerDelegate {
    PLATFORM_OBJECT(VideoViewController, NRVContentViewController)
public:
    // Categories: 0 must-see, 1 local and US, 2 world, 3 on TV; -1 stands for none.
    static constexpr int kSegmentCount = 4;
    using SegmentMapping = std::array<int32_t, kSegmentCount>;
    using Videos = std::vector<std::shared_ptr<VideoItem>>;

    static constexpr const char* kUpdateSegmentNotification = "kUpdateSegmentNotification";
    static constexpr double kRefreshEndDelay = 0.5;
    static constexpr double kRefreshTimeout = 5.0;
    static constexpr double kSegmentInset = 5;
    static constexpr double kSegmentHeight = 30;

    // The categories that the configured sections make, in order, for a place in the US or not.
    // Four segments at most: a section that would make a fifth is left out (logged).
    static SegmentMapping segmentMappingForSections(const std::vector<std::string>& sectionNames, bool isUnitedStates);
    // The names of a category (a number outside 0 to 3 is served as 0).
    static std::string adSlotName(int32_t category);
    static std::string preRollSection(int32_t category);
    static std::string beaconCategory(int32_t category);
    // The ad-targeted request for a clip: every "%%key%%" of the template replaced by its
    // substitution escaped once as a URI component, "%%CLIP%%" by the clip id, the whole put behind
    // "?umsessionkey=<rmid>&" relative to the clip's address. Nothing unless that makes an http or
    // https address.
    static std::optional<platform::URL> adTargetedVideoURL(const std::string& videoTemplate,
        const platform::Value& substitutions, const std::optional<std::string>& clipID, const platform::URL& clipURL);

    VideoViewController();
    ~VideoViewController() override;

    std::string tabName() const override { return "video"; }
    std::string pageName() override { return "Videos"; }
    std::string checkpointName() const override { return "Video Tab"; }
    static std::string sectionTitle() { return "video"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    void willRotateToInterfaceOrientationDuration(
        platform::InterfaceOrientation, platform::TimeInterval) override; // willRotateToInterfaceOrientation:duration:

    int32_t selectedVideoCategory() const;
    void updateSegments();
    void loadVideos();
    void refreshVideos();
    void segmentedControlValueChanged(); // segmentedControlValueChanged:
    void playVideoAsFirstVideo(const std::shared_ptr<VideoItem>&, bool asFirst); // playVideo:asFirstVideo:
    void startCurrentVideoOrPreRollAsFirst(bool asFirst); // startCurrentVideoOrPreRollAsFirst:
    void onVideoCompleted(const std::shared_ptr<KZVideoPlayer>&); // onVideoCompleted:
    void createAudioSession();
    void dropViewDidBeginRefreshing(const std::shared_ptr<platform::RefreshControl>&); // dropViewDidBeginRefreshing:
    void stopPullDownAnimation();

    // The location cache.
    void locationDataChanged(const std::shared_ptr<NRVLocation>&) override; // locationDataChanged:

    // The table.
    int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;

    // The player.
    void videoAdClicked(const std::optional<platform::URL>&) override;
    void displayCompanionAd(const std::vector<std::shared_ptr<KZVMAPCompanion>>&) override;
    void companionAdClicked(const std::shared_ptr<KZVMAPCompanion>&) override;
    void dismissCompanionAd() override;
    std::optional<bool> playerWillExpand() override;
    std::optional<platform::Rect> playerWillCollapse() override;
    void videoStarted() override;
    void videoFinished() override;
    void videoStopped() override;
    void videoPaused() override;
    void adStarted() override;
    void adCompleted() override;
    void videoEncounteredError(const platform::Error&) override;
    void videoHasIssues(const std::vector<std::string>&) override;

    // The pre-roll.
    void videoPreRollDataLoaded(const std::shared_ptr<VideoPreRoll>&) override;
    void videoPreRollNotAvailable(const std::shared_ptr<VideoPreRoll>&) override;

    const Videos& videos() const { return m_videos; }
    const SegmentMapping& segmentMapping() const { return m_segmentMapping; }
    const std::shared_ptr<NRVLocation>& currentLocation() const { return m_currentLocation; }
    const std::shared_ptr<KZVideoPlayer>& videoPlayback() const { return m_videoPlayback; }
    size_t currentVideoIndex() const { return m_currentVideoIndex; }
    const std::optional<platform::URL>& currentVideoURL() const { return m_currentVideoURL; }
    const std::optional<std::string>& currentVideoTitle() const { return m_currentVideoTitle; }
    bool stopPlayingVideos() const { return m_stopPlayingVideos; }
    const std::shared_ptr<platform::RefreshControl>& refreshControl() const { return m_refreshControl; }
    const std::shared_ptr<platform::Timer>& refreshTimer() const { return m_refreshTimer; }
    bool playerInCollapseMode() const { return m_playerInCollapseMode; }
    const std::string& videoPrerollSectionForAd() const { return m_videoPrerollSectionForAd; }
    const std::shared_ptr<VideoPreRoll>& currentPreRoll() const { return m_currentPreRoll; }

    // Outlets.
    std::shared_ptr<platform::View> videoFrame;
    std::shared_ptr<platform::SegmentedControl> segmentControl;
    std::shared_ptr<platform::TableView> videoTable;
    std::shared_ptr<platform::Label> segTitleLabel;

private:
    enum class Event { TabShown, SegmentPressed, SegmentShown, RowChosen, ScrolledUp, ScrolledDown, PullToRefresh };
    // The event's beacon for the chosen category.
    static std::string beaconName(Event, int32_t category);
    void emitBeaconForEvent(Event);
    void setChosenSegment(int index);
    static void showNoVideoAlert();
    void buildPlayer();
    void layOutPlayerSegmentsAndTable();
    void startListening();
    void stopListening();

    Videos m_videos;
    SegmentMapping m_segmentMapping;
    std::shared_ptr<NRVLocation> m_currentLocation;
    std::shared_ptr<KZVideoPlayer> m_videoPlayback;
    size_t m_currentVideoIndex { 0 };
    std::optional<platform::URL> m_currentVideoURL;
    std::optional<std::string> m_currentVideoTitle;
    bool m_stopPlayingVideos { false };
    std::shared_ptr<platform::RefreshControl> m_refreshControl;
    std::shared_ptr<platform::Timer> m_refreshTimer;
    double m_contentOffset { 0 };
    std::vector<std::string> m_titleStrings;
    bool m_playerInCollapseMode { false };
    std::string m_videoPrerollSectionForAd;
    std::shared_ptr<VideoPreRoll> m_currentPreRoll;
    // Pre-roll bookkeeping: only the resets touch it, so start and interval stay 0.
    int m_prerollVideoCounter { 0 };
    int m_preRollCountdown { 0 };
    int m_startPreroll { 0 };
    int m_prerollInterval { 0 };
    bool m_playingPreRoll { false };
    std::optional<double> m_cellHeight;
    std::shared_ptr<ApplicationCacheLocationForwarder> m_locationForwarder;
    std::vector<std::unique_ptr<platform::NotificationObserverToken>> m_observations;
};
