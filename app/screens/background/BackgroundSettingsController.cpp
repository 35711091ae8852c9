/*
 * Lets the user choose a photo, pan and zoom it in a preview, set the weather overlay and the text
 * colour, and save the visible part as the weather background. viewDidLoad fills the preview from
 * the settings and the stored snapshot; a photo arrives later through the picker's delegate call.
 * Until Done, the choices live only in the selected state of the buttons, in m_image and
 * m_clearBackground, and in the zoom and offset of the scroll view. Only doneButtonPressed writes
 * them to the settings, so leaving by Cancel or the back bar drops them.
 */
#include "app/screens/background/BackgroundSettingsController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationManager.h"
#include "app/screens/settings/SettingsBackBar.h"
#include "app/screens/weather/WeatherViewController.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/BackgroundView.h"
#include "kzcore/ads/KZSponsoredBackgroundDefaultImage.h"
#include "kzcore/ads/KZSponsoredBackgroundImage.h"
#include "kzcore/ads/KZSponsoredBackgroundService.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/intl/Screen.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>

namespace {

using SourceType = platform::ImagePickerControllerSourceType;

// The title is a localization key and the icon an image name; listAvailableSources turns them into
// the text and the picture that a row shows.
struct PhotoSource {
    SourceType type;
    const char* title;
    const char* icon;
};

// The order in which the sources are offered.
constexpr PhotoSource kPhotoSources[] = {
    { SourceType::Camera, "backgroungsettings.sourcelist.camera", "Initial Take Photo" },
    { SourceType::SavedPhotosAlbum, "backgroungsettings.sourcelist.savedphoto", "Initial Camera Roll" },
    { SourceType::PhotoLibrary, "backgroungsettings.sourcelist.photolibrary", "Initial Photo Album" },
};

void emitBeacon(const std::string& name) { NRVBeaconService::sharedInstance()->emitBeacon(name); }

std::string localized(const char* key) { return NRVMainBundle::localizedStringForKey(key); }

// Makes two buttons behave as a pair of which one is chosen. Their selected state is the record of
// the choice, read back by isSelected when the user saves. Either button may be missing.
void selectOneOf(const std::shared_ptr<platform::Button>& selected, const std::shared_ptr<platform::Button>& other)
{
    if (selected)
        selected->setSelected(true);
    if (other)
        other->setSelected(false);
}

// A missing button counts as not selected, so without the "on" button the overlay is hidden and
// saved as off.
bool isSelected(const std::shared_ptr<platform::Button>& button) { return button && button->isSelected(); }

} // namespace

// Ties names to outlets and actions. The strings are looked up as they are spelled here,
// "expensionButton" included, so a name can change only together with the nib that uses it.
BackgroundSettingsController::BackgroundSettingsController()
{
    registerOutlet("cameraButton", cameraButton);
    registerOutlet("titleItem", titleItem);
    registerOutlet("bottomControlView", bottomControlView);
    registerOutlet("navBar", navBar);
    registerOutlet("darkTextButton", darkTextButton);
    registerOutlet("lightTextButton", lightTextButton);
    registerOutlet("scrollView", scrollView);
    registerOutlet("expensionButton", expensionButton);
    registerOutlet("snapshotImageView", snapshotImageView);
    registerOutlet("tableView", tableView);
    registerOutlet("weatherOverlayOffButton", weatherOverlayOffButton);
    registerOutlet("weatherOverlayOnButton", weatherOverlayOnButton);
    registerOutlet("tabBarImageView", tabBarImageView);
    registerOutlet("backgroundGroupView", backgroundGroupView);
    registerOutlet("weatherOverlayView", weatherOverlayView);
    // Wraps a method without parameters as an action and drops the sender. It captures a plain
    // this, so the action must not run once the controller is gone.
    auto action = [this](const char* selector, void (BackgroundSettingsController::*operation)()) {
        registerAction(selector, [this, operation](const std::shared_ptr<platform::Object>&) { (this->*operation)(); });
    };
    action("doneButtonPressed:", &BackgroundSettingsController::doneButtonPressed);
    action("cancelButtonPressed:", &BackgroundSettingsController::cancelButtonPressed);
    action("retakeButtonPressed:", &BackgroundSettingsController::retakeButtonPressed);
    action("cameraRollButtonPressed:", &BackgroundSettingsController::cameraRollButtonPressed);
    action("removeBackgroundPressed:", &BackgroundSettingsController::removeBackgroundPressed);
    action("weatherOverlayOnButtonPressed:", &BackgroundSettingsController::weatherOverlayOnButtonPressed);
    action("weatherOverlayOffButtonPressed:", &BackgroundSettingsController::weatherOverlayOffButtonPressed);
    action("lightTextButtonPressed:", &BackgroundSettingsController::lightTextButtonPressed);
    action("darkTextButtonPressed:", &BackgroundSettingsController::darkTextButtonPressed);
    action("expansionButtonPressed:", &BackgroundSettingsController::expansionButtonPressed);
}

