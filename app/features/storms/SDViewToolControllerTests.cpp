/*
 * Checks the storm page against a fake cache that writes down each request and never answers by
 * itself. A fixture loads the page in a small window, and the tests then play the cache by calling
 * the page's delivery methods and compare requests, galleries, beacons and popups. The order of
 * calls matters: a storm list is ignored until cacheStormDataByRegions has run, and request or
 * beacon logs are cleared before a step whose output is compared exactly. Further tests cover
 * sorting without a page, link addresses, a reference picture and how a failed request is
 * reported.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/data/NRVTropicalNews.h"
#include "app/data/NRVTropicalNewsStory.h"
#include "app/data/NRVTropicalStorm.h"
#include "app/features/storms/NRVCachedImageIOS.h"
#include "app/features/storms/NRVImageGallery.h"
#include "app/features/storms/SDImageGallery.h"
#include "app/features/storms/SDModalImageViewController.h"
#include "app/features/storms/SDStormDeskCache.h"
#include "app/features/storms/SDTropicalUpdateViewController.h"
#include "app/features/storms/SDViewToolController.h"
#include "app/features/storms/StormsTestSupport.h"
#include "app/screens/browser/ORMMAWebBrowserViewController.h"
#include "app/services/NRVMainBundle.h"
#include "app/shell/NRVShellTestSupport.h"
#include "app/startup/NRVStartupBundle.h"
#include "platform/base/Progress.h"
#include "platform/testing/ScreenReference.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

// Reference pictures of these screens; remade as the README says.
static const std::filesystem::path kReferences = std::filesystem::path(NRV_SOURCE_DIR) / "app/features/storms/testdata";

namespace {

using platform::TestEnvironment;
using Strings = std::vector<std::string>;
using Storms = SDViewToolController::Storms;

// Records what the page asks; the test answers through the page's delegate operations.
class FakeStormCache : public SDStormDeskCache {
public:
    // The delegate is dropped, so nothing arrives on its own and each test picks the moment and
    // order of deliveries.
    void setDelegate(std::weak_ptr<HurricaneImageCacheDelegate>) override { }
    // Logged like the real requests, so a switch of mode during loading would break the exact list
    // that the loading test expects.
    void setTestMode(bool on) override { requests.push_back(on ? "test mode on" : "test mode off"); }
    // Type 0 feeds the satellite gallery, 1 the more-information gallery and 2 the sea-surface
    // gallery. The three lists differ in content so that a mix-up of types shows in the requests.
    std::vector<std::string> availableImagesForType(int type) const override
    {
        switch (type) {
        case 0:
            return { "sat1", "sat2", "sat3" };
        case 1:
            return { "strike" };
        case 2:
            return { "sst1", "sst2" };
        default:
            return {};
        }
    }
    void cachedImageWithName(const std::string& name) override { requests.push_back("image " + name); }
    // Besides logging, this keeps a handle on the request, so that a test can make it fail later.
    // A second request replaces the handle of the first.
    void requestActiveStormData() override
    {
        requests.push_back("storms");
        // The request as the network takes it: work of the activity it was sent in.
        work = platform::Progress::Work::begin();
    }
    // Logs the storm id and the map kind, so "map EP022026 1" is the second map of that storm.
    void cachedActiveStormImageWithStormIdCachedImageType(const std::string& stormId, int32_t kind) override
    {
        requests.push_back("map " + stormId + " " + std::to_string(kind));
    }
    void requestTropicalNews() override { requests.push_back("news"); }
    Strings requests;
    platform::Progress::Work work;
};

// Builds a storm with just the fields the page sorts and labels by; the category matters only to
// tests that read titles.
std::shared_ptr<NRVTropicalStorm> storm(const std::string& id, const std::string& name, double latitude,
    double longitude, const std::string& category = "HU")
{
    auto made = std::make_shared<NRVTropicalStorm>();
    made->setStormId(id);
    made->setStormName(name);
    made->setLatitude(latitude);
    made->setLongitude(longitude);
    made->setCategory(category);
    return made;
}

// Without bytes the record stands for a download that failed: it still has its title and type, but
// image() gives nothing.
std::shared_ptr<NRVCachedImageIOS> record(std::optional<std::string> title, int32_t type, bool withBytes = true)
{
    auto made = std::make_shared<NRVCachedImageIOS>();
    made->setTitle(std::move(title));
    made->setImageType(type);
    if (withBytes)
        made->setImageData(storms_test::picture(60, 40)->pngData());
    return made;
}

// Maps carry no title and all have image type 0, the same as satellite pictures, so the page has
// to place them by storm id and map kind.
std::shared_ptr<NRVCachedImageIOS> stormMap(const std::string& id, int32_t kind, bool withBytes = true)
{
    auto made = record(std::nullopt, 0, withBytes);
    made->setStormId(id);
    made->setActiveStormType(kind);
    return made;
}

// Brings up a loaded page that has made its first requests and received no answers. The network
// answers, beacon settings and root screen are set up before the page exists, because loading it
// already sends a beacon and requests.
struct PageFixture {
    PageFixture()
    {
        storms_test::answerEverything(env);
        storms_test::configureBeacons(env,
            { "inseason:tropical:displayed", "inseason:tropical:atlantic-pressed", "inseason:tropical:pacific-pressed",
                "inseason:tropical:fema-pressed", "inseason:tropical:weather-ready-pressed",
                "inseason:tropical:red-cross-pressed", "inseason:tropical:scrolled-up", "inseason:tropical:scrolled-down",
                "inseason:tropical:satellite-swipe-left" });
        root = NRVFakeAppDelegate::install();
        page = NRVBaseViewController::viewControllerFromNib<SDViewToolController>();
        // Has to come before the page becomes the window's root, since showing the window loads
        // the view and the first requests go to whichever cache is set by then.
        page->setCache(cache);
        window->setRootViewController(page);
        window->makeKeyAndVisible();
        env.runUntilIdle();
    }

    platform::TableView& table() const { return *page->sdTableView; }
    // Finds the gallery among the subviews of a row's cell, or gives null when the table has no
    // cell there or the cell holds no gallery. The layout comes first so that cells exist for rows
    // that just changed.
    std::shared_ptr<NRVImageGallery> galleryOfRow(int section, int row) const
    {
        table().layoutIfNeeded();
        auto cell = table().cellForRowAtIndexPath({ section, row });
        if (!cell)
            return nullptr;
        for (auto& view : cell->contentView()->subviews()) {
            if (auto gallery = std::dynamic_pointer_cast<NRVImageGallery>(view))
                return gallery;
        }
        return nullptr;
    }

    // Declared first, so the environment is built before the other members and torn down after
    // them.
    TestEnvironment env;
    NRVBeaconRecorder beacons;
    std::shared_ptr<FakeStormCache> cache = std::make_shared<FakeStormCache>();
    std::shared_ptr<NRVFakeRootScreen> root;
    std::shared_ptr<SDViewToolController> page;
    // The width of 320 is what the gallery frame in the loading test is measured against.
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    platform::ScreenDriver driver { window };
};

// Needs no page, as the sorting and lookup helpers are static.
TEST(SDViewToolController, SortsEachBasinWithStormsNearTheCoastFirst)
{
    TestEnvironment env;
    // Alpha comes first in the input but lies farther out in the ocean than Zeta, so the Atlantic
    // list has to swap them. Beta, with its EP id, goes to the other list.
    auto [atlantic, pacific] = SDViewToolController::basinListsOfStorms(
        { storm("AL012026", "Alpha", 10, -50), storm("EP022026", "Beta", 15, -110), storm("AL032026", "Zeta", 20, -70) });
    ASSERT_EQ(atlantic.size(), 2u);
    EXPECT_EQ(atlantic[0]->stormName(), "Zeta");
    EXPECT_EQ(atlantic[1]->stormName(), "Alpha");
    ASSERT_EQ(pacific.size(), 1u);
    EXPECT_EQ(pacific[0]->stormName(), "Beta");
    // The third entry repeats the first, and its id appears once in the result, at its first
    // place.
    EXPECT_EQ(SDViewToolController::idsFromActiveStormData({ atlantic[0], atlantic[1], atlantic[0] }),
        (Strings { "AL032026", "AL012026" }));
    EXPECT_EQ(SDViewToolController::stormNameForIdOfStormData("AL012026", atlantic), "Alpha");
    EXPECT_FALSE(SDViewToolController::stormNameForIdOfStormData("AL992026", atlantic));
}

// Follows the fixed galleries from the requests made on load through arrivals, a failed picture
// and a swipe.
TEST(SDViewToolController, LoadsTheFixedGalleriesAndAsksForTheirFirstImages)
{
    PageFixture f;
    // Each fixed gallery asks for its first picture only, and the storm list and the news follow.
    // The comparison is exact, so a change in the order of loading shows up here.
    EXPECT_EQ(f.cache->requests, (Strings { "image sat1", "image sst1", "image strike", "storms", "news" }));
    // The list has been requested on load, yet the index is still 0, so an answer at this point
    // would not be turned into galleries.
    EXPECT_EQ(f.page->requestIndex(), 0);
    EXPECT_EQ(f.beacons.names(), Strings { "inseason:tropical:displayed" });
    EXPECT_EQ(f.table().numberOfRowsInSection(1), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(f.table().rectForRowAtIndexPath({ 1, row }).size.height, 270);
    auto satellite = f.galleryOfRow(1, 0);
    ASSERT_EQ(satellite, f.page->sdSatelliteImageGallery());
    // The gallery spans the window and is 260 high in a row of 270.
    EXPECT_EQ(satellite->frame(), (platform::Rect { 0, 0, 320, 260 }));
    EXPECT_EQ(f.table().cellForRowAtIndexPath({ 1, 0 })->reuseIdentifier(), "sd-tableview-cell");
    EXPECT_EQ(satellite->images().size(), 3u);
    EXPECT_EQ(satellite->galleryTag(), "satellite");

    // Arrivals: a known title fills its page, a failed one lands without an image and ends the
    // wait, an unknown title is ignored.
    f.page->imageRetrieved(record("sat1", 0));
    EXPECT_TRUE(satellite->images()[0]->image());
    EXPECT_EQ(satellite->imageTitleLabel->text(), "sat1");
    // The record itself is stored on page 1, which differs from a page that was never answered:
    // there the entry is null.
    f.page->imageRetrieved(record("sst2", 2, false));
    ASSERT_TRUE(f.page->sdSeaSurfaceImageGallery()->images()[1]);
    EXPECT_FALSE(f.page->sdSeaSurfaceImageGallery()->images()[1]->image());
    // A copy of the page list, so the comparison after the unknown title would notice a replaced
    // entry.
    auto before = f.page->sdMoreInfoImageGallery()->images();
    f.page->imageRetrieved(record("elsewhere", 1));
    EXPECT_EQ(f.page->sdMoreInfoImageGallery()->images(), before);

    // A swipe to a page without its image asks for it.
    f.cache->requests.clear();
    // Page 1 has pages 0 and 2 as neighbours. Page 0 already has its picture from the arrival
    // above, so only the second and third pictures are asked for.
    f.driver.swipeScrollViewToPage(satellite->imageScrollView, 1);
    EXPECT_EQ(f.cache->requests, (Strings { "image sat2", "image sat3" }));
    EXPECT_TRUE(satellite->spinner->isAnimating());
    // The shown page was waiting for this picture, so even a failed arrival has to stop the
    // spinner.
    f.page->imageRetrieved(record("sat2", 0, false));
    EXPECT_FALSE(satellite->spinner->isAnimating());
}

// Walks the request index from 0 through 1 to 2 and delivers a list at each stage, to show which
// lists are taken and which only refresh.
TEST(SDViewToolController, TurnsTheStormListIntoGalleriesOnceAskedAndFollowsTheRequestMode)
{
    PageFixture f;
    // Before any list was processed the basin shows one 90-high row with a plain, tappable gallery.
    EXPECT_EQ(f.table().numberOfRowsInSection(0), 1);
    EXPECT_EQ(f.table().rectForRowAtIndexPath({ 0, 0 }).size.height, 90);
    auto empty = f.galleryOfRow(0, 0);
    ASSERT_TRUE(empty);
    // The plain gallery shown before any list still takes taps; the message row further down does
    // not. That difference separates "not known yet" from "no storms".
    EXPECT_FALSE(empty->isTapForbidden());
    EXPECT_FALSE(f.driver.findViewByIdentifier("noActiveStorms"));
    EXPECT_EQ(f.table().cellForRowAtIndexPath({ 0, 0 })->reuseIdentifier(), "sd-active-cell");

    // A list while the page has not asked only refreshes.
    f.page->activeStormDataUpdated(Storms { storm("AL012026", "Alpha", 10, -50) });
    EXPECT_FALSE(f.page->hasAtlanticStorm());

    // An empty list after the tab's request: the message, taps ignored, the mode stays.
    f.page->cacheStormDataByRegions();
    EXPECT_EQ(f.page->requestIndex(), 1);
    f.page->activeStormDataUpdated(Storms {});
    // An empty list counts as an answer but does not use up the request, which lets the list with
    // storms below still be processed.
    EXPECT_EQ(f.page->requestIndex(), 1);
    EXPECT_TRUE(f.page->hasActiveStormIdcachedCompleted());
    auto message = f.galleryOfRow(0, 0);
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isTapForbidden());
    // In the message row the scroll view is taken out of the gallery, so there are no pages to
    // swipe.
    EXPECT_FALSE(message->imageScrollView->superview());
    auto shown = message->viewWithAccessibilityIdentifier("noActiveStorms");
    ASSERT_TRUE(shown);
    EXPECT_EQ(platform::ScreenDriver::textOfView(*shown), "No active storms");

    // A swipe while the list loads leaves the mode; the list is processed.
    f.cache->requests.clear();
    // Page 2 is the last, so its only neighbour is page 1, and both are still without a picture.
    // The swipe therefore asks for two pictures and leaves the index alone.
    f.driver.swipeScrollViewToPage(f.page->sdSatelliteImageGallery()->imageScrollView, 2);
    EXPECT_EQ(f.page->requestIndex(), 1);
    f.page->activeStormDataUpdated(Storms { storm("EP022026", "beta", 15, -110, "TS"), storm("EP032026", "gamma", 16, -120, "TD") });
    EXPECT_EQ(f.page->requestIndex(), 2);
    // Two storms with pages 0 and 1 each give four map requests. The Atlantic is still the
    // selected basin, so first maps are asked for in both basins and not just the visible one.
    EXPECT_EQ(f.cache->requests, (Strings { "image sat2", "image sat3", "map EP022026 0", "map EP022026 1",
                                     "map EP032026 0", "map EP032026 1" }));
    ASSERT_EQ(f.page->activePacificStormGalleryArray().size(), 2u);
    // The tag number is the position in the basin's list and starts at 0, so the second Pacific
    // storm is "pacific1".
    EXPECT_EQ(f.page->activePacificStormGalleryArray()[1]->stormGallery()->galleryTag(), "pacific1");

    // The Pacific segment: two 270-high rows titled by type and name.
    f.beacons.clear();
    // The handler reads the selected segment from the control, so the index is set before the
    // handler is called. Exactly one beacon is expected from the pair of calls.
    f.page->stormGroupSegmentedControl->setSelectedSegmentIndex(1);
    f.page->handleSegmentController(f.page->stormGroupSegmentedControl);
    EXPECT_EQ(f.beacons.names(), Strings { "inseason:tropical:pacific-pressed" });
    ASSERT_EQ(f.table().numberOfRowsInSection(0), 2);
    EXPECT_EQ(f.table().rectForRowAtIndexPath({ 0, 1 }).size.height, 270);
    // The storm was given the name "beta" and the category "TS"; the label capitalizes the first
    // and spells out the second.
    EXPECT_EQ(SDViewToolController::labelTextForStorm(*f.page->activePacificStormGalleryArray()[0]), "Tropical Storm Beta");
    EXPECT_EQ(SDViewToolController::labelTextForStorm(*f.page->activePacificStormGalleryArray()[1]), "Tropical Depression Gamma");
    f.table().layoutIfNeeded();
    EXPECT_TRUE(f.driver.findViewByText("Tropical Storm Beta"));
    EXPECT_EQ(f.galleryOfRow(0, 1), f.page->activePacificStormGalleryArray()[1]->stormGallery());

    // Maps arrive on the page of their kind; a failed one stops that gallery's spinner.
    auto gallery = f.page->activePacificStormGalleryArray()[0]->stormGallery();
    // Kind 2 lands on page 2 although only kinds 0 and 1 were asked for: placing depends on the
    // record, not on an open request.
    f.page->imageRetrieved(stormMap("EP022026", 2));
    ASSERT_TRUE(gallery->images()[2]);
    // The map came without a title, so the page has given it the name of its kind.
    EXPECT_EQ(gallery->images()[2]->title(), "Hurricane and Tropical Storm Warnings");
    // Started by hand, so that the stop below can only come from the failed map.
    gallery->spinner->startAnimating();
    f.page->imageRetrieved(stormMap("EP022026", 0, false));
    EXPECT_FALSE(gallery->spinner->isAnimating());
    EXPECT_EQ(gallery->images()[0]->title(), "Storm Information and Past Track");

    // A second list only refreshes.
    f.page->activeStormDataUpdated(Storms {});
    EXPECT_EQ(f.page->activePacificStormGalleryArray().size(), 2u);
}

// Covers the window of pages kept in memory and the reading of positions from tags, including
// two-digit ones.
TEST(SDViewToolController, KeepsOnlyTheShownPageAndItsNeighboursAndAsksByPosition)
{
    PageFixture f;
    f.page->cacheStormDataByRegions();
    Storms eleven;
    // Ids run from AL012026 to AL112026. All storms share one position, so sorting has nothing to
    // separate them by and the eleventh has to stay at index 10.
    for (int i = 0; i < 11; ++i)
        eleven.push_back(storm(platform::format("AL%02d2026", i + 1), std::string(1, char('a' + i)), 10, -50));
    f.page->activeStormDataUpdated(eleven);
    ASSERT_EQ(f.page->activeAtlanticStormGalleryArray().size(), 11u);
    auto last = f.page->activeAtlanticStormGalleryArray()[10]->stormGallery();
    // Two digits matter here: taking only one of them would lead to another storm's gallery.
    EXPECT_EQ(last->galleryTag(), "atlantic10");

    // Pages 0 and 1 loaded; showing page 2 empties page 0 and asks for 2 and 3 of the eleventh storm.
    for (int kind : { 0, 1 })
        f.page->imageRetrieved(stormMap("AL112026", kind));
    // Confirms that page 0 is filled first; otherwise finding it empty later would prove nothing.
    ASSERT_TRUE(last->images()[0] && last->images()[0]->image());
    f.cache->requests.clear();
    // Page 2 keeps pages 1 to 3. Page 0 falls outside and is emptied, page 1 has its map already,
    // and kinds 2 and 3 are requested.
    f.page->loadInGalleryAtIndexWithTag(*last, 2, last->galleryTag());
    EXPECT_FALSE(last->images()[0]);
    EXPECT_TRUE(last->images()[1]->image());
    EXPECT_EQ(f.cache->requests, (Strings { "map AL112026 2", "map AL112026 3" }));

    // Tags that name no position in the list, and empty galleries, ask for nothing.
    f.cache->requests.clear();
    // With eleven storms the positions run from 0 to 10, so 11 is one too far. The others are a
    // negative number, a position in an empty basin, a tag without a number and a tag that names
    // no basin.
    for (const char* tag : { "atlantic11", "atlantic-1", "pacific0", "atlanticx", "elsewhere" })
        f.page->requestGalleryImageAtIndexWithTag(*last, 0, std::string(tag));
    auto none = NRVView::viewFromNIB<NRVImageGallery>();
    // The tag is a valid one here, so it is the gallery without pages, shown at index -1, that
    // must keep the page from asking.
    f.page->loadInGalleryAtIndexWithTag(*none, -1, std::string("atlantic0"));
    EXPECT_TRUE(f.cache->requests.empty());
}

// Goes through everything that leaves the page: the news popup, the picture viewer, the three
// links and the scroll beacons.
TEST(SDViewToolController, OpensThePopupsAndLinksAndSendsItsBeacons)
{
    PageFixture f;
    // The news preview and the tropical-update popup.
    auto news = std::make_shared<NRVTropicalNews>();
    auto story = std::make_shared<NRVTropicalNewsStory>();
    story->setElements({ "a", "b" });
    // The same story is used twice, so the expected text shows both the blank line between
    // elements and the dashes between stories, with no dashes at the end.
    news->setStories({ story, story });
    f.page->tropicalNewsUpdated(news);
    EXPECT_EQ(f.page->tropicalUpdatePreviewLabel->text(), "a\n\nb\n\n—————\n\na\n\nb");
    f.page->tropicalButtonPressed();
    ASSERT_EQ(f.root->popups.size(), 1u);
    auto update = std::dynamic_pointer_cast<SDTropicalUpdateViewController>(f.root->popups.back());
    ASSERT_TRUE(update);
    EXPECT_EQ(update->tropicalNews(), news);
    // Closes the popup so that the counts and the empty check that follow start from none.
    f.page->dismissPopup();

    // A tap on a placeholder (the pages beyond the first were emptied at load) opens nothing; on a
    // loaded page, the viewer with the gallery's tag.
    auto satellite = f.page->sdSatelliteImageGallery();
    ASSERT_FALSE(satellite->images()[1]);
    f.page->imageTappedInGalleryWithIndex(*satellite, 1);
    EXPECT_TRUE(f.root->popups.empty());
    f.page->imageRetrieved(record("sat1", 0));
    f.page->imageTappedInGalleryWithIndex(*satellite, 0);
    ASSERT_EQ(f.root->popups.size(), 1u);
    auto viewer = std::dynamic_pointer_cast<SDModalImageViewController>(f.root->popups.back());
    ASSERT_TRUE(viewer);
    // The viewer is told the gallery's tag as well as the record it opens with.
    EXPECT_EQ(viewer->tag(), "satellite");
    EXPECT_EQ(viewer->galleryImage(), satellite->images()[0]);
    f.page->dismissPopup();

    // Links open the in-app browser without ads.
    struct Link {
        // A pointer to the button's handler, so one loop body can press all three.
        void (SDViewToolController::*press)();
        const char* beacon;
        const char* address;
    };
    for (auto& link : { Link { &SDViewToolController::femaButtonPressed, "inseason:tropical:fema-pressed",
                            "http://sample.norvane.test/emergency-management/mobile/" },
             Link { &SDViewToolController::weatherReadyButtonPressed, "inseason:tropical:weather-ready-pressed",
                 "http://sample.norvane.test/safety/kzready-storm" },
             Link { &SDViewToolController::redCrossButtonPressed, "inseason:tropical:red-cross-pressed",
                 "http://sample.norvane.test/relief/" } }) {
        // Both logs are cleared in each round, because the comparisons expect just the one beacon
        // and the one display call of the current link.
        f.beacons.clear();
        f.root->calls.clear();
        ((*f.page).*link.press)();
        EXPECT_EQ(f.beacons.names(), Strings { link.beacon });
        EXPECT_EQ(f.root->calls, Strings { "display ORMMAWebBrowserViewController" });
        auto browser = std::dynamic_pointer_cast<ORMMAWebBrowserViewController>(f.root->popups.back());
        ASSERT_TRUE(browser);
        // The test loads the browser's view and announces its appearance itself, and only then
        // reads which address the web view was asked for.
        browser->view();
        browser->viewWillAppear(false);
        EXPECT_EQ(browser->webView->requestedURLs(), Strings { link.address });
        // Closing goes through the page, which passes it to the root screen as a dismissal.
        f.page->doneWithBrowser();
        EXPECT_EQ(f.root->calls.back(), "dismiss");
    }

    // Scroll beacons of the table.
    f.beacons.clear();
    // Dragging the finger up moves further down the content, so the negative distance is reported
    // as scrolled down. The second passes let the table come to rest, as the page hears about
    // scrolling when deceleration ends.
    f.table().dragBy({ 0, -200 }, { 0, -400 });
    f.env.fastForwardBy(1);
    f.table().dragBy({ 0, 60 }, { 0, 200 });
    f.env.fastForwardBy(1);
    EXPECT_EQ(f.beacons.names(), (Strings { "inseason:tropical:scrolled-down", "inseason:tropical:scrolled-up" }));
}

// Operations and answers that nothing in the system asks for, kept for an owner that would.
TEST(SDViewToolController, PresentsItsViewerWithARecordAndAnswersItsLook)
{
    PageFixture f;
    auto image = record("Satellite", 1);
    f.page->launchImageViewWithCachedImage(image);
    // Lets the presentation finish before its result is read.
    f.env.runUntilIdle();
    auto viewer = f.page->modalImageViewController();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->cachedImage(), image);
    EXPECT_EQ(f.page->presentedViewController(), viewer);
    // The page can present one controller at a time, so the viewer is dismissed before the next
    // one is launched.
    f.page->dismissViewControllerAnimatedCompletion(false);
    f.env.runUntilIdle();

    auto other = std::make_shared<platform::ViewController>();
    f.page->launchModalViewController(other);
    f.env.runUntilIdle();
    EXPECT_EQ(f.page->presentedViewController(), other);

    EXPECT_EQ(f.page->backgroundColor(), platform::Color::clearColor());
    EXPECT_FALSE(f.page->requiresFullScreen());
    auto view = f.page->view();
    // The colour is noted beforehand to show that the three calls below, whose bodies are empty,
    // leave the view as it was.
    auto before = view->backgroundColor();
    f.page->applyTheme();
    f.page->applyThemetoView(*view);
    f.page->setupMasterViewController();
    EXPECT_EQ(view->backgroundColor(), before);
}

// Swaps the app's bundle for one with other link addresses and presses the two buttons that read
// them.
TEST(SDViewToolController, OpensNoLinkThatIsNotAWebAddress)
{
    PageFixture f;
    // Addresses from the Info.plist that are not http or https are refused; the press is counted.
    auto overrides = platform::Value::makeDictionary();
    overrides.set(SDViewToolController::kEmergencyManagementKey, "file:///etc/passwd");
    overrides.set(SDViewToolController::kReliefOrganizationKey, "javascript:alert(1)");
    auto bundle = f.env.sandbox() / "Norvane.app";
    ASSERT_FALSE(NRVStartupBundle::makeBundle(
        bundle, NRVStartupBundle::Sources::inSourceTree(NRV_SOURCE_DIR), overrides, "http://sample.norvane.test"));
    // The folder changes after the page has loaded, so the test also depends on the addresses
    // being read at the press and not remembered from loading.
    NRVMainBundle::setFolder(bundle);
    f.beacons.clear();
    f.page->femaButtonPressed();
    f.page->redCrossButtonPressed();
    EXPECT_TRUE(f.root->popups.empty());
    // No popup opened, yet both beacons are there, so counting a press does not depend on its link
    // opening.
    EXPECT_EQ(f.beacons.names(), (Strings { "inseason:tropical:fema-pressed", "inseason:tropical:red-cross-pressed" }));
}

// Compares the layout of the titles by their frames and then the whole screen with a stored
// picture.
TEST(SDViewToolController, DrawsThePageWithTheSampleStorms)
{
    PageFixture f;
    f.page->cacheStormDataByRegions();
    // Both storms are Atlantic, the basin selected at the start, so they show without touching the
    // segmented control.
    f.page->activeStormDataUpdated(Storms { storm("AL012026", "alpha", 25, -75), storm("AL022026", "bret", 12, -40, "TS") });
    // Only the first storm gets its maps, so the picture includes a gallery with maps and leaves
    // the other one waiting.
    for (int kind : { 0, 1 })
        f.page->imageRetrieved(stormMap("AL012026", kind));
    f.page->imageRetrieved(record("sat1", 0));
    f.env.runUntilIdle();
    // Every row's title stands above its gallery's pictures, not over them.
    int titled = 0;
    for (auto& cell : f.page->sdTableView->visibleCells()) {
        std::shared_ptr<NRVImageGallery> gallery;
        std::shared_ptr<platform::Label> title;
        for (auto& view : cell->contentView()->subviews()) {
            if (auto found = std::dynamic_pointer_cast<NRVImageGallery>(view))
                gallery = found;
            else if (auto label = std::dynamic_pointer_cast<platform::Label>(view))
                title = label;
        }
        // Rows without a title or without a scroll view in place, such as the message row, have
        // nothing to compare and are passed over.
        if (!gallery || !title || !gallery->imageScrollView || !gallery->imageScrollView->superview())
            continue;
        ++titled;
        // Both sides are in the coordinates of the cell's content: the scroll view's top is
        // measured inside the gallery, so the gallery's own top is added. With a gallery at 0 and
        // pictures starting at 30, a title may reach down to 30.
        EXPECT_LE(title->frame().maxY(), gallery->frame().minY() + gallery->imageScrollView->frame().minY())
            << title->text();
    }
    // Without this the loop could skip every row and the test would pass without having compared a
    // title.
    EXPECT_GT(titled, 0);
    EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "StormDesk.png"));
}

} // namespace

// The list asked for by the step that opened the page is heard by a later step's wait while the
// page shows it on its way: its request failing ends what the wait hears of it.
TEST(SDViewToolController, TheStormListsRequestIsHeardThroughTheListItShows)
{
    PageFixture f;
    {
        // The activity and its scope end with this block, before the list is looked up. Only the
        // request sent inside them ties the later failure to the step.
        platform::Progress::Activity opening;
        platform::Progress::Scope step(opening.identifier());
        f.page->requestData();
    }
    // Searches the window's pending items anew on each call and gives an empty optional when none
    // has this wording. The text has to match the page's own description exactly.
    auto list = [&] {
        for (auto& item : platform::PendingContent::shownItemsOn(*f.window)) {
            if (item.what == "the list of active storms")
                return std::optional<platform::Progress::Heard>(item.heard);
        }
        return std::optional<platform::Progress::Heard>();
    };
    ASSERT_TRUE(list());
    EXPECT_FALSE(list()->hasEndedInFailure());
    // Fails the request that requestData sent; its handle replaced the one from the page's
    // loading.
    f.cache->work.failed();
    // The item has to stay on show after the failure, as that is how a waiting step learns of it.
    ASSERT_TRUE(list());
    EXPECT_TRUE(list()->hasEndedInFailure());
}
