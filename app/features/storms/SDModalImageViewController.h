/*
 * Declares the picture viewer and the state its owner hands to it. The owner sets the picture, tag
 * and delegate before the view appears, since appearing is when they are read for the layout, the
 * title and the first beacon. The controller is also the scroll view's delegate and names the
 * image view as the one to zoom.
 */
#pragma once

#include "app/features/storms/NRVImageGallery.h"
#include "app/features/storms/SDModalControllerDelegate.h"
#include "app/shell/NRVViewController.h"
#include "platform/ui/ScrollViewDelegate.h"

#include <memory>
#include <optional>
#include <string>

class NRVCachedImageIOS;

namespace platform {
class BarButtonItem;
class ImageView;
class Label;
class NavigationBar;
class NavigationItem;
class ScrollView;
}

// The full-screen viewer of one Storm Desk gallery picture: fitted to the screen's width (or height
// in landscape), zoomable up to four times, with a share button.
class SDModalImageViewController : public NRVViewController, public platform::ScrollViewDelegate {
    PLATFORM_OBJECT(SDModalImageViewController, NRVViewController)
public:
    // Side of the screen, in points, that the picture is fitted to in either orientation.
    static constexpr double kScreenSide = 320;
    // The limit counts from the picture's own size, not from the fitted one: a picture 640 wide
    // starts at 0.5 in portrait and can grow to 4.
    static constexpr double kMaximumZoomScale = 4.0;

    // One row per tag: the beacons for appearing, for dismissing and for sharing.
    struct TagBeacons {
        const char* tag;
        const char* shown;
        const char* done;
        const char* share;
    };
    // The beacons of the fixed galleries; a storm's gallery has none.
    static const TagBeacons* beaconsForTag(const std::optional<std::string>&);

    SDModalImageViewController();

    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) override { return true; }
    bool shouldAutorotate() override { return true; }
    uint32_t supportedInterfaceOrientations() override { return platform::InterfaceOrientationMaskAll; }
    // The fit depends on the orientation, so the layout is redone after the turn, when the new
    // orientation is in force.
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation) override { adjustScrollView(); }
    std::shared_ptr<platform::View> viewForZoomingInScrollView(platform::ScrollView&) override;

    // 320 over the picture's height in landscape, over its width otherwise.
    double initScale(const platform::Image&) const; // initScale:
    // Also hides the navigation bar and the instructions in landscape, even when there is no
    // scroll view to size.
    void initScrollViewFrame(const platform::Image&, double scale); // initScrollViewFrame:
    // Does nothing without a picture; an earlier layout then stays as it is.
    void adjustScrollView();
    void dismiss(const std::shared_ptr<platform::Object>& sender); // dismiss:
    void shareImage(const std::shared_ptr<platform::Object>& sender); // shareImage:

    const NRVImageGallery::Item& galleryImage() const { return m_galleryImage; }
    // Only stores the item; a view already on screen shows it after the next layout.
    void setGalleryImage(NRVImageGallery::Item item) { m_galleryImage = std::move(item); }
    const std::optional<std::string>& tag() const { return m_tag; }
    void setTag(std::optional<std::string> tag) { m_tag = std::move(tag); }
    const std::shared_ptr<NRVCachedImageIOS>& cachedImage() const { return m_cachedImage; }
    void setCachedImage(std::shared_ptr<NRVCachedImageIOS> image) { m_cachedImage = std::move(image); }
    // Null once the owner is gone, because the viewer does not keep it alive.
    std::shared_ptr<SDModalControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<SDModalControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // Outlets.
    std::shared_ptr<platform::NavigationBar> navBar;
    std::shared_ptr<platform::NavigationItem> titleItem;
    std::shared_ptr<platform::BarButtonItem> doneButton;
    std::shared_ptr<platform::BarButtonItem> shareButton;
    std::shared_ptr<platform::ScrollView> scrollView;
    // Starts as the layout's view and is replaced at each layout of a picture.
    std::shared_ptr<platform::ImageView> imageView;
    std::shared_ptr<platform::Label> instructions;

private:
    bool isLandscape() const;

    NRVImageGallery::Item m_galleryImage;
    std::optional<std::string> m_tag;
    std::shared_ptr<NRVCachedImageIOS> m_cachedImage;
    std::weak_ptr<SDModalControllerDelegate> m_delegate;
};
