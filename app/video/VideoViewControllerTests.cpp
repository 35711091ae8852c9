/*
 * These tests run the video tab against a simulated environment: a sandboxed resource bundle, a
 * controllable clock and a fake transport that answers by request path. The fixture first creates
 * the feed services, then sets the tab's sections and builds the tab, and its show() puts the tab
 * in a window and hands it a place. From there a test either touches the screen through the driver
 * or calls the controller's delegate methods directly. Results are read from the recorded beacons,
 * the fake root's call list, the transport's requests and the controller's accessors. Work is
 * queued, so a check on requests or playback usually needs the environment run until idle first.
 */
#include "app/video/VideoViewController.h"

#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/config/ApplicationConfigBuilder.h"
#include "app/config/NRVConfigurableApplicationSection.h"
#include "app/config/NRVConfigurableApplicationTab.h"
#include "app/config/NRVConfiguration.h"
#include "app/data/NRVLocation.h"
#include "app/services/NRVAppRemoteConfigServiceIOS.h"
#include "app/shell/NRVShellTestSupport.h"
#include "app/video/NRVLocalVideoService.h"
#include "app/video/NRVMustSeeVideoService.h"
#include "app/video/NRVOnTVVideoService.h"
#include "app/video/NRVRegionalVideoService.h"
#include "app/video/NRVUSVideoService.h"
#include "app/video/NRVWorldVideoService.h"
#include "app/video/VideoItem.h"
#include "app/video/VideoViewCell.h"
#include "kzcore/video/KZVideoPlayer.h"
#include "kzcore/video/KZVideoTestBundle.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/MainBundleImageProvider.h"
#include "platform/media/AudioSession.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/ReferencePicture.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using platform::FakeTransport;
using platform::TestEnvironment;
using Strings = std::vector<std::string>;
using Mapping = VideoViewController::SegmentMapping;

// Reads in binary mode, so the bytes come back unchanged. A file that can't be opened gives an
// empty string and no error, so a wrong path shows up only later, in a test that needs the
// content.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Builds an 86 by 48 picture with two flat halves. The buffer is one run of pixels, so i % 86 is
// the column: i = 130 gives column 44, which is past 42 and takes the second colour.
std::string thumbnailPicture()
{
    platform::PixelBuffer pixels(86, 48);
    for (size_t i = 0; i < pixels.pixels.size(); ++i)
        pixels.pixels[i] = (i % 86) < 43 ? 0xff3a7bd5u : 0xff6fb1e8u;
    auto bytes = platform::Image::imageWithPixels(std::move(pixels))->pngData();
    return std::string(bytes.begin(), bytes.end());
}

// The key joins the three parts with colons, an absent part leaving its place empty:
// "US:524:SOUTHEAST" for the fixture's default, "FR::" for a bare country. It is read back from
// the location because the arguments have already been moved from.
std::shared_ptr<NRVLocation> place(const std::string& country, std::optional<std::string> dma = std::nullopt,
    std::optional<std::string> region = std::nullopt)
{
    auto location = std::make_shared<NRVLocation>();
    location->setCountryCode(country);
    location->setDma(std::move(dma));
    location->setRegion9(std::move(region));
    location->setKey(country + ":" + location->dma().value_or("") + ":" + location->region9().value_or(""));
    return location;
}

// Installs a configuration for the default region with a single tab, whose title matches
// VideoViewController::sectionTitle(). The order of the names is the order of the segments; an
// empty list makes a tab without sections.
void configureVideoSections(const Strings& names)
{
    NRVConfigurableApplicationTab::Sections sections;
    for (auto& name : names) {
        auto section = std::make_shared<NRVConfigurableApplicationSection>();
        section->setSectionName(name);
        sections.push_back(section);
    }
    auto tab = std::make_shared<NRVConfigurableApplicationTab>();
    tab->setTitle(std::string("video"));
    tab->setSections(std::move(sections));
    auto configuration = std::make_shared<NRVConfiguration>();
    configuration->setTabs({ tab });
    NRVAppRemoteConfigServiceIOS::sharedInstance()->setConfigurationsByRegion(
        { { ApplicationConfigBuilder::kDefaultRegion, configuration } });
}

