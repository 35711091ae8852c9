#include "app/tour/NRVScreenshotTour.h"

#include "app/data/NRVLocation.h"
#include "app/features/inseason/FluActivityViewController.h"
#include "app/features/inseason/InSeasonStormDeskPage.h"
#include "app/features/inseason/InSeasonViewController.h"
#include "app/features/inseason/PollenViewController.h"
#include "app/features/marine/MarineView.h"
#include "app/features/severe/SevereAlertDetailView.h"
#include "app/features/severe/SevereAlertTableView.h"
#include "app/features/severe/SevereAlertViewController.h"
#include "app/features/storms/NRVImageGallery.h"
#include "app/features/storms/SDImageGallery.h"
#include "app/features/storms/SDModalImageViewController.h"
#include "app/features/storms/SDViewToolController.h"
#include "app/maps/MapOptionsViewController.h"
#include "app/maps/NRVMapCache.h"
#include "app/maps/MapSectionViewController.h"
#include "app/maps/NRVAnimationManager.h"
#include "app/maps/NRVMapLayer.h"
#include "app/maps/NRVMapViewController.h"
#include "app/maps/NRVTileOverlay.h"
#include "app/services/NRVMainBundle.h"
#include "app/shell/NRVMasterViewController.h"
#include "app/tour/NRVTourGuide.h"
#include "app/tour/NRVTourWaits.h"
#include "app/video/VideoViewCell.h"
#include "app/video/VideoViewController.h"
#include "kzcore/video/KZVideoPlayer.h"
#include "kzcore/video/KZVideoPlayerOverlayViewController.h"
#include "platform/base/Format.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ImageViewLoader.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalPanelView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

// The sample place with one severe alert and marine forecasts.
constexpr const char* kBeachPlaceKey = "USFL0481";
constexpr const char* kBeachPlaceName = "Miami Beach";

bool isShown(const std::shared_ptr<platform::View>& view)
{
    return view && view->window() && !view->isHidden() && view->alpha() > 0;
}

// MARK: Maps

std::shared_ptr<NRVTileOverlay> tileOverlayOf(const MapSectionViewController& tab)
{
    auto& map = *tab.mapViewController();
    if (!map.mapConfig() || !map.mapLayer())
        return nullptr;
    return std::dynamic_pointer_cast<NRVTileOverlay>(map.currentOverlay());
}

// A frame is shown once one of its tiles is drawn or failed: a slow or failing tile server leaves
// gaps, and the map is photographed as it then is.
bool radarFrameShown(const MapSectionViewController& tab)
{
    auto overlay = tileOverlayOf(tab);
    return overlay && overlay->hasTileOutcome();
}

// The loop's bar stands at its end on the newest frame, and only there.
bool loopShowsNewestFrame(const MapSectionViewController& tab)
{
    return tab.animationsOn() && tab.animationProgressView && tab.animationProgressView->progress() >= 1;
}

// The layers' rows in the map options.
constexpr int kRadarLayer = 0;
constexpr int kSatelliteLayer = 1;

std::shared_ptr<MapOptionsViewController> openMapOptions(NRVTourGuide& guide, MapSectionViewController& tab)
{
    if (!guide.tap(tab.showOptionsButton, "the map options"))
        return nullptr;
    auto options = std::dynamic_pointer_cast<MapOptionsViewController>(
        guide.waitForPopup("the map options popup", "MapOptionsViewController"));
    if (!options)
        return nullptr;
    // The popup stops the loop when it opens; one still running is stopped with the play button.
    if (tab.animationsOn())
        guide.tap(tab.playButton, "stop");
    if (!guide.waitFor("the loop to stop", [&] { return !tab.animationsOn(); }))
        return nullptr;
    return options;
}

bool chooseMapLayer(NRVTourGuide& guide, MapSectionViewController& tab, MapOptionsViewController& options, int row)
{
    auto layer = MapOptionsViewController::orderedLayerKeys()[static_cast<size_t>(row)];
    // The rows come with the map configuration, which the popup may still be asking for.
    if (!guide.tapRow(options.optionsTable,
            platform::IndexPath::indexPathForRowInSection(row, MapOptionsViewController::LayerSection),
            "the row of the layer " + layer + " in the map options"))
        return false;
    if (!guide.closePopups("mapOptionsClose"))
        return false;
    if (!guide.waitFor("the map on the layer " + layer, [&] {
            auto& map = *tab.mapViewController();
            auto shown = map.mapLayer() ? map.mapLayer()->layerType() : std::nullopt;
            return shown && *shown == layer && tileOverlayOf(tab);
        }))
        return false;
    guide.waitForContent("the first frame of the layer " + layer, [&] { return radarFrameShown(tab); });
    return true;
}

