/*
 * Runs a screen with a video player, a row of category segments and a table of clips. The
 * configured sections and the current location decide the segments, the chosen segment decides
 * which services fill m_videos, and the table and the player both work from that list. Choosing a
 * row or finishing a clip moves m_currentVideoIndex and sends the clip through
 * playVideoAsFirstVideo, which adds ad parameters before the player starts. Rebuilding the
 * segments also reloads the clips, so the mapping, the control and the list change together. User
 * actions and player callbacks are reported as beacons named after the category.
 */
#include "app/video/VideoViewController.h"

#include "app/ads/AdParametersService.h"
#include "app/ads/NRVAdConfig.h"
#include "app/ads/NRVAdConfigService.h"
#include "app/ads/NRVAdManager.h"
#include "app/ads/VideoPreRoll.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/config/NRVConfigurableApplicationSection.h"
#include "app/data/NRVLocation.h"
#include "app/features/inseason/SeasonalPageSupport.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/NRVAppDelegate.h"
#include "app/shell/NRVRootScreen.h"
#include "app/video/NRVLocalVideoService.h"
#include "app/video/NRVMustSeeVideoService.h"
#include "app/video/NRVOnTVVideoService.h"
#include "app/video/NRVRegionalVideoService.h"
#include "app/video/NRVUSVideoService.h"
#include "app/video/NRVWorldVideoService.h"
#include "app/video/VideoItem.h"
#include "app/video/VideoViewCell.h"
#include "kzcore/video/KZVideoPlayer.h"
#include "platform/base/Log.h"
#include "platform/base/TextReplacing.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/intl/Screen.h"
#include "platform/media/AudioSession.h"
#include "platform/net/SecretMasking.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ImageViewLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"

#include <map>

namespace {

// What the tab calls each category in the configuration, the strings, the ad slots and beacons.
struct CategoryNames {
    const char* sectionName;
    const char* segmentTitleKey;
    // The ad slot and the pre-roll section are separate names even where they match: world has
    // "video.global" here but "video.world" for its pre-roll, so one cannot stand in for the
    // other.
    const char* slotName;
    const char* preRollSection;
    const char* beaconCategory;
    const char* beaconWord;
    const char* refreshWord;
};

// The position in this table is the category number used throughout the class: 0 must-see, 1
// local, 2 world, 3 on-TV. Reordering the rows would break segmentMappingForSections and the
// switches in loadVideos and refreshVideos, which spell these numbers out.
constexpr std::array<CategoryNames, VideoViewController::kSegmentCount> kCategories { {
    { "mustsee", "video.segment.mustsee", "video.mustsee", "video.mustsee", "MustSee", "must-see", "mustsee" },
    { "local", "video.segment.localandus", "video.local", "video.local", "LocalAndUS", "local", "local" },
    { "world", "video.segment.world", "video.global", "video.world", "World", "world", "world" },
    { "ontv", "video.segment.ontv", "video.tv", "video.ontv", "OnTV", "on-tv", "ontv" },
} };

// In category order, since the constructor copies the localized titles into m_titleStrings one
// after another.
constexpr const char* kTitleKeys[]
    = { "video.title.mustsee", "video.title.localus", "video.title.world", "video.title.ontv" };

bool isCategory(int32_t category) { return category >= 0 && category < VideoViewController::kSegmentCount; }

// A category outside 0 to 3, such as the -1 of an unused segment, reads the must-see row, so the
// index stays within the table.
const CategoryNames& namesOf(int32_t category) { return kCategories[size_t(isCategory(category) ? category : 0)]; }

void emitBeacon(const std::string& name) { NRVBeaconService::sharedInstance()->emitBeacon(name); }

// Gives null when there is no app delegate, so callers test the result before using it.
std::shared_ptr<NRVRootScreen> root()
{
    auto delegate = NRVAppDelegate::currentAppDelegate();
    return delegate ? delegate->masterViewController() : nullptr;
}

// A missing location or country code counts as outside the United States, which keeps the local
// segment away until a location is known. The match is exact: "US" and "us" pass, "Us" does not.
bool isUnitedStates(const std::shared_ptr<NRVLocation>& location)
{
    if (!location || !location->countryCode())
        return false;
    auto& code = *location->countryCode();
    return code == "US" || code == "us";
}

bool isPortrait(platform::InterfaceOrientation orientation)
{
    return orientation == platform::InterfaceOrientation::Portrait
        || orientation == platform::InterfaceOrientation::PortraitUpsideDown;
}

} // namespace