// The application's resources with the library's bundle inside, as the program installs them.
void installMainBundle(const TestEnvironment& env)
{
    // A copy, so nothing the services write can reach the source tree.
    auto main = env.sandbox() / "Norvane.app";
    std::filesystem::copy(NRV_APP_RESOURCES_DIR, main, std::filesystem::copy_options::recursive);
    std::filesystem::create_directory_symlink(NRV_KZCORE_RESOURCES_DIR, main / "KZCore.bundle");
    // The folders are filled before these paths are set, so a lookup made from here on finds the
    // complete bundle.
    platform::Bundle::setMainBundlePath(main);
    platform::ViewController::setMainBundleFolder(main);
    platform::MainBundleImageProvider::install();
}

// The video tab as the root shows it, the feeds' first copies loaded, the sample ad-insertion
// service and the thumbnails answering from the fake transport.
struct VideoTabFixture {
    // The order matters: the bundle and the responder have to be in place before the feed services
    // are created, since those load at creation, and the sections are configured before the tab
    // exists.
    explicit VideoTabFixture(Strings sections = { "mustsee", "local", "world", "ontv" })
    {
        installMainBundle(env);
        std::string vmap = fileText(std::filesystem::path(NRV_SOURCE_DIR) / "kzcore/testdata/vmap/served-preroll.xml");
        // The text is captured by value because it is local to the constructor, while the
        // thumbnail and the feed list are reached through this, so the fixture must stay where it
        // was built. The branches are tried in order and the first match answers.
        env.transport()->setResponder(
            [this, vmap](const platform::HTTPRequest& request) -> std::optional<FakeTransport::Answer> {
                auto path = request.url().path();
                FakeTransport::Answer answer;
                if (path.starts_with("/ads/vmap/"))
                    answer.body = vmap;
                else if (path.starts_with("/stream/"))
                    answer.body = KZVideoSampleClip::kStream;
                else if (path.starts_with("/video/thumbnails/"))
                    answer.body = thumbnail;
                else if (path.find("VideoService") != std::string::npos) {
                    // Feed downloads are noted and then refused, so the clips the tests see don't
                    // come from the transport. Downloads from earlier steps are in the list too,
                    // which is why a test clears it before the action it measures.
                    feedRequests.push_back(path);
                    answer.statusCode = 503;
                } else
                    answer.statusCode = 204;
                // A path that no branch knows ends here with 204 and no body, so unrelated
                // requests succeed quietly.
                return answer;
            });
        // The feeds load their first copies at creation.
        NRVMustSeeVideoService::sharedInstance();
        NRVOnTVVideoService::sharedInstance();
        NRVWorldVideoService::sharedInstance();
        NRVLocalVideoService::sharedInstance();
        NRVRegionalVideoService::sharedInstance();
        NRVUSVideoService::sharedInstance();
        NRVBeaconService::sharedInstance();
        // Lets the loading started by the services finish, so a test that replaces a feed's
        // content afterwards isn't overtaken by it.
        env.runUntilIdle();
        configureVideoSections(sections);
        root = NRVFakeAppDelegate::install();
        tab = NRVBaseViewController::viewControllerFromNib<VideoViewController>();
    }

    // The place is given to the tab directly, after the window is visible; a null place skips that
    // step. The default is a US place, so the local category has a segment, and its DMA and region
    // have clips of their own.
    void show(std::shared_ptr<NRVLocation> location = place("US", "524", "SOUTHEAST"))
    {
        window->setRootViewController(tab);
        window->makeKeyAndVisible();
        if (location)
            tab->locationDataChanged(location);
        env.runUntilIdle();
    }

    // Counts ad-insertion requests since the fixture was made, adding 1 for each matching path.
    // Clearing the beacons doesn't reset it, so the tests compare running totals: 1 after show(),
    // 2 after the next clip starts, and so on.
    size_t vmapRequests() const
    {
        size_t count = 0;
        for (auto& request : env.transport()->requests())
            count += request.request.url().path().starts_with("/ads/vmap/");
        return count;
    }
    Strings segmentTitles() const
    {
        Strings titles;
        for (int i = 0; i < tab->segmentControl->numberOfSegments(); ++i)
            titles.push_back(tab->segmentControl->titleForSegmentAtIndex(i));
        return titles;
    }
    Strings clipIDs() const
    {
        Strings ids;
        for (auto& video : tab->videos())
            ids.push_back(video->clipID().value_or("-"));
        return ids;
    }
    // A finger on the segment's middle.
    void chooseSegment(int index)
    {
        auto& control = *tab->segmentControl;
        // The segment's rectangle is in the control's own coordinates; converting it to a null
        // view gives window coordinates, which the tap needs.
        auto segment = control.convertRectToView(control.rectForSegmentAtIndex(index), nullptr);
        EXPECT_TRUE(driver.tapAtPoint(
            { segment.origin.x + segment.size.width / 2, segment.origin.y + segment.size.height / 2 }));
        env.runUntilIdle();
    }