bool tourMaps(NRVTourGuide& guide)
{
    auto tab = std::dynamic_pointer_cast<MapSectionViewController>(guide.showTab("maps"));
    if (!tab)
        return false;
    // The configuration may have been asked for when the tab first opened, before this tour: the
    // wait hears that request too.
    if (!guide.waitFor("the map configuration and its radar layer", [&] { return tileOverlayOf(*tab) != nullptr; },
            { NRVMapCache::sharedInstance()->configurationWork() }))
        return false;
    // The first tiles are in; the rest of the visible ones follow within a moment.
    if (guide.waitForContent("the latest radar frame", [&] { return radarFrameShown(*tab); }))
        guide.context().settle(1);
    guide.screenshot("maps-radar");

    // Plays the loop, as a person would: a tap on play, and for places in the US the answer to
    // whether to play the past or the forecast.
    auto& driver = guide.context().driver;
    auto play = [&guide, &driver, &tab] {
        if (!guide.tap(tab->playButton, "play"))
            return false;
        if (!guide.waitFor("the loop to start or its question",
                [&] { return driver.shownPanel() != nullptr || tab->animationsOn(); }))
            return false;
        if (driver.shownPanel()) {
            auto past = NRVMainBundle::localizedStringForKey("maps.futureAnimationDialog.pastOption");
            if (!driver.answerPanelWithButtonTitle(past)) {
                guide.step("the action sheet has no answer \"" + past + "\"");
                return false;
            }
            guide.step("answered the action sheet with \"" + past + "\"");
        }
        if (!tab->mapViewController()->animationManager()) {
            guide.step("the map has no loop to play");
            return false;
        }
        return true;
    };
    if (!play())
        return false;
    bool isLooping = NRVTourWaits::waitForLoopFrames(
        guide,
        [&] {
            auto manager = tab->mapViewController()->animationManager();
            if (!manager)
                return NRVTourWaits::LoopFrameCount { 0, 0, false };
            return NRVTourWaits::LoopFrameCount { manager->framesRendered(), manager->framesFailed(),
                tab->animationsOn() };
        },
        NRVTourWaits::kLoopFramesBeforePlay, play);
    // The loop plays on while the screen settles, as far as the run's clock went meanwhile: it is
    // photographed on its newest frame, where each pass begins and pauses. A loop without its frames
    // never gets there: it is photographed with the frames that came.
    if (isLooping)
        guide.screenshot("maps-loop", [&] { return loopShowsNewestFrame(*tab); });
    else
        guide.screenshot("maps-loop");

    auto options = openMapOptions(guide, *tab);
    if (!options)
        return false;
    guide.screenshot("maps-options");
    // Another layer chosen in the options; the map shows its first frame once the popup is closed.
    if (!chooseMapLayer(guide, *tab, *options, kSatelliteLayer))
        return false;
    guide.screenshot("maps-satellite");
    // The layer is kept as a setting: radar again, as the tour found it. A run stopped before this
    // leaves satellite kept, and the next run begins on radar all the same.
    options = openMapOptions(guide, *tab);
    return options && chooseMapLayer(guide, *tab, *options, kRadarLayer);
}

// MARK: Video

bool thumbnailsShown(VideoViewController& tab)
{
    auto& table = *tab.videoTable;
    auto rows = table.indexPathsForVisibleRows();
    if (tab.videos().empty() || rows.empty())
        return false;
    return std::all_of(rows.begin(), rows.end(), [&](const platform::IndexPath& row) {
        auto cell = std::dynamic_pointer_cast<VideoViewCell>(table.cellForRowAtIndexPath(row));
        return cell && cell->thumbnail
            && (cell->thumbnail->image() || !platform::ImageViewLoader::isLoading(*cell->thumbnail));
    });
}

std::shared_ptr<KZVideoPlayerOverlayViewController> overlayOf(const VideoViewController& tab)
{
    auto player = tab.videoPlayback();
    return player ? player->overlayController() : nullptr;
}