// Packs the categories from the front and leaves -1 in the unused places. With mustsee, local,
// world and ontv the result is 0, 1, 2, 3 in the United States and 0, 2, 3, -1 elsewhere, because
// local is dropped there. An unknown name becomes on-TV in the United States and is skipped
// elsewhere. Repeated names are not merged, so each takes a place.
VideoViewController::SegmentMapping VideoViewController::segmentMappingForSections(
    const std::vector<std::string>& sectionNames, bool isUnitedStates)
{
    SegmentMapping mapping;
    mapping.fill(-1);
    size_t count = 0;
    for (auto& name : sectionNames) {
        int32_t category = -1;
        if (name == "mustsee")
            category = 0;
        else if (name == "local")
            category = isUnitedStates ? 1 : -1;
        else if (name == "world")
            category = 2;
        else if (name == "ontv" || isUnitedStates)
            category = 3;
        // Skipped names do not advance count, so no gap opens; updateSegments relies on this when
        // it stops at the first -1.
        if (category < 0)
            continue;
        // Checked before the write below, which would otherwise run past the end of the array. The
        // loop goes on, so each further usable section is logged too.
        if (count == mapping.size()) {
            platform::logFormat("The video tab shows four segments at most; section %@ is left out", name);
            continue;
        }
        mapping[count++] = category;
    }
    return mapping;
}

std::string VideoViewController::adSlotName(int32_t category) { return namesOf(category).slotName; }

std::string VideoViewController::preRollSection(int32_t category) { return namesOf(category).preRollSection; }

std::string VideoViewController::beaconCategory(int32_t category) { return namesOf(category).beaconCategory; }

// Joins the event with the category's word: RowChosen in category 1 gives
// "video:local:video-selected", while category -1 gives the fixed scrolled-up name. The segment
// and refresh events have no such check and use the must-see row through namesOf.
std::string VideoViewController::beaconName(Event event, int32_t category)
{
    // Outside the four categories most events fall back to the must-see names; a few were always
    // reported as a scroll towards the top.
    static const std::string outsideCategories = "video:must-see:scrolled-up";
    bool known = isCategory(category);
    std::string word = namesOf(category).beaconWord;
    switch (event) {
    case Event::TabShown:
        return known ? "video:" + word + ":displayed" : outsideCategories;
    case Event::SegmentPressed:
        return "video:category-" + word + "-pressed";
    case Event::SegmentShown:
        return "video:" + word + ":displayed";
    case Event::RowChosen:
        return known ? "video:" + word + ":video-selected" : outsideCategories;
    case Event::ScrolledUp:
        return known ? "video:" + word + ":scrolled-up" : outsideCategories;
    case Event::ScrolledDown:
        return known ? "video:" + word + ":scrolled-down" : outsideCategories;
    case Event::PullToRefresh:
        // Uses its own word and prefix: must-see gives "weather:mustsee:pull-to-refresh", without
        // the hyphen found in the other beacons.
        return std::string("weather:") + namesOf(category).refreshWord + ":pull-to-refresh";
    }
    return outsideCategories;
}