    // Members are built in this order and destroyed in reverse. The environment comes first so
    // that it exists before, and outlasts, the recorder, the tab and the window; the window
    // precedes the driver, which is built from it.
    TestEnvironment env;
    NRVBeaconRecorder beacons;
    std::string thumbnail { thumbnailPicture() };
    Strings feedRequests;
    std::shared_ptr<NRVFakeRootScreen> root;
    std::shared_ptr<VideoViewController> tab;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    platform::ScreenDriver driver { window };
};

// The table checks the pure mapping and the second half checks what the control does with it.
// Unused places hold -1. Outside the US "local" makes no segment, so the later categories move up:
// {0, 1, 2, 3} becomes {0, 2, 3, -1}. "news" makes category 3 in the US and nothing elsewhere, and
// as a fifth section it is dropped.
TEST(VideoViewController, SegmentsFollowTheConfiguredSectionsAndThePlace)
{
    struct Case {
        const char* name;
        Strings sections;
        bool isUnitedStates;
        Mapping mapping;
    } cases[] = {
        { "Canada", { "mustsee", "local", "world", "ontv" }, false, { 0, 2, 3, -1 } },
        { "US", { "mustsee", "local", "world", "ontv" }, true, { 0, 1, 2, 3 } },
        { "news in the US", { "mustsee", "news" }, true, { 0, 3, -1, -1 } },
        { "news elsewhere", { "mustsee", "news" }, false, { 0, -1, -1, -1 } },
        { "five sections", { "mustsee", "local", "world", "ontv", "news" }, true, { 0, 1, 2, 3 } },
        { "none", {}, true, { -1, -1, -1, -1 } },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Scoped to the loop body, so each case's environment is gone before the fixture below
        // creates its own.
        TestEnvironment env;
        EXPECT_EQ(VideoViewController::segmentMappingForSections(test.sections, test.isUnitedStates), test.mapping);
    }

    // On the screen: a move to France keeps a category that still has a segment, else takes the first.
    VideoTabFixture f;
    f.show();
    EXPECT_EQ(f.segmentTitles(), (Strings { "Must See", "Local/US", "World", "On TV" }));
    // Segment 2 is World, category 2. In France the mapping is {0, 2, 3, -1}, which holds that
    // category at index 1, so the selected index must change from 2 to 1 for the same category to
    // stay chosen.
    f.chooseSegment(2);
    f.tab->locationDataChanged(place("FR"));
    EXPECT_EQ(f.tab->segmentMapping(), (Mapping { 0, 2, 3, -1 }));
    EXPECT_EQ(f.tab->segmentControl->selectedSegmentIndex(), 1);
    f.tab->locationDataChanged(place("US", "524", "SOUTHEAST"));
    // Category 1 has no segment in Canada, so this choice can't be carried over and the selection
    // falls back to index 0.
    f.chooseSegment(1);
    EXPECT_EQ(f.tab->selectedVideoCategory(), 1);
    f.tab->locationDataChanged(place("CA"));
    EXPECT_EQ(f.tab->segmentControl->selectedSegmentIndex(), 0);
    EXPECT_EQ(f.tab->selectedVideoCategory(), 0);
}