// The table and the scroll view may outlive the controller if something else still holds them, so
// they are told to stop calling it.
BackgroundSettingsController::~BackgroundSettingsController()
{
    if (tableView) {
        tableView->setDataSource({});
        tableView->setDelegate({});
    }
    if (scrollView)
        scrollView->setDelegate({});
}

// MARK: Loading and appearing

void BackgroundSettingsController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    auto self = sharedAs<BackgroundSettingsController>();
    if (titleItem) {
        auto title = std::make_shared<platform::Label>(platform::Rect { 0, 0, 210, 44 });
        title->setBackgroundColor(platform::Color::clearColor());
        title->setShadowColor(platform::Color::colorWithRedGreenBlueAlpha(0, 0, 0, 0.5));
        title->setFont(platform::Font::boldSystemFontOfSize(20));
        title->setTextAlignment(platform::TextAlignment::Center);
        title->setTextColor(platform::Color::whiteColor());
        title->setAdjustsFontSizeToFitWidth(true);
        title->setText(localized("settings.cell.weatherbackground"));
        titleItem->setTitleView(title);
    }
    // The view can be loaded more than once for one controller. Without clearing, a second load
    // would list each source twice.
    m_titleSourceList.clear();
    m_imageSourceList.clear();
    m_pickerSourceList.clear();
    // Without a photo there is nothing to save, so Done is taken away and the sources are offered.
    // With one, as when the view is loaded again after a pick, the lists stay empty and the table
    // is hidden below.
    if (!m_image) {
        if (titleItem)
            titleItem->setRightBarButtonItem(nullptr);
        listAvailableSources();
    }
    if (navBar)
        SettingsBackBar::install(*navBar, titleItem, self);
    if (tableView) {
        tableView->setHidden(m_image != nullptr);
        tableView->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
        tableView->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
        tableView->reloadData();
    }
    // The table and the scroll view share this controller as delegate, which is why the scroll
    // callbacks compare the view they are given with scrollView before they act.
    if (scrollView)
        scrollView->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));

    auto settings = NRVSettingsService::sharedInstance();
    if (settings->overlayWeatherOnCustomBackground())
        selectOneOf(weatherOverlayOnButton, weatherOverlayOffButton);
    else
        selectOneOf(weatherOverlayOffButton, weatherOverlayOnButton);
    // Scheme 0 is light text, and any other stored value selects dark. doneButtonPressed writes
    // back 0 or 1 by the same rule.
    if (settings->customTextColorScheme() == 0)
        selectOneOf(lightTextButton, darkTextButton);
    else
        selectOneOf(darkTextButton, lightTextButton);
    // This must come after the overlay buttons are set, because it reads the "on" button to decide
    // whether the mask shows.
    loadOverlayImage();
    if (cameraButton)
        cameraButton->setHidden(!platform::ImagePickerController::isSourceTypeAvailable(SourceType::Camera));

    getSnapshotImage();
    // This takes m_image as it stands, so a photo picked before the view was loaded again comes
    // back, fitted anew.
    updateImageInScrollView();
    // The effects start open. The frame that the preview group has in this state is the one
    // viewDidAppear records to come back to.
    m_controlExpanded = true;
    if (expensionButton)
        expensionButton->setSelected(true);
}