// The player photographed with its control strip shown whole; a player without a strip as it is.
void photographWithControls(NRVTourGuide& guide, VideoViewController& tab, const std::string& name)
{
    auto player = tab.videoPlayback();
    guide.screenshot(
        name, player && player->overlayController() ? NRVTourWaits::controlsBroughtBack(guide, *player) : nullptr);
}

// Where the clip's content is photographed, in seconds of the content: each picture shows the knob
// and the time at its own point of the clip, all before the content's first mid-roll at 0:30.
constexpr double kContentShownAt = 1.25;
constexpr double kFullScreenShownAt = 2.25;
constexpr double kLocalListShownAt = 3.25;

// Tries at reaching the player's full-screen control before the tour gives up.
constexpr int kStripAttempts = 3;

bool tourVideo(NRVTourGuide& guide)
{
    auto tab = std::dynamic_pointer_cast<VideoViewController>(guide.showTab("video"));
    if (!tab)
        return false;
    if (!guide.waitFor("the four video segments and the must-see list", [&] {
            return tab->segmentControl->numberOfSegments() == VideoViewController::kSegmentCount
                && tab->selectedVideoCategory() == 0 && !tab->videos().empty();
        }))
        return false;
    // A list kept from an earlier run names that run's sample server; a pull fetches it anew, and a
    // tap on its first row plays the first clip from the fresh list.
    if (!guide.context().driver.pullToRefresh(tab->videoTable)) {
        guide.step("could not pull the video list");
        return false;
    }
    guide.step("pulled the video list to refresh it");
    guide.waitForContent("the must-see list's thumbnails", [&] { return thumbnailsShown(*tab); });
    if (!guide.tap(tab->videoTable->cellForRowAtIndexPath({ 0, 0 }), "the first clip"))
        return false;
    auto player = tab->videoPlayback();
    if (!player) {
        guide.step("the video tab has no player");
        return false;
    }
    // However the tour leaves the player, a clip it held plays on.
    NRVTourWaits::ClipRelease release(*player);
    // The pre-roll is held at its set point once it plays; one that never plays is photographed as
    // the player is, and the tour goes on to the clip.
    auto holdPreroll = [&] { return NRVTourWaits::holdPrerollAtSetPoint(*player); };
    if (guide.waitForContent("the first clip's pre-roll", holdPreroll))
        guide.screenshot(
            "video-preroll", [&] { return holdPreroll() && NRVTourWaits::prerollShownAtSetPoint(*player); });
    else
        guide.screenshot("video-preroll");

    auto overlay = overlayOf(*tab);
    if (!overlay) {
        guide.step("the clip plays without its player's controls");
        return false;
    }
    if (!NRVTourWaits::holdClipAt(guide, *player, kContentShownAt))
        return false;
    photographWithControls(guide, *tab, "video-content");

    // The strip with the full-screen control fades after a while; a tap on the player brings it back.
    // The strip may start to fade just as it is reached; it is brought back and tried again.
    auto toggleFullScreen = [&](const std::string& what) {
        for (int attempt = 0; attempt < kStripAttempts; ++attempt) {
            // The control is tapped at the first moment the strip shows whole.
            if (!guide.waitFor("the player's controls", NRVTourWaits::controlsBroughtBack(guide, *player)))
                return false;
            auto toggle = overlay->fullScreenToggleButton();
            if (toggle && guide.context().driver.tapView(toggle)) {
                guide.step("tapped " + what);
                return true;
            }
        }
        return guide.tap(overlay->fullScreenToggleButton(), what);
    };
    if (!toggleFullScreen("the player's full-screen control"))
        return false;
    if (!guide.waitFor("the player full screen", [&] { return player->isFullScreen(); }))
        return false;
    guide.context().settle(KZVideoPlayer::kAnimationDuration);
    if (!NRVTourWaits::holdClipAt(guide, *player, kFullScreenShownAt))
        return false;
    photographWithControls(guide, *tab, "video-fullscreen");
    if (!toggleFullScreen("the player's collapse control"))
        return false;
    if (!guide.waitFor("the player back in the tab", [&] {
            return !player->isFullScreen() && isShown(tab->videoTable) && isShown(tab->segmentControl);
        }))
        return false;

    auto& mapping = tab->segmentMapping();
    int local = int(std::find(mapping.begin(), mapping.end(), 1) - mapping.begin());
    if (!guide.tapSegment(*tab->segmentControl, local, "local"))
        return false;
    if (!guide.waitFor("the local list", [&] { return tab->selectedVideoCategory() == 1 && !tab->videos().empty(); }))
        return false;
    // Its thumbnails come within a moment. The local feeds kept from an earlier run name that run's
    // sample server and are not fetched again by a pull, so their thumbnails may never come.
    for (int tick = 0; tick < 30 && !thumbnailsShown(*tab); ++tick)
        guide.context().settle(0.1);
    if (!thumbnailsShown(*tab)) {
        guide.step("the local list shows without its thumbnails");
        guide.contentMissing("the local list's thumbnails");
    }
    if (!NRVTourWaits::holdClipAt(guide, *player, kLocalListShownAt))
        return false;
    photographWithControls(guide, *tab, "video-local");

    guide.step("stopping the player");
    player->stop();
    return true;
}