TEST(VideoViewController, AppearingLaysOutThePlayerAndPlaysTheFirstMustSeeClip)
{
    VideoTabFixture f;
    f.show();
    auto player = f.tab->videoPlayback();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->superview(), f.tab->videoFrame);
    EXPECT_EQ(player->frame(), f.tab->videoFrame->bounds());
    EXPECT_EQ(player->busyLabelText(), "Loading video");
    // The segments sit below the player and the table below them, both offset by the view's own y.
    auto screen = f.tab->view()->frame();
    // With a view 320 wide, the inset of 5 on both sides leaves segments 310 wide. The 210 in the
    // table's frame is the 180 above the segments plus their height of 30.
    EXPECT_EQ(
        f.tab->segmentControl->frame(), (platform::Rect { 5, screen.origin.y + 180, screen.size.width - 10, 30 }));
    EXPECT_EQ(f.tab->videoTable->frame(),
        (platform::Rect { 0, 2 * screen.origin.y + 210, screen.size.width, screen.size.height - 210 }));
    EXPECT_EQ(f.root->calls.front(), "slot video.mustsee");
    Strings expected { "video:displayed", "video:must-see:displayed", "video:started" };
    auto names = f.beacons.names();
    // Stops the test when there are fewer than three names, because the next check reads three
    // from the start. Later names are left out of the comparison, as the player may add its own.
    ASSERT_GE(names.size(), 3u) << ::testing::PrintToString(names);
    EXPECT_EQ(Strings(names.begin(), names.begin() + 3), expected);
    EXPECT_EQ(f.vmapRequests(), 1u);
    EXPECT_EQ(f.tab->currentVideoURL()->absoluteString(), "http://sample.norvane.test/od/auto/norvane/ms-001.m3u8");
    auto beaconService = NRVBeaconService::sharedInstance();
    EXPECT_EQ(beaconService->videoTitle(), "Rain & Snow Sweep the Plains");
    EXPECT_EQ(beaconService->videoCategory(), "MustSee");
    EXPECT_TRUE(platform::AudioSession::sharedInstance()->isActive());

    // The rows show the clips' titles and thumbnails.
    auto cell = std::dynamic_pointer_cast<VideoViewCell>(f.tab->videoTable->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->caption->text(), "Rain & Snow Sweep the Plains");
    EXPECT_TRUE(cell->thumbnail->image());
    EXPECT_EQ(f.tab->tableViewHeightForRowAtIndexPath(*f.tab->videoTable, { 0, 0 }), 60);
}

// The default place adds two clips ahead of the national list, so the first national clip is
// expected at index 2. The comparison is of shared pointers: the list must hold the service's own
// items, not copies.
TEST(VideoViewController, TheLocalCategoryListsTheLocalAndRegionalClipsBeforeTheNationalList)
{
    VideoTabFixture f;
    f.show();
    auto national = NRVUSVideoService::sharedInstance()->availableVideos();
    f.chooseSegment(1);
    ASSERT_EQ(f.tab->videos().size(), national.size() + 2);
    EXPECT_EQ(f.tab->videos()[2], national[0]);
    EXPECT_EQ(f.beacons.names().back(), "video:local:displayed");

    // A US place whose DMA and region have no clip: the national list alone.
    f.tab->locationDataChanged(place("US", "999", "NOWHERE"));
    EXPECT_EQ(f.tab->videos(), national);
}

TEST(VideoViewController, RowsAutoplayAndTheClipWithoutAnAddress)
{
    VideoTabFixture f;
    f.show();
    auto last = f.tab->videos().size() - 1;
    // The tap looks for the title on the screen, so the last row has to be scrolled into view
    // first.
    f.driver.scrollTableToRow(f.tab->videoTable, { 0, int(last) });
    f.beacons.clear();
    ASSERT_TRUE(f.driver.tapText(*f.tab->videos()[last]->title()));
    f.env.runUntilIdle();
    EXPECT_EQ(f.tab->currentVideoIndex(), last);
    EXPECT_EQ(f.beacons.names().front(), "video:must-see:video-selected");
    // The row is deselected once chosen, so no highlight stays behind in the table.
    EXPECT_FALSE(f.tab->videoTable->indexPathForSelectedRow());
    // One request came from show() playing the first clip, the second from the tapped row.
    EXPECT_EQ(f.vmapRequests(), 2u);

    // The last clip's end plays the first.
    f.tab->onVideoCompleted(f.tab->videoPlayback());
    f.env.runUntilIdle();
    EXPECT_EQ(f.tab->currentVideoIndex(), 0u);
    EXPECT_EQ(f.tab->currentVideoURL(), f.tab->videos()[0]->videoURL());
    EXPECT_EQ(f.vmapRequests(), 3u);

    // A clip without an address: the alert, nothing new plays.
    auto noAddress = std::make_shared<VideoItem>();
    noAddress->setTitle(std::string("Broken"));
    // Called directly because this item isn't in the list. The missing address has to be noticed
    // before a request is made, so the total stays at 3.
    f.tab->playVideoAsFirstVideo(noAddress, true);
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Video not available");
    EXPECT_EQ(alerts[0]->buttonTitles(), Strings { "OK" });
    EXPECT_TRUE(f.driver.answerAlert(0));
    EXPECT_EQ(f.vmapRequests(), 3u);

    // Hidden, a clip's end plays nothing.
    f.tab->viewWillDisappear(false);
    f.tab->onVideoCompleted(f.tab->videoPlayback());
    f.env.runUntilIdle();
    EXPECT_EQ(f.vmapRequests(), 3u);
}