// Fills the template's tokens, puts the rmid value in front as umsessionkey and builds the result
// as a query against the clip's own address. Returns nothing when that fails or is not an HTTP
// address; the caller then keeps the plain clip address.
std::optional<platform::URL> VideoViewController::adTargetedVideoURL(const std::string& videoTemplate,
    const platform::Value& substitutions, const std::optional<std::string>& clipID, const platform::URL& clipURL)
{
    std::string rmid;
    // The substitutions fill their tokens before the clip's identifier.
    std::map<std::string, std::string, std::less<>> values;
    // Substitutions that are not a dictionary leave the map empty, so the clip identifier is then
    // the one token that can be filled.
    if (auto* entries = substitutions.dictionary()) {
        for (auto& [key, value] : *entries) {
            auto name = key.stringValue();
            if (!name)
                continue;
            // Strings are percent-escaped because they end up inside a query. Other values use
            // their number text, and a null or a value without number text becomes an empty
            // string, so its token is still replaced.
            std::string text;
            if (auto string = value.stringValue())
                text = platform::percentEscapeURIComponent(*string);
            else if (!value.isNull())
                text = value.numberStringValue().value_or("");
            // Copied before text is moved into the map on the next step; rmid stays empty when the
            // substitutions lack it.
            if (*name == "rmid")
                rmid = text;
            // emplace keeps the first value if two entries share a name.
            values.emplace(std::move(*name), std::move(text));
        }
    }
    auto result
        = platform::stringByReplacingTokens(videoTemplate, [&](std::string_view name) -> std::optional<std::string> {
              if (auto found = values.find(name); found != values.end())
                  return found->second;
              // Reached when the substitutions hold no CLIP entry of their own, so such an entry
              // wins over the clip's identifier.
              if (clipID && name == "CLIP")
                  return platform::percentEscapeURIComponent(*clipID);
              return std::nullopt;
          });
    platform::log(platform::maskSecretsInAddress(result));
    auto address = platform::URL::create("?umsessionkey=" + rmid + "&" + result, clipURL);
    if (!address || !address->isHTTP())
        return std::nullopt;
    return address;
}

VideoViewController::VideoViewController()
{
    // -1 marks a place without a segment. selectedVideoCategory can be asked before updateSegments
    // has run, and then returns this value.
    m_segmentMapping.fill(-1);
    for (auto* key : kTitleKeys)
        m_titleStrings.push_back(NRVMainBundle::localizedStringForKey(key));
    registerOutlet("videoFrame", videoFrame);
    registerOutlet("segmentControl", segmentControl);
    registerOutlet("videoTable", videoTable);
    registerOutlet("segTitleLabel", segTitleLabel);
    registerAction("segmentedControlValueChanged:",
        [this](const std::shared_ptr<platform::Object>&) { segmentedControlValueChanged(); });
}

VideoViewController::~VideoViewController() { stopListening(); }

// Connects the table, the refresh control and the notifications. The callbacks hold the screen
// weakly and lock it on use, so they neither keep it alive nor touch it after it is gone.
void VideoViewController::viewDidLoad()
{
    NRVContentViewController::viewDidLoad();
    auto self = weakAs<VideoViewController>();
    if (videoTable) {
        videoTable->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
        videoTable->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
        m_refreshControl = platform::RefreshControl::createInScrollView(videoTable);
        m_refreshControl->addTargetActionForControlEvents(
            self,
            [self](const std::shared_ptr<platform::Control>& sender) {
                if (auto screen = self.lock())
                    screen->dropViewDidBeginRefreshing(std::dynamic_pointer_cast<platform::RefreshControl>(sender));
            },
            platform::ControlEventValueChanged);
        videoTable->setSeparatorColor(platform::Color::fromBytes(95, 99, 100));
    }
    auto center = platform::NotificationCenter::defaultCenter();
    // An update notification rebuilds the segments, which also reloads the clips; the service
    // notification below needs only the clips.
    m_observations.push_back(center->addObserverForName(kUpdateSegmentNotification, nullptr, [self](const auto&) {
        if (auto screen = self.lock())
            screen->updateSegments();
    }));
    // This is how newly fetched clips reach the table: refreshVideos merely asks a service to
    // refresh, and the list is read again when this notification arrives.
    m_observations.push_back(center->addObserverForName(
        NRVGenericVideoService::kNRVGenericVideoServiceUpdated, nullptr, [self](const auto&) {
            if (auto screen = self.lock())
                screen->loadVideos();
        }));
    m_videoPrerollSectionForAd = preRollSection(selectedVideoCategory());
    m_playingPreRoll = false;
    // One less than the configured start, never below zero when the start is under 1: 3 gives 2,
    // while 1 and 0 both give 0.
    m_preRollCountdown = m_startPreroll < 1 ? 0 : m_startPreroll - 1;
}

// The segments are rebuilt before the ad slot and the tab beacon are chosen, since both names come
// from the selected category.
void VideoViewController::viewWillAppear(bool animated)
{
    NRVContentViewController::viewWillAppear(animated);
    startListening();
    updateSegments();
    emitBeacon("video:displayed");
    attemptToSetSlotNameRefreshAd(adSlotName(selectedVideoCategory()), false);
    emitBeaconForEvent(Event::TabShown);
    setDarkGlass(true);
}