// Fills three lists in step, so that index n gives the title, icon and picker type of row n. A
// source that is not available is left out of all three: without a camera, the saved photos move
// up to row 0 if they can be used.
void BackgroundSettingsController::listAvailableSources()
{
    for (const auto& source : kPhotoSources) {
        if (!platform::ImagePickerController::isSourceTypeAvailable(source.type))
            continue;
        m_titleSourceList.push_back(localized(source.title));
        m_imageSourceList.push_back(platform::Image::imageNamed(source.icon));
        // The type is kept as the decimal text of its number; tableViewDidSelectRowAtIndexPath
        // turns it back with std::stoi.
        m_pickerSourceList.push_back(std::to_string(int(source.type)));
    }
}

void BackgroundSettingsController::loadOverlayImage()
{
    // A place without a cached record asks for code 0; a code outside the table counts as 44, as
    // the weather background counts it.
    int32_t iconCode = 0;
    auto cache = ApplicationCacheFactory::sharedInstance()->cache();
    if (auto record = cache ? cache->cachedLocation(NRVLocationManager::sharedInstance()->currentLocation()) : nullptr)
        iconCode = BackgroundView::iconCodeForLocation(record);
    // The preview asks for the daytime picture at any hour and suppresses sponsored ones, so only
    // the weather code changes what it shows.
    auto background
        = KZSponsoredBackgroundService::sharedInstance()->imageWithIconCodeWithTimeOfDaySuppressSponsoredBackground(
            iconCode, KZSponsoredBackgroundDefaultImageTimeOfDayDay, true);
    if (!weatherOverlayView)
        return;
    // If there is no background, or it has no mask path, this stays null and the overlay loses any
    // picture it had.
    std::shared_ptr<platform::Image> mask;
    if (background && background->maskPath())
        mask = platform::Image::imageNamed(*background->maskPath());
    weatherOverlayView->setImage(mask);
    weatherOverlayView->setHidden(!isSelected(weatherOverlayOnButton));
}

void BackgroundSettingsController::viewDidAppear(bool animated)
{
    NRVViewController::viewDidAppear(animated);
    // A hidden table means that a photo is already being edited. A visible or missing table counts
    // as the first step, where a source is still to be chosen.
    emitBeacon(
        tableView && tableView->isHidden() ? "change-background:displayed" : "change-background-initial:displayed");
    if (!backgroundGroupView)
        return;
    auto group = backgroundGroupView->frame();
    if (tabBarImageView && tabBarImageView->image()) {
        auto picture = tabBarImageView->image()->size();
        if (picture.width > 0) {
            // Fits the tab bar picture to the width of the group, keeps its shape and puts it at
            // the bottom. For example, a 640 by 98 picture in a group 200 wide gets the height
            // floor(98 / 640 * 200) = floor(30.625) = 30.
            double height = std::floor(picture.height / picture.width * group.width());
            tabBarImageView->setFrame({ 0, group.height() - height, group.width(), height });
        }
    }
    // An x of about 0 stands for "not measured yet". Once a frame with a larger x is stored it is
    // kept, so coming back from the picker while the effects are hidden does not take the enlarged
    // frame for the initial one.
    if (m_initialPreviewFrame.x() < 0.00001) {
        m_initialPreviewFrame = group;
        // The order matters: the full size is worked out from the m_initialPreviewFrame set just
        // above.
        m_fullSizePreviewFrame = computeFinalPreviewFrame();
    }
}

