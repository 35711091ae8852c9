/*
 * Turns a photo into the stored picture behind the weather pages. A photo comes in through
 * setImage before the screen is shown, or through the picker opened from a row of the source
 * table, and is held in m_image while m_imageView shows it in the scroll view. Zoom and pan choose
 * the visible part, and the done action stores it, so leaving by the back item saves no photo. The
 * controller implements the callbacks of its table, scroll view, navigation bar, picker and alert,
 * so they share its state with the button actions.
 */
#pragma once

#include "app/shell/NRVViewController.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
// Declarations are enough here, since these types are only held through shared pointers or taken
// by reference; a member held by value would need the full header.
class Button;
class Image;
class ImageView;
class NavigationItem;
class ScrollView;
class TableView;
class View;
}

// The custom background screen: the user takes or picks a photo, zooms and pans it to the part
// that should show behind the weather pages, chooses the overlay and the text colours over a
// preview, and saves it as "custombg.png" in the documents folder (or removes the photo). Opened
// from settings, sliding in from the right, with the stored photo when there is one.
// The source table's delegate is also the photo's scroll view delegate.
class BackgroundSettingsController : public NRVViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate,
                                     public platform::NavigationBarDelegate,
                                     public platform::ImagePickerControllerDelegate,
                                     public platform::AlertViewDelegate {
    PLATFORM_OBJECT(BackgroundSettingsController, NRVViewController)
public:
    // The user defaults hold this bare name, not a path, so the reader has to add the documents
    // folder itself.
    static constexpr const char* kCustomBackgroundFileName = "custombg.png";
    static constexpr const char* kSourceCellIdentifier = "backgroundImageCell";
    static constexpr double kEffectsAnimationDuration = 0.15;
    // Points kept free above and below the full-size preview: an application frame 480 high leaves
    // 480 - 44 - 53 = 383 for it.
    static constexpr double kPreviewTopMargin = 44;
    static constexpr double kPreviewBottomMargin = 53;
    static constexpr int kSaveFailedAlertTag = 1;

    BackgroundSettingsController();
    ~BackgroundSettingsController() override;

    int popupMode() const override { return 1; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    std::shared_ptr<platform::Image> image() const { return m_image; }
    // Only swaps the pointer and touches no view, so a photo set after the views are filled does
    // not show by itself.
    void setImage(std::shared_ptr<platform::Image> image) { m_image = std::move(image); } // setImage:
    bool clearBackground() const { return m_clearBackground; }
    bool controlExpanded() const { return m_controlExpanded; }
    platform::Rect initialPreviewFrame() const { return m_initialPreviewFrame; }
    platform::Rect fullSizePreviewFrame() const { return m_fullSizePreviewFrame; }
    const std::vector<std::string>& titleSourceList() const { return m_titleSourceList; }
    const std::vector<std::string>& pickerSourceList() const { return m_pickerSourceList; }
    std::shared_ptr<platform::ImageView> imageView() const { return m_imageView; }
    std::shared_ptr<platform::Image> snapshot() const { return m_snapshot; }
    std::shared_ptr<platform::ImagePickerController> picker() const { return m_picker; }

    // Actions of the controls.
    void doneButtonPressed(); // doneButtonPressed:
    void cancelButtonPressed(); // cancelButtonPressed:
    void retakeButtonPressed(); // retakeButtonPressed:
    void cameraRollButtonPressed(); // cameraRollButtonPressed:
    // Empties the preview and raises m_clearBackground; the stored setting stays as it is until
    // the done action runs.
    void removeBackgroundPressed(); // removeBackgroundPressed:
    void weatherOverlayOnButtonPressed(); // weatherOverlayOnButtonPressed:
    void weatherOverlayOffButtonPressed(); // weatherOverlayOffButtonPressed:
    void lightTextButtonPressed(); // lightTextButtonPressed:
    void darkTextButtonPressed(); // darkTextButtonPressed:
    void expansionButtonPressed(); // expansionButtonPressed:

    void updateImageInScrollView();
    void getSnapshotImage();
    // Scheme 0 is light text and 1 is dark text, the same numbers the settings service stores.
    void updateSnapshot(int scheme); // updateSnapshot:
    // Keeps the shape of the initial frame and rounds the width down to whole points: an initial
    // frame of 200 x 300 and a height of 383 give 383 / 1.5, so 255.
    platform::Rect computeFinalPreviewFrame() const;
    void rescaleImageInScrollViewFromFrameToFrame(
        const platform::Rect& from, const platform::Rect& to); // rescaleImageInScrollViewFromFrame:ToFrame:

    int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    std::shared_ptr<platform::View> viewForZoomingInScrollView(platform::ScrollView&) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    bool navigationBarShouldPopItem(platform::NavigationBar&, platform::NavigationItem&) override;
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        platform::ImagePickerController&, const platform::ImagePickerMediaInfo&) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController&) override;

    // Outlets.
    std::shared_ptr<platform::Button> cameraButton;
    // The outlets start out null, so nothing may use them before the view has been loaded from its
    // nib.
    std::shared_ptr<platform::NavigationItem> titleItem;
    std::shared_ptr<platform::View> bottomControlView;
    std::shared_ptr<platform::NavigationBar> navBar;
    std::shared_ptr<platform::Button> darkTextButton;
    std::shared_ptr<platform::Button> lightTextButton;
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::Button> expensionButton;
    std::shared_ptr<platform::ImageView> snapshotImageView;
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::Button> weatherOverlayOffButton;
    std::shared_ptr<platform::Button> weatherOverlayOnButton;
    std::shared_ptr<platform::ImageView> tabBarImageView;
    std::shared_ptr<platform::View> backgroundGroupView;
    std::shared_ptr<platform::ImageView> weatherOverlayView;

private:
    void listAvailableSources();
    void loadOverlayImage();
    void showPicker(platform::ImagePickerControllerSourceType);
    void showDoneButton();
    void close();
    // Crops the photo as it shows in the scroll view to the application frame and stores it;
    // answers whether it was stored.
    bool saveCroppedPhoto();
    void showSaveFailedAlert();

    std::shared_ptr<platform::Image> m_image;
    std::shared_ptr<platform::Image> m_snapshot;
    std::shared_ptr<platform::ImageView> m_imageView;
    std::shared_ptr<platform::ImagePickerController> m_picker;
    // Rows close up when the device lacks a source: without a camera, row 0 is "Camera Roll"
    // instead of "Take Photo". A row number alone therefore does not tell the source.
    std::vector<std::string> m_titleSourceList;
    std::vector<std::shared_ptr<platform::Image>> m_imageSourceList;
    std::vector<std::string> m_pickerSourceList;
    platform::Rect m_initialPreviewFrame;
    platform::Rect m_fullSizePreviewFrame;
    // True from the removal of the photo until another one is picked; it tells a wish to clear the
    // background from simply having no photo.
    bool m_clearBackground { false };
    // Starts false, yet is true once the screen has opened with a photo, so the opening has to
    // bring it in line with the visible controls.
    bool m_controlExpanded { false };
};