void VideoViewController::viewDidAppear(bool animated)
{
    NRVContentViewController::viewDidAppear(animated);
    m_prerollVideoCounter = 0;
    // Has to be cleared before playback starts, because viewWillDisappear sets it and
    // onVideoCompleted does nothing while it is set.
    m_stopPlayingVideos = false;
    // The player is built once and reused on later appearances.
    if (!m_videoPlayback)
        buildPlayer();
    // Laying out also rebuilds the segments and reloads m_videos when the outlets and the player
    // exist, so the list is checked after it.
    layOutPlayerSegmentsAndTable();
    if (!m_videos.empty()) {
        m_currentVideoIndex = 0;
        playVideoAsFirstVideo(m_videos[0], true);
    }
}

// Does nothing without the videoFrame outlet. m_videoPlayback then stays null, and the layout and
// playback methods return early on that.
void VideoViewController::buildPlayer()
{
    if (!videoFrame)
        return;
    m_videoPlayback = KZVideoPlayer::createWithFrame(videoFrame->bounds());
    m_videoPlayback->setDelegate(weakAs<VideoViewController>());
    // The player is owned by this screen, so a strong capture here would form a cycle in which
    // neither is released.
    m_videoPlayback->setCompleteCallback([self = weakAs<VideoViewController>()](const platform::URL&) {
        if (auto screen = self.lock())
            screen->onVideoCompleted(screen->m_videoPlayback);
    });
    m_videoPlayback->setStatusBarOffset(0);
    m_videoPlayback->setBackgroundColor(platform::Color::clearColor());
    auto busy = NRVMainBundle::localizedStringForKey("video.busylabel");
    m_videoPlayback->setBusyLabelText(busy);
    m_videoPlayback->setAdPlayingLabelText(busy);
    videoFrame->addSubview(m_videoPlayback);
}

// Stacks the segments under the player and the table under the segments. For a view at y 0 that is
// 480 high, a player at y 0 that is 180 high and a control 30 high, the control starts at 180 and
// the table at 210 with a height of 270.
void VideoViewController::layOutPlayerSegmentsAndTable()
{
    auto screenView = view();
    if (!segmentControl || !videoTable || !m_videoPlayback)
        return;
    auto bounds = screenView->frame();
    auto player = m_videoPlayback->frame();
    segmentControl->layer()->setZPosition(2.0);
    segmentControl->setFrame({ kSegmentInset, bounds.origin.y + player.origin.y + player.size.height,
        bounds.size.width - 2 * kSegmentInset, kSegmentHeight });
    updateSegments();
    // Read back after the segments are rebuilt, so the table is placed by the frame the control
    // has at that point.
    auto control = segmentControl->frame();
    videoTable->layer()->setZPosition(1.0);
    videoTable->setFrame({ 0, bounds.origin.y + control.origin.y + control.size.height, bounds.size.width,
        bounds.size.height - control.size.height - player.size.height });
}

void VideoViewController::viewWillDisappear(bool animated)
{
    // Set before stop, so that a completion callback arriving from it cannot start the next clip
    // on a screen that is going away.
    m_stopPlayingVideos = true;
    if (m_videoPlayback)
        m_videoPlayback->stop();
    stopListening();
    NRVContentViewController::viewWillDisappear(animated);
}

void VideoViewController::viewDidUnload()
{
    // viewDidLoad appends its observations again when the view is loaded anew; keeping the old
    // ones would let them pile up.
    m_observations.clear();
    stopListening();
    segmentControl = nullptr;
    videoTable = nullptr;
    videoFrame = nullptr;
    NRVContentViewController::viewDidUnload();
}

void VideoViewController::startListening()
{
    SeasonalPageSupport::startListening(m_locationForwarder, weakAs<VideoViewController>());
}

void VideoViewController::stopListening() { SeasonalPageSupport::stopListening(m_locationForwarder); }

// Turns the selected segment into a category number. With no control, no selection or an index
// past the mapping it answers with the first segment's category, which is -1 while the mapping is
// empty, so callers must cope with -1.
int32_t VideoViewController::selectedVideoCategory() const
{
    int index = segmentControl ? segmentControl->selectedSegmentIndex() : -1;
    if (index < 0 || index >= kSegmentCount)
        return m_segmentMapping[0];
    return m_segmentMapping[size_t(index)];
}

