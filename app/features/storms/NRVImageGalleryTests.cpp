/*
 * Checks the image gallery and the storm wrapper around it on a simulated screen: page layout,
 * swipes, taps, late, failed and misplaced pictures, and one drawn reference picture. The
 * interaction tests build a fixture that puts a storm's gallery in a window, then move the scroll
 * view or hand in pictures by index. Results are read from the views, from the recorded beacons
 * and from the list of delegate calls. Both recordings grow during a test, so a test clears them
 * before it checks a later step on its own.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/features/storms/NRVImageGallery.h"
#include "app/features/storms/SDImageGallery.h"
#include "app/features/storms/StormsTestSupport.h"
#include "app/shell/NRVView.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include "platform/testing/ReferencePicture.h"

#include <gtest/gtest.h>

namespace {

using platform::TestEnvironment;
using Strings = std::vector<std::string>;

// Writes the three callbacks into one list, so a test can check their order against each other as
// well as their arguments.
class RecordingGalleryDelegate : public NRVImageGalleryDelegate {
public:
    void imageTappedInGalleryWithIndex(NRVImageGallery&, int64_t index) override
    {
        calls.push_back("tapped " + std::to_string(index));
    }
    void currentImageSelectionChangedInGalleryToIndex(NRVImageGallery&, int64_t index) override
    {
        calls.push_back("selected " + std::to_string(index));
    }
    void loadInGalleryAtIndexWithTag(NRVImageGallery&, int64_t index, const std::optional<std::string>& tag) override
    {
        // An absent tag is written as "(none)", which keeps it apart from an empty one.
        calls.push_back("load " + std::to_string(index) + " " + tag.value_or("(none)"));
    }
    Strings calls;
};

NRVImageGallery::Item item(const std::string& title, bool withPicture = true)
{
    // The title is kept even without a picture. The tests use such an item for a failed load and a
    // null item for a page still waiting.
    return std::make_shared<NRVImageGalleryImage>(withPicture ? storms_test::picture(600, 405) : nullptr, title);
}

// A storm gallery on screen: pages 0 and 2 loaded, 1 and 3 placeholders.
struct GalleryFixture {
    GalleryFixture()
    {
        // Answers and beacon settings are in place before the gallery is made, so that its first
        // work already finds them.
        storms_test::answerEverything(env);
        storms_test::configureBeacons(env, { SDImageGallery::kSwipeLeftBeacon, SDImageGallery::kSwipeRightBeacon });
        storm = SDImageGallery::createWithStormIdStormNameAndCategory("AL052026", "Alpha", "Hurricane");
        gallery = storm->stormGallery();
        gallery->setGalleryTag(std::string("atlantic0"));
        gallery->setDelegate(delegate);
        gallery->setDesiredImageWidth(315);
        // The storm's gallery starts with four null pages, so indexes 0 and 2 exist. These writes
        // change the list directly, without setImages, and the reloadViews call after them builds
        // the page views from the new contents.
        gallery->images()[0] = item("Tropical Info");
        gallery->images()[2] = item("Warnings");
        gallery->reloadViews();
        screen->view()->addSubview(gallery);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        env.runUntilIdle();
    }

    // Members are built in this order and destroyed in reverse: the environment comes first so
    // that it outlives the rest, and the driver comes last because it takes the window.
    TestEnvironment env;
    NRVBeaconRecorder beacons;
    std::shared_ptr<RecordingGalleryDelegate> delegate = std::make_shared<RecordingGalleryDelegate>();
    std::shared_ptr<SDImageGallery> storm;
    std::shared_ptr<NRVImageGallery> gallery;
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    platform::ScreenDriver driver { window };
};

TEST(NRVImageGallery, InsetsEveryPageByTheMarginLeftByTheDesiredWidth)
{
    TestEnvironment env;
    struct Case {
        float desiredWidth;
        platform::Rect second;
    };
    // A page is 320 wide and the margin is half of what the picture leaves free. Width 315 gives
    // 2.5, so page 1 starts at 320 + 2.5 = 322.5. Width 400 is cut to 320 with no margin. Width 0
    // gives a margin of 160, so page 1 starts at 480 and has no width.
    for (auto& c : { Case { 315, { 322.5, 0, 315, 186 } }, Case { 400, { 320, 0, 320, 186 } }, Case { 0, { 480, 0, 0, 186 } } }) {
        auto gallery = NRVView::viewFromNIB<NRVImageGallery>();
        ASSERT_TRUE(gallery && gallery->imageScrollView);
        gallery->setImages({ item("a"), nullptr, item("c") });
        gallery->setDesiredImageWidth(c.desiredWidth);
        gallery->reloadViews();
        ASSERT_EQ(gallery->imageViews().size(), 3u);
        EXPECT_EQ(gallery->imageViews()[1]->frame(), c.second) << c.desiredWidth;
        EXPECT_EQ(gallery->imageViews()[1]->tag(), 1);
        EXPECT_EQ(gallery->imageViews()[1]->contentMode(), platform::ContentMode::ScaleAspectFit);
        // The null item still gets its own view and counts as a page; only its picture is missing.
        EXPECT_FALSE(gallery->imageViews()[1]->image());
        EXPECT_TRUE(gallery->imageViews()[2]->image());
        // Three pages of 320 make 960, whatever the desired width.
        EXPECT_EQ(gallery->imageScrollView->contentSize(), (platform::Size { 960, 186 }));
        EXPECT_EQ(gallery->imagePageControl->numberOfPages(), 3);
        EXPECT_EQ(gallery->imageTitleLabel->text(), "a");
    }

    // Reloading replaces the page views; an empty gallery shows no title.
    auto gallery = NRVView::viewFromNIB<NRVImageGallery>();
    // One page is built first so that the second reload has an old view to remove.
    gallery->setImages({ item("a") });
    gallery->reloadViews();
    gallery->setImages({});
    gallery->reloadViews();
    EXPECT_TRUE(gallery->imageViews().empty());
    EXPECT_TRUE(gallery->imageScrollView->subviews().empty());
    EXPECT_EQ(gallery->imageTitleLabel->text(), "");
}

TEST(NRVImageGallery, SwipesSendTheirBeaconsAndAskOnlyForPagesWithoutAPicture)
{
    GalleryFixture f;
    // To page 1, a placeholder: the spinner runs and the delegate is asked.
    f.driver.swipeScrollViewToPage(f.gallery->imageScrollView, 1);
    EXPECT_EQ(f.beacons.names(), Strings { "inseason:tropical:storm-swipe-left" });
    // The load request comes before the selection and carries the gallery's tag.
    EXPECT_EQ(f.delegate->calls, (Strings { "load 1 atlantic0", "selected 1" }));
    EXPECT_TRUE(f.gallery->spinner->isAnimating());
    EXPECT_EQ(f.gallery->imageTitleLabel->text(), "");

    // The picture arrives: the spinner stops and the title shows.
    f.gallery->updateGalleryImageAtIndex(item("Path"), 1);
    EXPECT_FALSE(f.gallery->spinner->isAnimating());
    EXPECT_EQ(f.gallery->imageTitleLabel->text(), "Path");
    EXPECT_TRUE(f.gallery->imageViews()[1]->image());

    // To page 2, loaded: no request; back to page 1: the right swipe.
    f.beacons.clear();
    f.delegate->calls.clear();
    f.driver.swipeScrollViewToPage(f.gallery->imageScrollView, 2);
    EXPECT_EQ(f.gallery->imageTitleLabel->text(), "Warnings");
    f.driver.swipeScrollViewToPage(f.gallery->imageScrollView, 1);
    EXPECT_EQ(f.beacons.names(), (Strings { "inseason:tropical:storm-swipe-left", "inseason:tropical:storm-swipe-right" }));
    // The empty list covers both kinds of call: moving to a page that has its picture reports
    // neither a load nor a selection.
    EXPECT_TRUE(f.delegate->calls.empty());
    EXPECT_FALSE(f.gallery->spinner->isAnimating());

    // A swipe that comes back to the same page sends nothing.
    f.beacons.clear();
    // 40 of the page's 320 points is an eighth of a page, too little to turn it, so the scroll
    // view settles back on page 1.
    f.gallery->imageScrollView->dragBy({ -40, 0 });
    f.env.fastForwardBy(1);
    EXPECT_EQ(f.gallery->selectedImage(), 1);
    EXPECT_TRUE(f.beacons.names().empty());
}

TEST(NRVImageGallery, AFailedLoadOnTheShownPageStopsTheSpinner)
{
    GalleryFixture f;
    f.driver.swipeScrollViewToPage(f.gallery->imageScrollView, 3);
    ASSERT_TRUE(f.gallery->spinner->isAnimating());
    // A failure for another page leaves the wait for this one.
    f.gallery->updateGalleryImageAtIndex(item("Watches", false), 1);
    EXPECT_TRUE(f.gallery->spinner->isAnimating());
    f.gallery->updateGalleryImageAtIndex(item("Winds", false), 3);
    EXPECT_FALSE(f.gallery->spinner->isAnimating());
    // The failed item still brings its title, which is shown without a picture.
    EXPECT_EQ(f.gallery->imageTitleLabel->text(), "Winds");
    EXPECT_FALSE(f.gallery->imageViews()[3]->image());
}

// A page whose fetch failed lacks its picture until the picture comes after all (another request
// for it answering later), whichever page is shown then.
TEST(NRVImageGallery, APictureThatComesAfterItsPageFailedIsNoLongerLacking)
{
    GalleryFixture f;
    // Reads the window's failed items anew at each call, so the same helper serves before and
    // after the picture arrives.
    auto lacking = [&f] {
        std::vector<std::string> names;
        for (auto& item : platform::PendingContent::failedItemsShownOn(*f.window))
            names.push_back(item.what);
        return names;
    };
    // The picture arrives once while its own page is shown and once while page 3 is shown; both
    // must clear the failure.
    for (int shownAtArrival : { 1, 3 }) {
        SCOPED_TRACE(shownAtArrival);
        f.driver.swipeScrollViewToPage(f.gallery->imageScrollView, 1);
        // The first round leaves the gallery on page 1, so the swipe in the second round changes
        // no page. This call does not depend on a page change.
        f.gallery->awaitShownPicture();
        f.gallery->updateGalleryImageAtIndex(item("Path", false), 1);
        // The description counts pages from one, so index 1 is called page 2.
        EXPECT_EQ(lacking(), Strings { "the picture of page 2 of the gallery atlantic0" });

        f.driver.swipeScrollViewToPage(f.gallery->imageScrollView, shownAtArrival);
        f.gallery->updateGalleryImageAtIndex(item("Path"), 1);
        EXPECT_TRUE(lacking().empty());
        EXPECT_TRUE(f.gallery->imageViews()[1]->image());
        // Puts the placeholder back, so that the second round does not start with the picture of
        // the first.
        f.gallery->images()[1] = nullptr;
        f.gallery->reloadViews();
    }
}

TEST(NRVImageGallery, AnUpdateOutsideThePagesChangesNothingButStillEndsTheWait)
{
    GalleryFixture f;
    f.driver.swipeScrollViewToPage(f.gallery->imageScrollView, 1);
    ASSERT_TRUE(f.gallery->spinner->isAnimating());
    // This is a copy of the list, and its items compare by pointer, so even a replacement with
    // equal contents would show.
    auto before = f.gallery->images();
    // With four pages, 4 is the first index past the end and -1 lies before the start. 1 << 40 has
    // only zeros in its low 32 bits, so an index narrowed to 32 bits would wrongly hit page 0.
    for (int64_t index : { int64_t(4), int64_t(-1), int64_t(1) << 40 })
        f.gallery->updateGalleryImageAtIndex(item("Elsewhere"), index);
    EXPECT_EQ(f.gallery->images(), before);
    // Unlike a failure for another existing page, an index outside the pages ends the wait of the
    // shown page.
    EXPECT_FALSE(f.gallery->spinner->isAnimating());
    EXPECT_EQ(f.gallery->imageTitleLabel->text(), "");
}

TEST(NRVImageGallery, TapsReportTheTappedPageAndThePageControlScrolls)
{
    GalleryFixture f;
    EXPECT_TRUE(f.driver.tapView(f.gallery->imageViews()[0]));
    EXPECT_EQ(f.delegate->calls, Strings { "tapped 0" });

    f.gallery->setSelectedImage(2);
    // Time has to pass for the scroll to finish before the offset is read; page 2 starts at 2 *
    // 320 = 640.
    f.env.fastForwardBy(1);
    EXPECT_EQ(f.gallery->imageScrollView->contentOffset().x, 640);
    EXPECT_EQ(f.gallery->imageTitleLabel->text(), "Warnings");
    EXPECT_TRUE(f.driver.tapView(f.gallery->imageViews()[2]));
    EXPECT_EQ(f.delegate->calls.back(), "tapped 2");
}

TEST(NRVImageGallery, AScrollViewWithoutWidthIsOnPageZero)
{
    GalleryFixture f;
    // The page cannot be found by dividing the offset by a width of zero, so page 0 is expected.
    // The end of scrolling is reported by hand, since no swipe is made here.
    f.gallery->imageScrollView->setFrame({ 0, 0, 0, 216 });
    f.gallery->scrollViewDidEndDecelerating(*f.gallery->imageScrollView);
    EXPECT_EQ(f.gallery->selectedImage(), 0);
    EXPECT_TRUE(f.delegate->calls.empty());
}

TEST(SDImageGallery, StartsWithFourPlaceholdersAndTheStormSwipeBeacons)
{
    TestEnvironment env;
    auto storm = SDImageGallery::createWithStormIdStormNameAndCategory("EP022026", "Beta", "Tropical Storm");
    ASSERT_TRUE(storm->stormGallery());
    // The expected value is four null items, not four items without a picture.
    EXPECT_EQ(storm->stormGallery()->images(), std::vector<NRVImageGallery::Item>(4));
    EXPECT_EQ(storm->stormGallery()->autoresizingMask(), platform::AutoresizingNone);
    EXPECT_EQ(storm->stormGallery()->swipeLeftBeacon(), "inseason:tropical:storm-swipe-left");
    EXPECT_EQ(storm->stormGallery()->swipeRightBeacon(), "inseason:tropical:storm-swipe-right");
    EXPECT_EQ(storm->stormName(), "Beta");

    auto bare = SDImageGallery::createWithStormId("EP022026");
    EXPECT_EQ(bare->stormGallery()->images().size(), 4u);
    // An unset beacon is expected here, which differs from an empty string; the name and category
    // below are empty strings.
    EXPECT_FALSE(bare->stormGallery()->swipeLeftBeacon());
    EXPECT_EQ(bare->stormName(), "");
    EXPECT_EQ(bare->category(), "");
}

TEST(NRVImageGallery, DrawsItsPages)
{
    GalleryFixture f;
    auto picture = platform::LayerRenderer::renderView(*f.gallery, 2);
    ASSERT_TRUE(picture);
    // The reference path is built from the source directory macro, not from the working directory
    // of the test run.
    EXPECT_TRUE(platform::matchesReferencePicture(
        *picture, std::filesystem::path(NRV_SOURCE_DIR) / "app/features/storms/testdata/StormGallery.png"));
}

} // namespace