// Takes the height left between the two margins, gives the frame the proportions of the initial
// preview and centres it across the screen. If the initial frame is 160 by 240 and 360 points are
// left, the width is floor(360 / 1.5) = 240, and on a screen 320 wide x is (320 - 240) * 0.5 = 40.
// While no initial frame is known the width is 0.
platform::Rect BackgroundSettingsController::computeFinalPreviewFrame() const
{
    auto application = platform::Application::sharedApplication()->applicationFrame();
    double height = application.height() - kPreviewTopMargin - kPreviewBottomMargin;
    double width = m_initialPreviewFrame.width() > 0
        ? std::floor(height / (m_initialPreviewFrame.height() / m_initialPreviewFrame.width()))
        : 0;
    double x = (platform::Screen::bounds().width - width) * 0.5;
    return { x, kPreviewTopMargin, width, height };
}

// MARK: Effects

void BackgroundSettingsController::expansionButtonPressed()
{
    // The state flips first, because everything below reads the new value.
    m_controlExpanded = !m_controlExpanded;
    if (expensionButton)
        expensionButton->setSelected(m_controlExpanded);
    emitBeacon(m_controlExpanded ? "change-background:hide-effects-pressed" : "change-background:show-effects-pressed");
    std::weak_ptr<BackgroundSettingsController> weakSelf = sharedAs<BackgroundSettingsController>();
    // The animation block holds only a weak reference, so it does not keep a closed screen alive
    // and does nothing once the controller is gone.
    platform::View::animateWithDurationAnimations(kEffectsAnimationDuration, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (self->bottomControlView)
            self->bottomControlView->setAlpha(self->m_controlExpanded ? 1 : 0);
        // With the effects open the preview goes back to its small frame; with them hidden it
        // grows into the space they leave.
        if (self->backgroundGroupView)
            self->backgroundGroupView->setFrame(
                self->m_controlExpanded ? self->m_initialPreviewFrame : self->m_fullSizePreviewFrame);
    });
}

// Changes the preview only. Whether the overlay is used on the real background is settled when
// saveCroppedPhoto reads this button.
void BackgroundSettingsController::weatherOverlayOnButtonPressed()
{
    selectOneOf(weatherOverlayOnButton, weatherOverlayOffButton);
    if (weatherOverlayView)
        weatherOverlayView->setHidden(false);
    emitBeacon("change-background:weather-pressed");
}

void BackgroundSettingsController::weatherOverlayOffButtonPressed()
{
    selectOneOf(weatherOverlayOffButton, weatherOverlayOnButton);
    if (weatherOverlayView)
        weatherOverlayView->setHidden(true);
    emitBeacon("change-background:no-weather-pressed");
}

void BackgroundSettingsController::lightTextButtonPressed()
{
    selectOneOf(lightTextButton, darkTextButton);
    emitBeacon("change-background:light-text-pressed");
    // The preview shows the weather tab as a picture, so a new text colour needs a new picture.
    // The setting itself is left alone until Done.
    updateSnapshot(0);
}

void BackgroundSettingsController::darkTextButtonPressed()
{
    selectOneOf(darkTextButton, lightTextButton);
    emitBeacon("change-background:dark-text-pressed");
    updateSnapshot(1);
}

// MARK: Snapshot

void BackgroundSettingsController::getSnapshotImage()
{
    // The defaults hold the path of the picture file, not the picture. With no path or an empty
    // one the snapshot becomes null, which also clears the image view.
    auto path = platform::UserDefaults::standardUserDefaults()->stringForKey(
        WeatherViewController::kCurrentConditionSnapshotKey);
    m_snapshot = path && !path->empty() ? platform::Image::imageWithContentsOfFile(*path) : nullptr;
    if (snapshotImageView)
        snapshotImageView->setImage(m_snapshot);
}

void BackgroundSettingsController::updateSnapshot(int scheme)
{
    // The weather tab redraws and writes its snapshot before the post returns.
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        WeatherViewController::kTakeSnapshotNotification, sharedAs<BackgroundSettingsController>(),
        platform::Value::makeDictionary({ { "schemeId", int64_t(scheme) } }));
    // The path and the file are read again, since the picture loaded before the post still has the
    // old text colour.
    getSnapshotImage();
}

// MARK: The photo