// An index beyond the existing segments is ignored, so asking for 0 on an empty control has no
// effect.
void VideoViewController::setChosenSegment(int index)
{
    if (segmentControl && index < segmentControl->numberOfSegments())
        segmentControl->setSelectedSegmentIndex(index);
}

// Rebuilds the mapping and the control from the configured sections and then reloads the clips.
// The user's category is kept by number rather than by position: if world moves from index 2 to
// index 1, index 1 becomes selected. If the category is gone, the first segment is chosen.
void VideoViewController::updateSegments()
{
    NRVContentViewController::updateSegments();
    // Must be read before the mapping and the control are emptied, since the selected category is
    // worked out from both.
    int32_t remembered = selectedVideoCategory();
    m_segmentMapping.fill(-1);
    if (segmentControl)
        segmentControl->removeAllSegments();
    std::vector<std::string> names;
    for (auto& section : sections())
        names.push_back(section->sectionName().value_or(""));
    // Nothing is shown for local until m_currentLocation lies in the United States, which is why
    // locationDataChanged calls this method again.
    auto mapping = segmentMappingForSections(names, isUnitedStates(m_currentLocation));
    int chosen = 0;
    for (int index = 0; index < kSegmentCount && mapping[size_t(index)] >= 0; ++index) {
        int32_t category = mapping[size_t(index)];
        m_segmentMapping[size_t(index)] = category;
        if (segmentControl)
            segmentControl->insertSegmentWithTitleAtIndexAnimated(
                NRVMainBundle::localizedStringForKey(namesOf(category).segmentTitleKey), index, false);
        if (category == remembered)
            chosen = index;
    }
    setChosenSegment(chosen);
    loadVideos();
}

// Replaces the list with what the services hold now and does not start a fetch. The table is
// reloaded after the swap because its row count and cells come from m_videos.
void VideoViewController::loadVideos()
{
    Videos videos;
    switch (selectedVideoCategory()) {
    case 0:
        videos = NRVMustSeeVideoService::sharedInstance()->availableVideos();
        break;
    case 1: {
        // Local clips come first, then regional, then national; this is the order of the rows and
        // of continuous playback. Clips found in more than one list are not merged.
        videos = NRVLocalVideoService::sharedInstance()->videosForLocation(m_currentLocation);
        auto regional = NRVRegionalVideoService::sharedInstance()->videosForLocation(m_currentLocation);
        auto national = NRVUSVideoService::sharedInstance()->availableVideos();
        videos.insert(videos.end(), regional.begin(), regional.end());
        videos.insert(videos.end(), national.begin(), national.end());
        break;
    }
    case 2:
        videos = NRVWorldVideoService::sharedInstance()->availableVideos();
        break;
    case 3:
        videos = NRVOnTVVideoService::sharedInstance()->availableVideos();
        break;
    // Reached with category -1, when no segment could be mapped; the must-see clips then fill the
    // table.
    default:
        setChosenSegment(0);
        videos = NRVMustSeeVideoService::sharedInstance()->availableVideos();
        break;
    }
    m_videos = std::move(videos);
    if (videoTable)
        videoTable->reloadData();
}

// Asks the service behind the selected category for new clips and leaves m_videos alone. The rows
// change later, through the notification that viewDidLoad observes.
void VideoViewController::refreshVideos()
{
    switch (selectedVideoCategory()) {
    case 0:
        NRVMustSeeVideoService::sharedInstance()->refresh();
        break;
    // The local category asks for no refresh here, so its rows stay as loadVideos last filled
    // them.
    case 1:
        break;
    case 2:
        NRVWorldVideoService::sharedInstance()->refresh();
        break;
    case 3:
        NRVOnTVVideoService::sharedInstance()->refresh();
        break;
    default:
        setChosenSegment(0);
        NRVMustSeeVideoService::sharedInstance()->refresh();
        break;
    }
}

void VideoViewController::emitBeaconForEvent(Event event) { emitBeacon(beaconName(event, selectedVideoCategory())); }