// MARK: Severe alerts

std::shared_ptr<SevereAlertViewController> openSevereAlerts(NRVTourGuide& guide)
{
    auto& root = *guide.context().root;
    // The banner shows once the weather tab has told the root about the place's alerts. Without
    // it the tour sends the banner's own action, so the popup is still reached.
    for (int tick = 0; tick < 30 && !isShown(root.severeAlertView); ++tick)
        guide.context().settle(0.1);
    if (!isShown(root.severeAlertView) || !guide.tap(root.severeAlertDetailButton, "the severe-alert banner")) {
        guide.step("no severe-alert banner to tap; sending its action");
        root.severeAlertDetailPressed();
    }
    return std::dynamic_pointer_cast<SevereAlertViewController>(
        guide.waitForPopup("the severe-alert popup", "SevereAlertViewController"));
}

bool detailShown(const SevereAlertViewController& popup)
{
    auto detail = popup.severeAlertDetailView();
    return isShown(detail) && detail->frame().origin.x == 0;
}

// The share sheet of the alert shown, photographed and cancelled.
bool shareAlert(NRVTourGuide& guide, SevereAlertViewController& popup)
{
    if (!guide.tap(popup.shareButton, "the alert's share button"))
        return false;
    std::shared_ptr<platform::ActivityViewController> sheet;
    if (!guide.waitFor("the alert's share sheet",
            [&] { return (sheet = platform::ActivityViewController::presentedBy(popup)) != nullptr; }))
        return false;
    guide.screenshot("severe-share");
    sheet->cancel();
    return guide.waitFor("the share sheet to close", [&] { return !platform::ActivityViewController::presentedBy(popup); });
}

// The severe badge of the now page on screen: every place's page has one.
bool tapShownSevereBadge(NRVTourGuide& guide)
{
    auto& driver = guide.context().driver;
    std::shared_ptr<platform::View> badge;
    if (!guide.waitFor("the now page's severe badge", [&] {
            for (auto& view : driver.findViewsByClass(platform::Button::staticClassName())) {
                if (view->accessibilityIdentifier() == "severeBadgeButton" && isShown(view)
                    && driver.window()->bounds().contains(view->convertRectToView(view->bounds(), nullptr).center()))
                    return (badge = view) != nullptr;
            }
            return false;
        }))
        return false;
    return guide.tap(badge, "the now page's severe badge");
}

bool tourSevereAlerts(NRVTourGuide& guide)
{
    auto list = openSevereAlerts(guide);
    if (!list)
        return false;
    auto table = std::dynamic_pointer_cast<platform::TableView>(
        NRVTourGuide::findInside(list->view(), "severeTable"));
    if (!guide.waitFor("the list of alerts", [&] { return table && table->numberOfRowsInSection(0) > 1; }))
        return false;
    guide.screenshot("severe-list");
    if (!guide.tap(table->cellForRowAtIndexPath({ 0, 0 }), "the first alert"))
        return false;
    if (!guide.waitFor("the first alert's detail", [&] { return detailShown(*list); }))
        return false;
    guide.context().settle(SevereAlertViewController::kSlideDuration);
    guide.screenshot("severe-detail");
    if (!shareAlert(guide, *list))
        return false;
    // The first close goes back to the list, the second closes the popup.
    if (!guide.closePopups("closeButton", 2))
        return false;

    // The place with one alert, found as a person finds it. Its alert is not of the kind the header's
    // banner shows; the badge on its now page opens it.
    if (!guide.searchForPlace(kBeachPlaceName, kBeachPlaceKey))
        return false;
    if (!tapShownSevereBadge(guide))
        return false;
    auto single = std::dynamic_pointer_cast<SevereAlertViewController>(
        guide.waitForPopup("the severe-alert popup", "SevereAlertViewController"));
    if (!single)
        return false;
    if (!guide.waitFor("the one alert's detail", [&] { return detailShown(*single); }))
        return false;
    guide.screenshot("severe-single");
    return guide.closePopups("closeButton");
}

