/*
 * Drives the custom background screen as a user would, with taps, pinches and scrolls, and checks
 * what it shows, reports and stores. The fixture sets up a 320 x 480 window, named pictures, a
 * beacon recorder and a fake root screen that records calls such as "dismiss"; open() then builds
 * a fresh controller from the nib, with or without a photo. Results are read from outside the
 * controller where possible: the file in the documents folder, the user defaults, the settings
 * service and the beacon names. Tests that loop over cases reopen the screen within one fixture,
 * so they reset or measure against whatever the previous case left behind.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/cache/ApplicationCacheTestSupport.h"
#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVLocation.h"
#include "app/screens/background/BackgroundSettingsController.h"
#include "app/screens/weather/WeatherViewController.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/BackgroundView.h"
#include "app/shell/NRVShellTestSupport.h"
#include "kzcore/ads/KZSponsoredBackgroundService.h"
#include "kzcore/ads/KZSponsoredBackgroundTestSupport.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/intl/Screen.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// Reference pictures of these screens; remade as the README says.
static const std::filesystem::path kReferences
    = std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/background/testdata";

namespace {

using Strings = std::vector<std::string>;
using SourceType = platform::ImagePickerControllerSourceType;

// A photo of 4 x 4 blocks, each of its own colour, 160 x 240 points a block.
constexpr int kBlockWidth = 160;
// Four blocks each way make the photo 640 x 960, the sizes the zoom test divides by.
constexpr int kBlockHeight = 240;

// Red tells the column and green the row, so one pixel identifies its block: column 3, row 1 is
// (220, 100, 128). Indices must stay within 0 to 3, because column 4 would give 280 and wrap to 24
// in a uint8_t.
platform::PixelBuffer::RGBA blockColour(int column, int row)
{
    return { uint8_t(40 + column * 60), uint8_t(40 + row * 60), 128, 255 };
}

std::shared_ptr<platform::Image> blockPhoto()
{
    platform::PixelBuffer pixels(4 * kBlockWidth, 4 * kBlockHeight);
    // Integer division finds the block: x = 159 is still column 0 and x = 160 is column 1. The
    // colours are opaque, so premultiplying leaves them unchanged and they can be compared
    // directly with blockColour later.
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            pixels.at(x, y) = platform::PixelBuffer::premultiplied(blockColour(x / kBlockWidth, y / kBlockHeight));
    return platform::Image::imageWithPixels(std::move(pixels));
}

// Pictures by name: the generated artwork when NRV_ARTWORK_DIR names it (for looking at the
// screenshots), else drawn stand-ins; the picker's sample photos keep their shapes.
void installPictures()
{
    // getenv answers null when the variable is not set, and a path must not be built from a null
    // pointer, so an empty folder stands for "no artwork".
    const char* artwork = std::getenv("NRV_ARTWORK_DIR");
    std::filesystem::path folder = artwork ? artwork : "";
    // The provider is called long after this function has returned, so it captures the folder by
    // value. A name missing from the artwork folder falls through to the drawn pictures below.
    platform::Image::setNamedImageProvider([folder](const std::string& name) -> std::shared_ptr<platform::Image> {
        if (!folder.empty())
            if (auto image = platform::Image::imageNamedInFolder(name, folder, 2))
                return image;
        // Has to come before the shorter prefix, which also matches "Sample Photo 2" and would
        // make this landscape picture a portrait one.
        if (name.starts_with("Sample Photo 2"))
            return KZSponsoredBackgroundTestSupport::drawnPicture(name, { 480, 320 });
        if (name.starts_with("Sample Photo"))
            return KZSponsoredBackgroundTestSupport::drawnPicture(name, { 320, 480 });
        return KZSponsoredBackgroundTestSupport::drawnPicture(name);
    });
}

// Members are built before the constructor body runs, so the beacon recorder exists before the
// body asks for the beacon service, and the window takes its size from its own rectangle and not
// from the screen bounds set later.
class BackgroundScreenTest : public ApplicationCacheTest {
protected:
    BackgroundScreenTest()
    {
        NRVBeaconService::sharedInstance();
        m_env.runUntilIdle();
        installPictures();
        platform::Screen::setBoundsForTesting({ 320, 480 });
        KZSponsoredBackgroundService::sharedInstance()->loadDefaultBackgrounds(
            KZSponsoredBackgroundTestSupport::weatherBackgroundDefaultImages());
        root = NRVFakeAppDelegate::install();
    }

    // Can be called repeatedly in a test; each call replaces screen with a new controller. The
    // photo is set before the controller is shown, as the views are filled during opening. A
    // failed ASSERT_TRUE leaves only this function, not the test that called it.
    void open(std::shared_ptr<platform::Image> photo = nullptr)
    {
        screen = NRVBaseViewController::viewControllerFromNib<BackgroundSettingsController>();
        ASSERT_TRUE(screen);
        screen->setImage(std::move(photo));
        settings->showPopupViewWithAds(screen, false);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        m_env.runUntilIdle();
        // Drops the calls made while opening, so that a test can compare the whole list with a
        // single "dismiss".
        root->calls.clear();
    }

    std::shared_ptr<platform::TableViewCell> sourceRow(int index) const
    {
        return screen->tableView->cellForRowAtIndexPath(platform::IndexPath::indexPathForRowInSection(index, 0));
    }
    // Reads the titles from the table's cells and not from titleSourceList(), so the data source
    // methods are tested too.
    Strings sourceTitles() const
    {
        Strings titles;
        for (int i = 0; i < screen->tableView->numberOfRowsInSection(0); ++i)
            titles.push_back(sourceRow(i)->textLabel()->text());
        return titles;
    }
    // The item can be null, as it is before there is a photo, so it is checked before its kind is
    // read.
    bool hasDoneItem() const
    {
        auto item = screen->titleItem->rightBarButtonItem();
        return item && item->systemItem() == platform::BarButtonSystemItem::Done;
    }
    // Loads the file anew at each call and is null when there is none, which is how tests check
    // that nothing was saved.
    std::shared_ptr<platform::Image> savedBackground() const
    {
        return platform::Image::imageWithContentsOfFile(platform::Sandbox::documents() / "custombg.png");
    }
    platform::Rect applicationFrame() const { return platform::Application::sharedApplication()->applicationFrame(); }

    NRVBeaconRecorder beacons;
    std::shared_ptr<NRVFakeRootScreen> root;
    std::shared_ptr<NRVViewController> settings = std::make_shared<NRVViewController>();
    std::shared_ptr<BackgroundSettingsController> screen;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    // Must stay declared after window: members are initialised in the order of declaration, and
    // the driver is built from it.
    platform::ScreenDriver driver { window };
};

TEST_F(BackgroundScreenTest, WithoutAPhotoOffersTheDevicesSourcesAndNoDoneItem)
{
    // Each case pairs what the device offers with the expected rows, in the order camera, album,
    // library and without gaps for missing sources.
    struct Case {
        bool camera, album, library;
        Strings titles;
    };
    const Case cases[] = {
        { true, true, true, { "Take Photo", "Camera Roll", "Photo Library" } },
        { false, true, true, { "Camera Roll", "Photo Library" } },
        { true, false, false, { "Take Photo" } },
        { false, false, false, {} },
    };
    for (const auto& c : cases) {
        // Availability is set before open(), so that the new controller finds it when it lists its
        // sources.
        platform::ImagePickerController::setSourceTypeAvailable(SourceType::Camera, c.camera);
        platform::ImagePickerController::setSourceTypeAvailable(SourceType::SavedPhotosAlbum, c.album);
        platform::ImagePickerController::setSourceTypeAvailable(SourceType::PhotoLibrary, c.library);
        open();
        EXPECT_EQ(sourceTitles(), c.titles);
        EXPECT_FALSE(screen->tableView->isHidden());
        EXPECT_FALSE(hasDoneItem());
        EXPECT_EQ(screen->cameraButton->isHidden(), !c.camera);
        // Opening without a photo reports its own beacon name; with a photo it is
        // "change-background:displayed".
        EXPECT_EQ(beacons.names().back(), "change-background-initial:displayed");
    }
    // These checks run on the screen left by the last case, which has no sources at all, so the
    // title and the back item do not depend on them.
    EXPECT_EQ(screen->popupMode(), 1);
    auto title = std::dynamic_pointer_cast<platform::Label>(screen->titleItem->titleView());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Set Weather Background");
    EXPECT_EQ(screen->navBar->backItem()->title(), "Settings");
}

TEST_F(BackgroundScreenTest, AStoredPhotoFillsThePreviewAtItsMinimumZoom)
{
    open(blockPhoto());
    EXPECT_TRUE(screen->tableView->isHidden());
    EXPECT_TRUE(hasDoneItem());
    EXPECT_EQ(beacons.names().back(), "change-background:displayed");
    auto scroll = screen->scrollView;
    // The larger ratio makes the photo cover the view both ways. For a view of 300 x 400 the
    // ratios are 0.469 and 0.417; the larger draws the photo 300 x 450, while the smaller would
    // make it about 267 wide and leave a bare strip.
    double fill = std::max(scroll->bounds().width() / 640, scroll->bounds().height() / 960);
    EXPECT_DOUBLE_EQ(scroll->minimumZoomScale(), fill);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), fill);
    EXPECT_DOUBLE_EQ(scroll->contentSize().width, 640 * fill);
    // Compares pointers: the view shows the very image the controller holds, not a scaled copy.
    EXPECT_EQ(screen->imageView()->image(), screen->image());
    // The preview's frames once shown: as laid out, and the full size that leaves the bar areas free.
    auto initial = screen->initialPreviewFrame();
    EXPECT_EQ(initial, screen->backgroundGroupView->frame());
    auto full = screen->fullSizePreviewFrame();
    EXPECT_DOUBLE_EQ(full.height(), applicationFrame().height() - 44 - 53);
    // The width follows from the height and the shape of the initial frame, rounded down to whole
    // points, hence the floor in the expected value.
    EXPECT_DOUBLE_EQ(full.width(), std::floor(full.height() / (initial.height() / initial.width())));
    EXPECT_DOUBLE_EQ(full.y(), 44);
    // The tab bar sits at the bottom of the preview.
    EXPECT_DOUBLE_EQ(screen->tabBarImageView->frame().maxY(), initial.height());
}

// Each source opens its picker; a pick replaces the source table with the photo, and only a
// photograph just taken goes to the saved-photos album.
TEST_F(BackgroundScreenTest, APickFromEachSourceShowsThePhotoAndOnlyACameraShotIsSaved)
{
    struct Case {
        int row;
        SourceType type;
        const char* beacon;
        size_t albumWrites;
    };
    const Case cases[] = {
        { 0, SourceType::Camera, "change-background:take-photo-pressed", 1 },
        { 1, SourceType::SavedPhotosAlbum, "change-background:photo-album-pressed", 0 },
        { 2, SourceType::PhotoLibrary, "change-background:camera-roll-pressed", 0 },
    };
    for (const auto& c : cases) {
        // The album keeps its pictures from one case to the next. Counting the difference keeps
        // the camera shot of row 0 from being counted again for rows 1 and 2.
        auto albumBefore = platform::SavedPhotosAlbum::savedImages().size();
        // The first case logs "image saved in camera roll"; left in place, that line would fail
        // the check that the later cases log nothing of the kind.
        m_env.log().clear();
        open();
        if (c.row == 0) {
            EXPECT_TRUE(platform::screenMatchesReference(driver, kReferences / "BackgroundSources.png"));
        }
        ASSERT_TRUE(driver.tapView(sourceRow(c.row))) << c.row;
        EXPECT_EQ(beacons.names().back(), c.beacon);
        // The cast gives null when something other than an image picker is presented, so the
        // assertion checks both that a screen came up and its kind.
        auto picker = std::dynamic_pointer_cast<platform::ImagePickerController>(screen->presentedViewController());
        ASSERT_TRUE(picker) << c.row;
        EXPECT_EQ(picker->sourceType(), c.type);
        // Lets the picker finish appearing before its photo is tapped; the second wait lets it
        // finish leaving before the presented screen is checked.
        m_env.fastForwardBy(1);
        ASSERT_TRUE(driver.tapIdentifier("imagePickerPhoto0")) << c.row;
        m_env.fastForwardBy(1);
        EXPECT_FALSE(screen->presentedViewController());
        EXPECT_TRUE(screen->tableView->isHidden());
        EXPECT_TRUE(hasDoneItem());
        ASSERT_TRUE(screen->image());
        EXPECT_EQ(screen->image()->name(), "Sample Photo 1.jpg");
        EXPECT_FALSE(screen->clearBackground());
        EXPECT_EQ(platform::SavedPhotosAlbum::savedImages().size() - albumBefore, c.albumWrites) << c.row;
        EXPECT_EQ(m_env.log().contains("image saved in camera roll"), c.albumWrites == 1) << c.row;
        if (c.row == 0) {
            EXPECT_TRUE(platform::screenMatchesReference(driver, kReferences / "BackgroundPicked.png"));
        }
    }
}

TEST_F(BackgroundScreenTest, CancellingThePickerKeepsTheSourceTable)
{
    open();
    ASSERT_TRUE(driver.tapView(sourceRow(2)));
    m_env.fastForwardBy(1);
    // Cancelling must bring back the state from before the tap: no presented screen, the table
    // still visible and no photo held.
    ASSERT_TRUE(driver.tapIdentifier("imagePickerCancel"));
    m_env.fastForwardBy(1);
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_FALSE(screen->tableView->isHidden());
    EXPECT_FALSE(screen->image());
}

// What Done stores: the part of the photo the preview shows, scaled to the application frame.
TEST_F(BackgroundScreenTest, DoneStoresThePartOfThePhotoThePreviewShows)
{
    // A point in the saved picture, and the column and row of the block whose colour must be found
    // there.
    struct Sample {
        platform::Point at;
        int column, row;
    };
    // The zoom is a factor on the minimum zoom, which depends on the preview's size; the pan is in
    // points of the preview.
    struct Case {
        const char* name;
        double zoomFactor;
        platform::Point pan;
        std::vector<Sample> samples;
    };
    // At the minimum zoom the photo is drawn at half its size: blocks of 80 x 120 from the top left.
    // Twice that zoom, panned by (49, 98) in the preview, starts 80 x 160 points into the photo drawn
    // at its own size.
    const Case cases[] = {
        { "minimum zoom, not moved", 1, { 0, 0 },
            { { { 40, 60 }, 0, 0 }, { { 300, 440 }, 3, 3 }, { { 100, 130 }, 1, 1 } } },
        { "zoomed and panned", 2, { 49, 98 }, { { { 2, 2 }, 0, 0 }, { { 90, 2 }, 1, 0 }, { { 90, 90 }, 1, 1 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_env.fastForwardBy(60); // past the beacons' rate limit
        // Puts the scheme back to light, as the previous case stored 1; otherwise the later check
        // for 1 would pass even if Done stored nothing.
        NRVSettingsService::sharedInstance()->setCustomTextColorScheme(0);
        open(blockPhoto());
        auto scroll = screen->scrollView;
        // A factor of 1 skips the gesture altogether, so the first case tests a photo that was
        // really never touched.
        if (c.zoomFactor != 1) {
            ASSERT_TRUE(driver.pinch(scroll, scroll->minimumZoomScale() * c.zoomFactor));
        }
        if (c.pan != platform::Point {})
            driver.scrollBy(scroll, c.pan);
        // The sample points hold for exactly this offset, so a gesture that lands elsewhere shows
        // up here and not as a puzzling colour mismatch below.
        EXPECT_EQ(scroll->contentOffset(), c.pan);
        ASSERT_TRUE(driver.tapView(screen->darkTextButton));
        // Drops the beacons of opening, gestures and the colour button, so that the list compared
        // below holds only what Done reports.
        beacons.clear();
        screen->titleItem->rightBarButtonItem()->tap();

        auto saved = savedBackground();
        ASSERT_TRUE(saved);
        // Cropping from the zoomed preview may round a side, so one point of difference is
        // allowed; the exact size is checked after the loop.
        EXPECT_NEAR(saved->size().width, applicationFrame().width(), 1);
        EXPECT_NEAR(saved->size().height, applicationFrame().height(), 1);
        // In the zoomed case, (90, 90) lies at 80 + 90 = 170 and 160 + 90 = 250 in the photo, so
        // in column 170 / 160 = 1 and row 250 / 240 = 1. At the minimum zoom the same point is in
        // row 90 / 120 = 0, so the first case's file, if left in place, would fail here.
        for (const auto& sample : c.samples)
            EXPECT_EQ(
                saved->pixelBuffer().rgbaAt(int(sample.at.x), int(sample.at.y)), blockColour(sample.column, sample.row))
                << sample.at.x << "," << sample.at.y;
        auto defaults = platform::UserDefaults::standardUserDefaults();
        EXPECT_EQ(defaults->stringForKey(BackgroundView::kCustomBackgroundImageNameKey), "custombg.png");
        EXPECT_EQ(NRVSettingsService::sharedInstance()->customTextColorScheme(), 1u);
        EXPECT_EQ(beacons.names(), Strings { "change-background:done-pressed" });
        EXPECT_EQ(root->calls, Strings { "dismiss" });
    }
    // The unmoved photo at its minimum zoom gives exactly the application frame.
    open(blockPhoto());
    // Calls the action directly, without the navigation item. The file from the loop is
    // overwritten, so the size read next is that of this save.
    screen->doneButtonPressed();
    EXPECT_EQ(savedBackground()->size(), applicationFrame().size);
}

TEST_F(BackgroundScreenTest, RemovingThePhotoClearsTheSettingAndKeepsTheTextColours)
{
    // Stores a name first, so that its absence at the end proves it was cleared and not merely
    // never set.
    BackgroundView::setCustomBackgroundWithNameUsingOverlay(std::string("custombg.png"), true);
    NRVSettingsService::sharedInstance()->setCustomTextColorScheme(1);
    open(blockPhoto());
    // Light text is scheme 0 while 1 is stored. Finding 1 after Done shows that a colour chosen
    // before removing the photo is not saved.
    ASSERT_TRUE(driver.tapView(screen->lightTextButton));
    ASSERT_TRUE(driver.tapIdentifier("backgroundRemove"));
    EXPECT_TRUE(screen->clearBackground());
    EXPECT_FALSE(screen->image());
    EXPECT_FALSE(screen->imageView()->image());
    screen->titleItem->rightBarButtonItem()->tap();
    // No entry at all is expected here, not an empty name.
    EXPECT_FALSE(
        platform::UserDefaults::standardUserDefaults()->stringForKey(BackgroundView::kCustomBackgroundImageNameKey));
    EXPECT_EQ(NRVSettingsService::sharedInstance()->customTextColorScheme(), 1u);
    EXPECT_EQ(beacons.names().back(), "change-background:done-pressed");
    EXPECT_EQ(root->calls, Strings { "dismiss" });
}

// A write that fails stores nothing, keeps the screen and says so.
TEST_F(BackgroundScreenTest, AFailedWriteKeepsTheScreenOpenAndStoresNothing)
{
    // The old name differs from "custombg.png" and the old scheme from the one picked below, so a
    // partial save would show in either setting.
    BackgroundView::setCustomBackgroundWithNameUsingOverlay(std::string("old.png"), false);
    NRVSettingsService::sharedInstance()->setCustomTextColorScheme(0);
    open(blockPhoto());
    ASSERT_TRUE(driver.tapView(screen->darkTextButton));
    // Fails just the next write, so it is armed right before Done; set earlier, any other write
    // made by opening or by the colour button could use it up.
    platform::FileManager::defaultManager()->failNextOperation(platform::FileManager::Operation::Write);
    screen->titleItem->rightBarButtonItem()->tap();
    EXPECT_TRUE(m_env.log().contains("Unable to write background image to file."));
    EXPECT_FALSE(savedBackground());
    EXPECT_EQ(
        platform::UserDefaults::standardUserDefaults()->stringForKey(BackgroundView::kCustomBackgroundImageNameKey),
        "old.png");
    EXPECT_EQ(NRVSettingsService::sharedInstance()->customTextColorScheme(), 0u);
    // The press is reported even though the save fails, but the screen is not dismissed.
    EXPECT_EQ(beacons.names().back(), "change-background:done-pressed");
    EXPECT_TRUE(root->calls.empty());
    auto alerts = platform::AlertView::visibleAlerts();
    // Asserted, not merely expected, because the next line indexes the first alert.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "Your background could not be saved. Please try again.");
    ASSERT_TRUE(driver.answerAlert(0));
    // Trying again works.
    screen->titleItem->rightBarButtonItem()->tap();
    // The failure was used up by the first attempt. The retry needs the photo still held by the
    // same controller, so a failed save must not let go of it.
    EXPECT_TRUE(savedBackground());
    EXPECT_EQ(root->calls, Strings { "dismiss" });
}

// The text colour buttons ask the weather tab for a snapshot in that scheme and show it at once.
TEST_F(BackgroundScreenTest, ATextColourAsksForASnapshotInThatSchemeAndShowsIt)
{
    std::vector<int64_t> schemes;
    std::shared_ptr<BackgroundSettingsController> sender;
    // This handler plays the weather tab: it writes a picture and stores its path under the
    // snapshot key before returning, as the controller reads it right after posting. It captures
    // locals by reference, so it must not run once the test has returned; token is held until
    // then.
    auto token = platform::NotificationCenter::defaultCenter()->addObserverForName(
        WeatherViewController::kTakeSnapshotNotification, nullptr, [&](const platform::Notification& note) {
            // A notification without a scheme is recorded as -1, which matches neither expected
            // value.
            schemes.push_back(note.userInfo["schemeId"].int64Value().value_or(-1));
            sender = std::dynamic_pointer_cast<BackgroundSettingsController>(note.object);
            // Numbering the files by request (snapshot1.png, then snapshot2.png) shows which
            // request a displayed picture belongs to.
            auto path = platform::Sandbox::caches() / ("snapshot" + std::to_string(schemes.size()) + ".png");
            platform::FileManager::defaultManager()->writeDataToPathAtomically(
                KZSponsoredBackgroundTestSupport::drawnPicture(path.filename().string())->pngData(), path);
            platform::UserDefaults::standardUserDefaults()->setObjectForKey(
                platform::Value(path.string()), WeatherViewController::kCurrentConditionSnapshotKey);
        });
    open(blockPhoto());
    EXPECT_FALSE(screen->snapshotImageView->image());
    ASSERT_TRUE(driver.tapView(screen->darkTextButton));
    // A single entry also shows that opening the screen asked for no snapshot; only the tap did.
    EXPECT_EQ(schemes, std::vector<int64_t> { 1 });
    EXPECT_EQ(sender, screen);
    ASSERT_TRUE(screen->snapshotImageView->image());
    EXPECT_EQ(screen->snapshotImageView->image()->name(), (platform::Sandbox::caches() / "snapshot1.png").string());
    // The two colour buttons act as a pair: selecting one has to deselect the other.
    EXPECT_TRUE(screen->darkTextButton->isSelected());
    EXPECT_FALSE(screen->lightTextButton->isSelected());
    ASSERT_TRUE(driver.tapView(screen->lightTextButton));
    EXPECT_EQ(schemes, (std::vector<int64_t> { 1, 0 }));
    EXPECT_EQ(beacons.names().back(), "change-background:light-text-pressed");
    sender.reset();
}

TEST_F(BackgroundScreenTest, TheEffectControlsOverlayZoomAndPanReport)
{
    // Set before opening, because the screen takes the initial state of its overlay buttons from
    // the stored setting.
    NRVSettingsService::sharedInstance()->setOverlayWeatherOnCustomBackground(true);
    open(blockPhoto());
    EXPECT_TRUE(screen->weatherOverlayOnButton->isSelected());
    EXPECT_FALSE(screen->weatherOverlayView->isHidden());
    ASSERT_TRUE(driver.tapView(screen->weatherOverlayOffButton));
    EXPECT_TRUE(screen->weatherOverlayView->isHidden());
    EXPECT_FALSE(screen->weatherOverlayOnButton->isSelected());
    EXPECT_EQ(beacons.names().back(), "change-background:no-weather-pressed");

    // Collapsing grows the preview to its full size in 0.15 s; expanding brings it back.
    EXPECT_TRUE(screen->controlExpanded());
    ASSERT_TRUE(driver.tapView(screen->expensionButton));
    EXPECT_EQ(beacons.names().back(), "change-background:show-effects-pressed");
    // The frames match exactly only when the animation has ended, so the clock moves on by its
    // whole length, kEffectsAnimationDuration.
    m_env.fastForwardBy(0.15);
    EXPECT_EQ(screen->backgroundGroupView->frame(), screen->fullSizePreviewFrame());
    EXPECT_DOUBLE_EQ(screen->bottomControlView->alpha(), 0);
    EXPECT_FALSE(screen->expensionButton->isSelected());
    ASSERT_TRUE(driver.tapView(screen->expensionButton));
    EXPECT_EQ(beacons.names().back(), "change-background:hide-effects-pressed");
    m_env.fastForwardBy(0.15);
    EXPECT_EQ(screen->backgroundGroupView->frame(), screen->initialPreviewFrame());
    EXPECT_DOUBLE_EQ(screen->bottomControlView->alpha(), 1);

    // Past the beacons' rate limit of the first zoom.
    m_env.fastForwardBy(60);
    beacons.clear();
    ASSERT_TRUE(driver.pinch(screen->scrollView, screen->scrollView->zoomScale() * 1.5));
    driver.scrollBy(screen->scrollView, { 10, 10 });
    // Keeps one list so that begin() and end() belong to the same vector. The names are searched
    // and not compared in order, because a single gesture may report more than one beacon.
    auto names = beacons.names();
    EXPECT_NE(std::find(names.begin(), names.end(), "change-background:zoom"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "change-background:pan"), names.end());

    // The back item leaves without saving.
    screen->navBar->tapBackButton();
    EXPECT_EQ(beacons.names().back(), "change-background:settings-pressed");
    EXPECT_EQ(root->calls, Strings { "dismiss" });
    // A photo was on show and had been zoomed, yet going back must leave no file behind.
    EXPECT_FALSE(savedBackground());
}

// The overlay is the mask of the current place's condition, by day and never sponsored.
TEST_F(BackgroundScreenTest, TheOverlayIsTheMaskOfTheCurrentPlacesCondition)
{
    struct Case {
        // Empty means that no weather record is stored for the place, which differs from a record
        // with an odd icon number.
        std::optional<int32_t> icon;
        const char* mask;
    };
    const Case cases[] = {
        { std::nullopt, "8_mask.png" }, // no record yet: code 0
        { 32, "1_mask.png" }, { 99, "4_mask.png" }, // outside the table: code 44
    };
    // The order of the cases matters: all use the same place, and a record stored by one stays in
    // the cache, so the case without a record has to come first.
    for (const auto& c : cases) {
        auto place = makePlace("USGA0028");
        manager()->setCurrentLocation(place);
        if (c.icon) {
            auto record = makeRecord("USGA0028");
            auto conditions = std::make_shared<NRVCurrentConditions>();
            conditions->setWeatherIconNumber(*c.icon);
            record->setCurrentConditions(conditions);
            // The record goes into the cache before open(), since the mask is chosen while the
            // screen opens.
            cache()->storeLocation(record);
        }
        open();
        ASSERT_TRUE(screen->weatherOverlayView->image());
        EXPECT_EQ(screen->weatherOverlayView->image()->name(), c.mask);
    }
}

} // namespace