// Handles a change made by the user. updateSegments sets the selection in code and calls
// loadVideos itself, so the beacons and the ad slot change belong here.
void VideoViewController::segmentedControlValueChanged()
{
    if (videoTable)
        videoTable->setContentOffset({ 0, 0 });
    emitBeaconForEvent(Event::SegmentPressed);
    emitBeaconForEvent(Event::SegmentShown);
    attemptToSetSlotNameRefreshAd(adSlotName(selectedVideoCategory()), false);
    setDarkGlass(true);
    m_currentVideoIndex = 0;
    loadVideos();
    m_videoPrerollSectionForAd = preRollSection(selectedVideoCategory());
}

void VideoViewController::showNoVideoAlert()
{
    auto alert = platform::AlertView::create(NRVMainBundle::localizedStringForKey("video.alert.novideoavailable"),
        NRVMainBundle::localizedStringForKey("video.alert.novideoavailable.location"), {},
        NRVMainBundle::localizedStringForKey("OK"));
    alert->show();
}

// Prepares and starts one clip; asFirst is handed on and picks how the player is started. A
// missing clip or address shows the alert and returns without starting anything, so continuous
// playback ends there until another clip is chosen.
void VideoViewController::playVideoAsFirstVideo(const std::shared_ptr<VideoItem>& video, bool asFirst)
{
    if (!video || !video->videoURL()) {
        // Alerts are user interface and belong on the main thread, so a call from another thread
        // queues it there.
        if (platform::isMainThread())
            showNoVideoAlert();
        else
            platform::DispatchQueue::main()->async(showNoVideoAlert);
        return;
    }
    auto beacons = NRVBeaconService::sharedInstance();
    // The title, identifier and category are handed over before the started beacon is emitted, so
    // that they describe this clip and not the previous one.
    beacons->setVideoTitle(video->title());
    beacons->setVideoClipId(video->clipID());
    beacons->setVideoCategory(beaconCategory(video->category()));
    emitBeacon("video:started");
    m_currentVideoTitle = video->title();
    // The clip's own address is set first and is replaced below only if the ad template yields a
    // usable one, so a failure in the ad setup still leaves something to play.
    m_currentVideoURL = video->videoURL();

    if (NRVSettingsService::sharedInstance()->areAdsEnabled()) {
        auto slotName = preRollSection(selectedVideoCategory());
        auto parameters = std::dynamic_pointer_cast<AdParametersService>(beacons->adParameters());
        auto config = NRVAdConfigService::sharedInstance()->adConfig();
        if (parameters && config && config->gptUrl()) {
            auto screen = platform::Screen::bounds();
            // The screen size and ad unit must be set before adSubstitutions is read a few lines
            // on, as those values fill the template.
            parameters->setAdSubstutionsWithSizeAdUnit(
                screen.width, screen.height, NRVAdManager::sharedNRVAdManager()->adUnitIDForSlotName(slotName));
            if (auto address = adTargetedVideoURL(
                    *config->gptUrl(), parameters->adSubstitutions(), video->clipID(), *m_currentVideoURL))
                m_currentVideoURL = address;
            else
                platform::log("The video ad template does not make a web address; the clip plays without it");
            emitBeacon("ad-requested");
        }
    }
    platform::logFormat("Video URL: %@", *m_currentVideoURL);
    startCurrentVideoOrPreRollAsFirst(asFirst);
}

// Starts m_currentVideoURL, which the caller must have set; without an address or a player it
// returns quietly. A first clip is set and then played, while a following clip goes to the player
// in a single playURL call.
void VideoViewController::startCurrentVideoOrPreRollAsFirst(bool asFirst)
{
    if (!m_videoPlayback || !m_currentVideoURL)
        return;
    m_videoPlayback->setHidden(false);
    if (asFirst) {
        m_videoPlayback->setVideoUrl(m_currentVideoURL);
        m_videoPlayback->play();
    } else
        m_videoPlayback->playURL(m_currentVideoURL);
    createAudioSession();
}

// Moves on to the next clip and wraps at the end: with 3 clips, index 0 leads to 1 and index 2
// back to 0. A single clip therefore repeats, and an index left over from a longer list also
// returns to 0.
void VideoViewController::onVideoCompleted(const std::shared_ptr<KZVideoPlayer>& player)
{
    if (m_stopPlayingVideos)
        return;
    if (!player) {
        if (m_prerollInterval == m_preRollCountdown)
            attemptToSetSlotNameRefreshAd(preRollSection(selectedVideoCategory()), true);
        return;
    }
    if (m_videos.empty()) {
        m_currentVideoIndex = 0;
        return;
    }
    m_currentVideoIndex = m_currentVideoIndex + 1 >= m_videos.size() ? 0 : m_currentVideoIndex + 1;
    playVideoAsFirstVideo(m_videos[m_currentVideoIndex], false);
}