// MARK: Seasonal

std::shared_ptr<SDViewToolController> stormDeskOf(const InSeasonViewController& tab)
{
    auto page = std::dynamic_pointer_cast<InSeasonStormDeskPage>(tab.stormDesk());
    return page ? page->stormDesk() : nullptr;
}

bool firstStormImagesArrived(const SDViewToolController& desk)
{
    auto& storms = desk.activeAtlanticStormGalleryArray();
    auto satellite = desk.sdSatelliteImageGallery();
    if (storms.empty() || !satellite || satellite->images().empty() || !satellite->images().front())
        return false;
    auto gallery = storms.front()->stormGallery();
    return gallery && !gallery->images().empty() && gallery->images().front();
}

bool tapInSeasonSegment(NRVTourGuide& guide, InSeasonViewController& tab, int index, const std::string& what)
{
    if (!guide.tapSegment(*tab.sectionButtons, index, what))
        return false;
    guide.context().settle(InSeasonViewController::kPageSwitchDuration);
    return true;
}

bool tourStormDesk(NRVTourGuide& guide, InSeasonViewController& tab)
{
    if (tab.sectionButtons->selectedSegmentIndex() != tab.tropicalPageIndex()
        && !tapInSeasonSegment(guide, tab, tab.tropicalPageIndex(), "tropical"))
        return false;
    std::shared_ptr<SDViewToolController> desk;
    if (!guide.waitFor("the Storm Desk page", [&] { return (desk = stormDeskOf(tab)) && isShown(desk->view()); }))
        return false;
    if (desk->stormGroupSegmentedControl->selectedSegmentIndex() != 0
        && !guide.tapSegment(*desk->stormGroupSegmentedControl, 0, "Atlantic"))
        return false;
    guide.waitForContent("the first storm images", [&] { return firstStormImagesArrived(*desk); });
    guide.screenshot("seasonal-storm-desk");

    auto& driver = guide.context().driver;
    // The satellite gallery is made once the page has the storms' image lists.
    std::shared_ptr<NRVImageGallery> satellite;
    if (!guide.waitFor("the satellite gallery",
            [&] { return (satellite = desk->sdSatelliteImageGallery()) && satellite->imageScrollView; }))
        return false;
    driver.scrollTableToRow(desk->sdTableView, { 1, 0 });
    if (!guide.tap(satellite->imageScrollView, "the first satellite image"))
        return false;
    auto viewer = std::dynamic_pointer_cast<SDModalImageViewController>(
        guide.waitForPopup("the image viewer", "SDModalImageViewController"));
    if (!viewer)
        return false;
    guide.screenshot("seasonal-storm-image");
    // The done item is drawn in the navigation bar; an item the driver cannot reach is tapped itself.
    if (viewer->doneButton) {
        if (!driver.tapText(viewer->doneButton->title()))
            viewer->doneButton->tap();
        guide.step("tapped the image viewer's done item");
    }
    if (!guide.waitFor("the image viewer to close", [&] { return guide.context().root->popupViewControllers().empty(); }))
        return false;

    // The news popup opens without its news too, saying it has none.
    guide.waitForContent("the tropical news", [&] { return desk->tropicalNews() != nullptr; });
    // Below the storms the page shows its fixed galleries, then the preview of the tropical news
    // at its foot.
    auto& table = desk->sdTableView;
    double galleriesTop = table->rectForRowAtIndexPath({ 1, 0 }).y();
    driver.scrollBy(table, { 0, galleriesTop - table->contentOffset().y });
    guide.screenshot("seasonal-storm-desk-galleries");
    driver.scrollBy(desk->sdTableView, { 0, 10000 });
    if (!guide.tap(desk->tropicalUpdateSummaryButton, "the tropical news button"))
        return false;
    if (!guide.waitForPopup("the tropical-update popup", "SDTropicalUpdateViewController"))
        return false;
    guide.screenshot("seasonal-tropical-update");
    if (!guide.closePopups("closeButton"))
        return false;
    driver.scrollBy(desk->sdTableView, { 0, -10000 });

    // The Pacific basin, then the Atlantic again, where the page opens.
    if (!guide.tapSegment(*desk->stormGroupSegmentedControl, 1, "Pacific"))
        return false;
    if (!guide.waitFor(
            "the Pacific basin", [&] { return desk->stormGroupSegmentedControl->selectedSegmentIndex() == 1; }))
        return false;
    guide.waitForContent("the Pacific storms' galleries",
        [&] { return !desk->hasPacificStorm() || !desk->activePacificStormGalleryArray().empty(); });
    guide.screenshot("seasonal-storm-desk-pacific");
    return guide.tapSegment(*desk->stormGroupSegmentedControl, 0, "Atlantic");
}