// The world feed is replaced after the fixture has loaded it and before the tab is shown, so the
// tab opens on an empty list. A clip's end then has no next clip to wrap round to: the index must
// stay 0 and nothing may be requested.
TEST(VideoViewController, AnEmptyListNeitherPlaysNorAutoplays)
{
    VideoTabFixture f(Strings { "world" });
    auto empty = f.env.sandbox() / "empty-feed.xml";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the service reads it.
    std::ofstream(empty) << "<feed></feed>";
    NRVWorldVideoService::sharedInstance()->loadFromCache(empty);
    f.show();
    EXPECT_TRUE(f.tab->videos().empty());
    EXPECT_EQ(f.vmapRequests(), 0u);
    f.tab->onVideoCompleted(f.tab->videoPlayback());
    EXPECT_EQ(f.tab->currentVideoIndex(), 0u);
    EXPECT_EQ(f.vmapRequests(), 0u);
}

// Takes each category through the same steps: choose, scroll down, stop again at the same place,
// scroll back up, pull to refresh. The beacons and root calls are cleared on each round, so a
// round is judged by its own output.
TEST(VideoViewController, BeaconsOfEachCategory)
{
    VideoTabFixture f;
    f.show();
    const char* words[] = { "must-see", "local", "world", "on-tv" };
    // The refresh beacon spells two categories without the hyphen and starts with "weather:"
    // instead of "video:", so it needs its own list.
    const char* refreshWords[] = { "mustsee", "local", "world", "ontv" };
    for (int segment = 0; segment < 4; ++segment) {
        SCOPED_TRACE(words[segment]);
        std::string word = words[segment];
        f.beacons.clear();
        f.root->calls.clear();
        f.chooseSegment(segment);
        f.tab->videoTable->setContentOffset({ 0, 40 });
        f.tab->scrollViewDidEndDecelerating(*f.tab->videoTable);
        // The offset is still 40, so this second stop must send nothing; a repeated beacon would
        // shift the rest of the comparison.
        f.tab->scrollViewDidEndDecelerating(*f.tab->videoTable);
        f.tab->videoTable->setContentOffset({ 0, 0 });
        f.tab->scrollViewDidEndDecelerating(*f.tab->videoTable);
        f.tab->refreshControl()->pullToRefresh();
        // One second is longer than kRefreshEndDelay, 0.5, so the refresh has ended before the
        // next segment is chosen.
        f.env.fastForwardBy(1);
        Strings expected { "video:category-" + word + "-pressed", "video:" + word + ":displayed",
            "video:" + word + ":scrolled-down", "video:" + word + ":scrolled-up",
            std::string("weather:") + refreshWords[segment] + ":pull-to-refresh" };
        if (segment == 0) // Choosing the chosen segment again sends no change.
            expected.erase(expected.begin(), expected.begin() + 2);
        // The playing clip's own beacons may follow.
        auto names = f.beacons.names();
        // Cuts off names that follow the expected ones. The minimum keeps resize from padding a
        // short list with empty strings, so a missing beacon still shows as a difference.
        names.resize(std::min(names.size(), expected.size()));
        EXPECT_EQ(names, expected);
        if (segment > 0) {
            EXPECT_EQ(f.root->calls, Strings { "slot " + VideoViewController::adSlotName(segment) });
        }
    }
    // The ad slot and the pre-roll section name the same category differently, "global" and
    // "world". The last check covers a number outside 0 to 3, which is served as category 0.
    EXPECT_EQ(VideoViewController::adSlotName(2), "video.global");
    EXPECT_EQ(VideoViewController::preRollSection(2), "video.world");
    EXPECT_EQ(VideoViewController::beaconCategory(7), "MustSee");
}