void VideoViewController::createAudioSession()
{
    auto session = platform::AudioSession::sharedInstance();
    session->setActiveError(true);
    // The category is set only when audio input is available, and a failure is logged without
    // stopping playback.
    if (session->inputIsAvailable() && !session->setCategoryError(platform::AVAudioSessionCategoryAmbient))
        platform::log("AVAudio Error");
}

// Locations are compared by identifier, so a new object for the same place does not rebuild the
// segments. A null or unchanged location keeps m_currentLocation and just asks the service for
// fresh clips.
void VideoViewController::locationDataChanged(const std::shared_ptr<NRVLocation>& location)
{
    if (location && (!m_currentLocation || location->identifierAsString() != m_currentLocation->identifierAsString())) {
        m_currentLocation = location;
        updateSegments();
        return;
    }
    refreshVideos();
}

int VideoViewController::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    return static_cast<int>(m_videos.size());
}

std::shared_ptr<platform::TableViewCell> VideoViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath)
{
    auto cell = NRVTableViewCell::cellFromTableView<VideoViewCell>(&table);
    // The list may have become shorter than the table expects; the cell is then returned unfilled
    // instead of reading past the end.
    if (!cell || indexPath.row < 0 || size_t(indexPath.row) >= m_videos.size())
        return cell;
    auto& video = m_videos[size_t(indexPath.row)];
    if (cell->caption)
        cell->caption->setText(video->title().value_or(""));
    if (cell->thumbnail) {
        if (video->thumbnailURL())
            platform::ImageViewLoader::setImageWithURL(cell->thumbnail, *video->thumbnailURL());
        else {
            // A cell may have shown another clip before. Without the cancel, an earlier load could
            // finish late and put that clip's picture in this row.
            platform::ImageViewLoader::cancelImageLoad(*cell->thumbnail);
            cell->thumbnail->setImage(nullptr);
        }
    }
    // Stamps the clip with the category it is listed under, which playVideoAsFirstVideo later
    // reports to the beacon service.
    video->setCategory(selectedVideoCategory());
    return cell;
}

std::optional<double> VideoViewController::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath&)
{
    // Measuring loads a whole cell, so it is done once and the height is shared by all rows.
    if (!m_cellHeight)
        m_cellHeight = VideoViewCell::cellHeight();
    return m_cellHeight;
}

void VideoViewController::tableViewDidSelectRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath)
{
    emitBeaconForEvent(Event::RowChosen);
    // Continuous playback goes on from here: after row 2 finishes, row 3 follows if there is one.
    // A negative row turns into a huge unsigned number and fails the range check below.
    m_currentVideoIndex = size_t(indexPath.row);
    if (m_currentVideoIndex < m_videos.size())
        playVideoAsFirstVideo(m_videos[m_currentVideoIndex], true);
    table.deselectRowAtIndexPathAnimated(indexPath, true);
}

// Compares the resting offset with the one stored last time. Going from 120 to 40 reports a scroll
// up, 40 to 120 a scroll down, and an equal offset reports nothing.
void VideoViewController::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    double offset = scrollView.contentOffset().y;
    if (m_contentOffset > offset)
        emitBeaconForEvent(Event::ScrolledUp);
    else if (m_contentOffset < offset)
        emitBeaconForEvent(Event::ScrolledDown);
    m_contentOffset = offset;
}

// Starts a refresh and arranges two ends for the animation: a short delay on the control itself
// and a timeout timer on the screen. Neither waits for the clips to arrive.
void VideoViewController::dropViewDidBeginRefreshing(const std::shared_ptr<platform::RefreshControl>& control)
{
    // A timer left from an earlier pull would otherwise fire during this refresh and end its
    // animation early.
    if (m_refreshTimer)
        std::exchange(m_refreshTimer, nullptr)->invalidate();
    if (control && control->isRefreshing()) {
        platform::dispatchAfter(kRefreshEndDelay, platform::DispatchQueue::main(),
            [weakControl = std::weak_ptr<platform::RefreshControl>(control)] {
                if (auto refresh = weakControl.lock())
                    refresh->endRefreshing();
            });
    }
    emitBeaconForEvent(Event::PullToRefresh);
    refreshVideos();
    m_refreshTimer = platform::Timer::scheduledTimer(
        kRefreshTimeout, false, [self = weakAs<VideoViewController>()](platform::Timer&) {
            if (auto screen = self.lock())
                screen->stopPullDownAnimation();
        });
}