void BackgroundSettingsController::updateImageInScrollView()
{
    if (!scrollView)
        return;
    for (const auto& subview : scrollView->subviews())
        subview->removeFromSuperview();
    // A new image view starts at the size of its photo, without the zoom of the one before. The
    // content size and the zoom below are reckoned from that size.
    m_imageView = std::make_shared<platform::ImageView>(m_image);
    m_imageView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    m_imageView->setAccessibilityIdentifier("backgroundPhoto");
    scrollView->setAutoresizesSubviews(true);
    scrollView->addSubview(m_imageView);
    auto photo = m_imageView->frame().size;
    scrollView->setContentSize(photo);
    // Without a photo the size is empty and the divisions below would have nothing to divide by,
    // so the zoom limits stay as they are.
    if (photo.width <= 0 || photo.height <= 0)
        return;
    auto bounds = scrollView->bounds().size;
    // The larger of the two ratios makes the photo cover the whole preview. An 800 by 600 photo in
    // a 160 by 240 view gives 0.2 and 0.4; at 0.4 it is drawn 320 by 240, so it fills the height
    // and can be panned sideways. As the minimum zoom, this keeps empty edges out of the saved
    // picture.
    double fill = std::max(bounds.width / photo.width, bounds.height / photo.height);
    scrollView->setMinimumZoomScale(fill);
    // A photo smaller than the view needs a zoom above 1, for example 4 for 80 by 60 in the view
    // above. The maximum is raised where needed, before the zoom is set, so that it does not hold
    // the zoom below the fill.
    scrollView->setMaximumZoomScale(std::max(scrollView->maximumZoomScale(), fill));
    scrollView->setZoomScale(fill);
}

void BackgroundSettingsController::rescaleImageInScrollViewFromFrameToFrame(
    const platform::Rect& from, const platform::Rect& to)
{
    // A starting width of 0 gives no factor to scale by, so nothing is changed.
    if (!scrollView || from.width() <= 0)
        return;
    double factor = to.width() / from.width();
    // The factor is the ratio of the widths, 1.5 from 160 to 240. The minimum is changed before
    // the zoom, so that when the frame shrinks the old minimum does not hold back the smaller
    // zoom.
    scrollView->setMinimumZoomScale(scrollView->minimumZoomScale() * factor);
    scrollView->setZoomScale(scrollView->zoomScale() * factor);
    auto offset = scrollView->contentOffset();
    scrollView->setContentOffset({ offset.x * factor, offset.y * factor });
}

// Offers the photo for zooming only while there is one. After removeBackgroundPressed the image
// view is still there but empty, and the answer is null.
std::shared_ptr<platform::View> BackgroundSettingsController::viewForZoomingInScrollView(platform::ScrollView& view)
{
    if (&view != scrollView.get())
        return nullptr;
    emitBeacon("change-background:zoom");
    if (m_imageView && m_imageView->image())
        return m_imageView;
    return nullptr;
}

void BackgroundSettingsController::scrollViewDidScroll(platform::ScrollView& view)
{
    if (&view == scrollView.get())
        emitBeacon("change-background:pan");
}

// Empties the preview and notes the removal; the stored background stays until Done sees
// m_clearBackground. Picking another photo afterwards takes the note back.
void BackgroundSettingsController::removeBackgroundPressed()
{
    m_image.reset();
    if (m_imageView)
        m_imageView->setImage(nullptr);
    m_clearBackground = true;
    emitBeacon("change-background:remove-picture-pressed");
}

// MARK: Sources and the picker

int BackgroundSettingsController::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    return int(m_titleSourceList.size());
}

std::shared_ptr<platform::TableViewCell> BackgroundSettingsController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kSourceCellIdentifier);
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, kSourceCellIdentifier);
    // The three lists have the same length, so a row checked against the titles is valid for the
    // icons too.
    if (indexPath.row >= 0 && size_t(indexPath.row) < m_titleSourceList.size()) {
        cell->textLabel()->setText(m_titleSourceList[size_t(indexPath.row)]);
        cell->imageView()->setImage(m_imageSourceList[size_t(indexPath.row)]);
    }
    return cell;
}