TEST(VideoViewController, WithoutSegmentsTheFallBacksServe)
{
    // Without segments the category is none: the tab's appearance reports a scroll towards the top.
    VideoTabFixture none(Strings {});
    none.show();
    auto names = none.beacons.names();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[1], "video:must-see:scrolled-up");
    // With no category chosen, the list falls back to the must-see clips.
    EXPECT_EQ(none.tab->videos(), NRVMustSeeVideoService::sharedInstance()->availableVideos());
}

// Two separate delays are checked: the spinner ends after kRefreshEndDelay and the timer goes
// after kRefreshTimeout. The steps of 0.5 and 4.6 seconds add up to 5.1, just past the timeout of
// 5.
TEST(VideoViewController, PullToRefreshEndsAfterHalfASecondAndTheTimerAfterFive)
{
    VideoTabFixture f;
    f.show();
    f.feedRequests.clear();
    ASSERT_TRUE(f.driver.pullToRefresh(f.tab->videoTable));
    // Running until idle does not use up the half second, so the control must still be refreshing
    // on the next line.
    f.env.runUntilIdle();
    EXPECT_TRUE(f.tab->refreshControl()->isRefreshing());
    EXPECT_EQ(f.feedRequests, Strings { "/video/NRVMustSeeVideoService/feed.xml" });
    ASSERT_TRUE(f.tab->refreshTimer());
    f.env.fastForwardBy(0.5);
    EXPECT_FALSE(f.tab->refreshControl()->isRefreshing());
    f.env.fastForwardBy(4.6);
    EXPECT_FALSE(f.tab->refreshTimer());
}

TEST(VideoViewController, TheSamePlaceAgainDownloadsTheChosenFeedExceptInTheLocalCategory)
{
    VideoTabFixture f;
    f.show();
    f.feedRequests.clear();
    // A new object with the same values as the place given by show(), so being the same place
    // can't depend on the pointer.
    auto same = place("US", "524", "SOUTHEAST");
    f.tab->locationDataChanged(same);
    f.env.runUntilIdle();
    EXPECT_EQ(f.feedRequests, Strings { "/video/NRVMustSeeVideoService/feed.xml" });
    f.chooseSegment(1);
    f.feedRequests.clear();
    f.tab->locationDataChanged(same);
    // A null place is accepted as well and must not start a download.
    f.tab->locationDataChanged(nullptr);
    f.env.runUntilIdle();
    EXPECT_TRUE(f.feedRequests.empty());
}

TEST(VideoViewController, PlayerCallsBecomeBeaconsAndCollapseBringsTheListBack)
{
    VideoTabFixture f;
    f.show();
    f.beacons.clear();
    // Past the beacons' rate limit, so the player's own "video:started" is sent again.
    f.env.advanceClock(5);
    auto& tab = *f.tab;
    // The calls are made straight on the delegate methods with empty or null arguments, so each
    // beacon has to be sent without relying on what is passed. The list is compared whole, so a
    // missing, extra or reordered beacon fails.
    tab.videoAdClicked(std::nullopt);
    tab.displayCompanionAd({});
    tab.companionAdClicked(nullptr);
    tab.dismissCompanionAd();
    tab.videoStarted();
    tab.videoFinished();
    tab.videoStopped();
    tab.videoPaused();
    tab.adStarted();
    tab.adCompleted();
    tab.videoEncounteredError(platform::Error {});
    tab.videoHasIssues({});
    EXPECT_EQ(f.beacons.names(),
        (Strings { "video:ad-pressed", "video:companion-ad-displayed", "video:companion-ad-pressed",
            "video:companion-ad-dismissed", "video:started", "video:finished", "video:stopped", "video:paused",
            "video:ad-started", "video:ad-completed", "video:encountered-error", "video:has-issues" }));

    // Rotation hides the list, the segments and the banner until the player collapses in portrait.
    auto application = platform::Application::sharedApplication();
    f.root->calls.clear();
    tab.willRotateToInterfaceOrientationDuration(platform::InterfaceOrientation::LandscapeLeft, 0.3);
    EXPECT_TRUE(tab.videoTable->isHidden() && tab.segmentControl->isHidden());
    f.tab->videoPlayback()->setIsFullScreen(true);
    f.env.runUntilIdle();
    EXPECT_TRUE(application->isStatusBarHidden());
    // Collapsing while the status bar is still in landscape only records the collapse and returns
    // the frame for the player to shrink to; the list stays hidden. It comes back once the
    // orientation is portrait and full screen has ended.
    application->setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(tab.playerWillCollapse(), tab.videoFrame->frame());
    EXPECT_TRUE(tab.playerInCollapseMode());
    EXPECT_TRUE(tab.videoTable->isHidden());
    application->setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
    f.tab->videoPlayback()->setIsFullScreen(false);
    f.env.runUntilIdle();
    EXPECT_FALSE(application->isStatusBarHidden());
    EXPECT_FALSE(tab.videoTable->isHidden() || tab.segmentControl->isHidden());
    // The exact list shows that the banner is hidden once and shown once, although rotation,
    // expansion and two steps of collapse took place.
    EXPECT_EQ(f.root->calls, (Strings { "banner hidden", "banner shown" }));
    auto names = f.beacons.names();
    EXPECT_NE(std::find(names.begin(), names.end(), "video:player-expand"), names.end());
    EXPECT_EQ(names.back(), "video:player-collapsed");
}