// Runs when the timeout fires. The member is emptied before the timer is invalidated, so no used
// timer stays behind for the next pull to find.
void VideoViewController::stopPullDownAnimation()
{
    if (m_refreshTimer)
        std::exchange(m_refreshTimer, nullptr)->invalidate();
    if (m_refreshControl)
        m_refreshControl->endRefreshing();
}

// Clears the banner, table and segments away as the rotation begins; playerWillCollapse brings
// them back when the status bar is in portrait.
void VideoViewController::willRotateToInterfaceOrientationDuration(
    platform::InterfaceOrientation, platform::TimeInterval)
{
    if (auto master = root())
        master->hideBannerAds(true);
    if (videoTable)
        videoTable->setHidden(true);
    if (segmentControl)
        segmentControl->setHidden(true);
}

void VideoViewController::videoAdClicked(const std::optional<platform::URL>&) { emitBeacon("video:ad-pressed"); }

void VideoViewController::displayCompanionAd(const std::vector<std::shared_ptr<KZVMAPCompanion>>&)
{
    emitBeacon("video:companion-ad-displayed");
}

void VideoViewController::companionAdClicked(const std::shared_ptr<KZVMAPCompanion>&)
{
    emitBeacon("video:companion-ad-pressed");
}

void VideoViewController::dismissCompanionAd() { emitBeacon("video:companion-ad-dismissed"); }

// Hides the status bar for the expanded player; playerWillCollapse undoes this.
std::optional<bool> VideoViewController::playerWillExpand()
{
    emitBeacon("video:player-expand");
    platform::Application::sharedApplication()->setStatusBarHidden(true);
    return true;
}

// Restores the screen around the player and returns the frame it should shrink to, or nothing when
// the videoFrame outlet is gone. Outside portrait the table, segments and banner stay as they are
// and m_playerInCollapseMode is set instead.
std::optional<platform::Rect> VideoViewController::playerWillCollapse()
{
    emitBeacon("video:player-collapsed");
    auto application = platform::Application::sharedApplication();
    application->setStatusBarHidden(false);
    if (isPortrait(application->statusBarOrientation())) {
        if (videoTable)
            videoTable->setHidden(false);
        if (segmentControl)
            segmentControl->setHidden(false);
        if (auto master = root())
            master->hideBannerAds(false);
    } else
        m_playerInCollapseMode = true;
    if (!videoFrame)
        return std::nullopt;
    return videoFrame->frame();
}

// These player callbacks only report beacons; moving to the next clip is left to the completion
// callback set in buildPlayer.
void VideoViewController::videoStarted() { emitBeacon("video:started"); }
void VideoViewController::videoFinished() { emitBeacon("video:finished"); }
void VideoViewController::videoStopped() { emitBeacon("video:stopped"); }
void VideoViewController::videoPaused() { emitBeacon("video:paused"); }
void VideoViewController::adStarted() { emitBeacon("video:ad-started"); }
void VideoViewController::adCompleted() { emitBeacon("video:ad-completed"); }
void VideoViewController::videoEncounteredError(const platform::Error&) { emitBeacon("video:encountered-error"); }
void VideoViewController::videoHasIssues(const std::vector<std::string>&) { emitBeacon("video:has-issues"); }

// Both pre-roll outcomes lead to the same start, so the clip plays whether or not a pre-roll was
// found.
void VideoViewController::videoPreRollDataLoaded(const std::shared_ptr<VideoPreRoll>&)
{
    startCurrentVideoOrPreRollAsFirst(true);
}

void VideoViewController::videoPreRollNotAvailable(const std::shared_ptr<VideoPreRoll>&)
{
    m_currentPreRoll = nullptr;
    startCurrentVideoOrPreRollAsFirst(true);
}