void BackgroundSettingsController::tableViewDidSelectRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath)
{
    if (indexPath.row >= 0 && size_t(indexPath.row) < m_pickerSourceList.size()) {
        // The text was made by std::to_string from a source type, so it reads back as the same
        // type.
        auto type = SourceType(std::stoi(m_pickerSourceList[size_t(indexPath.row)]));
        switch (type) {
        case SourceType::SavedPhotosAlbum:
            emitBeacon("change-background:photo-album-pressed");
            break;
        case SourceType::Camera:
            emitBeacon("change-background:take-photo-pressed");
            break;
        case SourceType::PhotoLibrary:
            emitBeacon("change-background:camera-roll-pressed");
            break;
        }
        showPicker(type);
    }
    // Runs for any row, so the highlight goes even if no picker was shown.
    table.deselectRowAtIndexPathAnimated(indexPath, true);
}

void BackgroundSettingsController::retakeButtonPressed()
{
    emitBeacon("change-background:take-photo-pressed");
    showPicker(SourceType::Camera);
}

void BackgroundSettingsController::cameraRollButtonPressed() { showPicker(SourceType::PhotoLibrary); }

// Makes a new picker for each use, so no source type or state carries over from the last one. Both
// of its delegate calls, for a finished pick and for a cancel, end by dismissing it.
void BackgroundSettingsController::showPicker(SourceType type)
{
    m_picker = std::make_shared<platform::ImagePickerController>();
    m_picker->setSourceType(type);
    m_picker->setDelegate(
        std::static_pointer_cast<platform::ImagePickerControllerDelegate>(sharedAs<BackgroundSettingsController>()));
    presentViewControllerAnimatedCompletion(m_picker, true);
}

// Brings back the button that viewDidLoad took away for want of a photo.
void BackgroundSettingsController::showDoneButton()
{
    if (!titleItem)
        return;
    // The item refers to the controller weakly, since the controller itself holds the title item
    // that will own it; a strong reference would keep both alive.
    titleItem->setRightBarButtonItem(platform::BarButtonItem::createWithBarButtonSystemItem(
        platform::BarButtonSystemItem::Done, weakAs<BackgroundSettingsController>(), "doneButtonPressed:"));
    // The bar draws its items as they were given: give them again.
    if (navBar)
        navBar->setItems(std::vector(navBar->items()));
}

void BackgroundSettingsController::imagePickerControllerDidFinishPickingMediaWithInfo(
    platform::ImagePickerController& picker, const platform::ImagePickerMediaInfo& info)
{
    // The table is still visible only at the first pick. Later picks come from the retake and
    // camera roll buttons, when Done is already there.
    if (tableView && !tableView->isHidden()) {
        tableView->setHidden(true);
        showDoneButton();
    }
    // Only a new photograph goes to the album; a picked one is there already.
    if (picker.sourceType() == SourceType::Camera && info.originalImage) {
        // The result of the album write is only logged, so a failure there does not keep the photo
        // from being used as the background.
        platform::SavedPhotosAlbum::writeImage(info.originalImage, weakAs<BackgroundSettingsController>(),
            [](const std::shared_ptr<platform::Image>&, const std::optional<platform::Error>& error) {
                if (error)
                    platform::logFormat("error save photo taken by camera: %@", error->localizedDescription());
                else
                    platform::log("image saved in camera roll");
            });
    }
    // m_image is set first because updateImageInScrollView builds the preview from it;
    // saveCroppedPhoto later cuts from the same image.
    m_image = info.originalImage;
    updateImageInScrollView();
    picker.dismissViewControllerAnimatedCompletion(true);
    // A removal pressed earlier no longer counts, so Done saves this photo instead of clearing the
    // background.
    m_clearBackground = false;
}

// Only the picker goes. The photo, its zoom and any removal noted earlier stay as they were.
void BackgroundSettingsController::imagePickerControllerDidCancel(platform::ImagePickerController& picker)
{
    picker.dismissViewControllerAnimatedCompletion(true);
}