// Both answers, a loaded pre-roll and none available, lead to the same result: the current clip
// starts. Each adds one request to the one from show(), making 3, and a null pre-roll is accepted.
TEST(VideoViewController, PreRollAnswersStartTheCurrentClip)
{
    VideoTabFixture f;
    f.show();
    EXPECT_EQ(f.vmapRequests(), 1u);
    f.tab->videoPreRollDataLoaded(nullptr);
    f.env.runUntilIdle();
    f.tab->videoPreRollNotAvailable(nullptr);
    f.env.runUntilIdle();
    EXPECT_EQ(f.vmapRequests(), 3u);
    EXPECT_FALSE(f.tab->currentPreRoll());
}

TEST(VideoViewController, TheAdTargetedAddressEscapesEachValueOnce)
{
    TestEnvironment env;
    auto clip = *platform::URL::create("http://sample.norvane.test/od/auto/norvane/ms-001.m3u8");
    // The values cover the separate cases: "&", "/" and "?" must be escaped, a null value becomes
    // empty text, and the number 3 is written as digits. The template's own "&" and "=" stay as
    // they are, so only substituted text is escaped.
    auto substitutions = platform::Value::makeDictionary(
        { { "rmid", "r&1" }, { "sz", "320x480" }, { "kw", "rain/snow?" }, { "none", platform::Value() }, { "n", 3 } });
    auto address = VideoViewController::adTargetedVideoURL(
        "iu=%%kw%%&sz=%%sz%%&c=%%CLIP%%&x=%%none%%&n=%%n%%", substitutions, std::string("a b"), clip);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->absoluteString(),
        "http://sample.norvane.test/od/auto/norvane/"
        "ms-001.m3u8?umsessionkey=r%261&iu=rain%2Fsnow%3F&sz=320x480&c=a%20b&x=&n=3");
    // The session key is the one secret of the address: the log shows it masked, the rest as it is.
    env.log().clear();
    platform::logFormat("Video URL: %@", *address);
    EXPECT_EQ(env.log().lines(),
        std::vector<std::string> { "Video URL: http://sample.norvane.test/od/auto/norvane/"
                                   "ms-001.m3u8?umsessionkey=***&iu=rain%2Fsnow%3F&sz=320x480&c=a%20b&x=&n=3" });
    EXPECT_FALSE(env.log().contains("r%261"));

    // With a file address the result can't be http or https, so nothing is returned even though
    // the template is fine.
    auto file = *platform::URL::create("file:///tmp/clip.m3u8");
    EXPECT_FALSE(VideoViewController::adTargetedVideoURL("a=1", substitutions, std::nullopt, file));
}

TEST(VideoViewController, DrawsThePlayerDuringThePreRollAboveTheSegmentsAndTheList)
{
    VideoTabFixture f;
    // The root's weather background stands behind the tab.
    f.window->setBackgroundColor(platform::Color::fromBytes(24, 44, 70));
    f.show();
    // Moves the clock by a fixed second after the tab has settled, so anything that depends on
    // time is drawn at the same moment on each run and can be compared with the stored picture.
    f.env.fastForwardBy(1);
    auto picture = platform::ScreenRenderer::renderWindowImage(*f.window, 2);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(platform::matchesReferencePicture(
        *picture, std::filesystem::path(NRV_SOURCE_DIR) / "app/video/testdata/VideoTabPreRoll.png"));
}

} // namespace