bool tourSeasonal(NRVTourGuide& guide)
{
    auto tab = std::dynamic_pointer_cast<InSeasonViewController>(guide.showTab("inseason"));
    if (!tab || !tourStormDesk(guide, *tab))
        return false;

    if (!tapInSeasonSegment(guide, *tab, tab->pollenPageIndex(), "pollen"))
        return false;
    if (!guide.waitFor("the pollen page", [&] {
            auto page = tab->pollenViewController();
            return page && isShown(page->view()) && page->view()->alpha() == 1 && page->locationLabel
                && !page->locationLabel->text().empty();
        }))
        return false;
    guide.screenshot("seasonal-pollen");

    if (!tapInSeasonSegment(guide, *tab, tab->fluPageIndex(), "flu"))
        return false;
    std::shared_ptr<FluActivityViewController> flu;
    if (!guide.waitFor("the flu page's no-report view", [&] {
            flu = tab->fluViewController();
            return flu && isShown(flu->view()) && flu->view()->alpha() == 1 && isShown(flu->noReportView)
                && flu->fluReportImageView;
        }))
        return false;
    guide.waitForContent("the flu map or its error",
        [&] { return flu->fluReportImageView->image() || (flu->errorLabel && flu->errorLabel->alpha() > 0); });
    guide.screenshot("seasonal-flu");

    if (!guide.makePlaceCurrent(kBeachPlaceKey))
        return false;
    // The marine segment goes in once the place's record holds valid marine forecasts, at its
    // configured position or the last one when fewer segments stand.
    if (!guide.waitFor("the marine segment", [&] {
            return tab->marineSegmentIndex() >= 0 && isShown(tab->sectionButtons) && tab->sectionButtons->isEnabled();
        }))
        return false;
    if (!tapInSeasonSegment(guide, *tab, tab->marineSegmentIndex(), "marine"))
        return false;
    if (!guide.waitFor("the marine page", [&] {
            auto marine = tab->marineView();
            return isShown(marine) && marine->alpha() == 1 && marine->marineTable
                && marine->marineTable->numberOfRowsInSection(0) > 0;
        }))
        return false;
    guide.screenshot("seasonal-marine");
    return true;
}

bool runTour(NRVScreenshotTourContext& context, const std::string& name, bool (*tour)(NRVTourGuide&))
{
    context.step("tour of " + name);
    NRVTourGuide guide(context);
    bool went = tour(guide);
    if (!guide.finish())
        went = false;
    context.step(went ? "tour of " + name + " done" : "tour of " + name + " stopped early");
    return went;
}

} // namespace

namespace NRVScreenshotTour {

bool maps(NRVScreenshotTourContext& context) { return runTour(context, "the maps tab", tourMaps); }

bool video(NRVScreenshotTourContext& context) { return runTour(context, "the video tab", tourVideo); }

bool severeAlerts(NRVScreenshotTourContext& context)
{
    return runTour(context, "the severe alerts", tourSevereAlerts);
}

bool seasonal(NRVScreenshotTourContext& context) { return runTour(context, "the in-season tab", tourSeasonal); }
}