// MARK: Saving and leaving

bool BackgroundSettingsController::saveCroppedPhoto()
{
    // Without a photo or a laid out preview there is nothing to cut, and the caller reports this
    // as a failed save.
    if (!scrollView || !m_image || scrollView->bounds().width() <= 0)
        return false;
    auto application = platform::Application::sharedApplication()->applicationFrame();
    // The preview is smaller than the real screen, so its zoom and offset are enlarged by the
    // ratio of the widths. With a 320 by 460 application frame and a preview 160 wide the ratio is
    // 2. A zoom of 0.4 becomes a scale of 0.8, which draws an 800 by 600 photo at 640 by 480, and
    // an offset of 40 makes the cut start at x 80. The cut itself has the size of the application
    // frame.
    double ratio = application.width() / scrollView->bounds().width();
    double scale = ratio * scrollView->zoomScale();
    auto photo = m_image->size();
    auto drawn = m_image->imageByScalingToSize({ photo.width * scale, photo.height * scale }, 1);
    auto offset = scrollView->contentOffset();
    auto cut = drawn ? drawn->imageByCroppingToRect(
                   { ratio * offset.x, ratio * offset.y, application.width(), application.height() })
                     : nullptr;
    if (!cut)
        return false;
    // The file name is fixed, so each saved photo replaces the one before it.
    auto path = platform::Sandbox::documents() / kCustomBackgroundFileName;
    if (!platform::FileManager::defaultManager()->writeDataToPathAtomically(cut->pngData(), path, true)) {
        platform::log("Unable to write background image to file.");
        return false;
    }
    // The background is switched only after the file has been written, so a failed write returns
    // before it touches the setting.
    BackgroundView::setCustomBackgroundWithNameUsingOverlay(
        std::string(kCustomBackgroundFileName), isSelected(weatherOverlayOnButton));
    return true;
}

// Ends in one of three ways: a removal clears the background, a failed save shows an alert and
// keeps the screen open, and a successful save also stores the text colour. Each way emits the
// done beacon once.
void BackgroundSettingsController::doneButtonPressed()
{
    if (m_clearBackground) {
        // A removal is looked at first, as m_image is empty then and saveCroppedPhoto would report
        // a failure. The text colour setting is left as it is.
        BackgroundView::setCustomBackgroundWithNameUsingOverlay(std::nullopt, false);
    } else if (!saveCroppedPhoto()) {
        // Nothing is stored; the user may try again or leave.
        emitBeacon("change-background:done-pressed");
        showSaveFailedAlert();
        return;
    } else {
        // Reached only when the photo was saved, so the text colour does not change without the
        // background it was chosen for.
        NRVSettingsService::sharedInstance()->setCustomTextColorScheme(isSelected(lightTextButton) ? 0 : 1);
    }
    emitBeacon("change-background:done-pressed");
    close();
}

void BackgroundSettingsController::showSaveFailedAlert()
{
    auto alert = platform::AlertView::create(localized("settings.cell.weatherbackground"),
        localized("backgroungsettings.alert.savefailed"),
        std::static_pointer_cast<platform::AlertViewDelegate>(sharedAs<BackgroundSettingsController>()),
        localized("common.button.ok"), {});
    // The tag lets a delegate call tell this alert from others.
    alert->setTag(kSaveFailedAlertTag);
    alert->show();
}

void BackgroundSettingsController::cancelButtonPressed() { close(); }

// Answers false so that the bar does not pop its item by itself; the whole screen leaves through
// close() instead.
bool BackgroundSettingsController::navigationBarShouldPopItem(platform::NavigationBar&, platform::NavigationItem&)
{
    emitBeacon("change-background:settings-pressed");
    close();
    return false;
}

// The one way out for Done, Cancel and the back bar. It saves nothing, so whatever is to be kept
// must be stored before it is called.
void BackgroundSettingsController::close() { dismissPopupView(); }
