/*
 * Shows one gallery picture full screen, fitted to the screen and zoomable, and lets the user
 * share or dismiss it. When the view appears, the picture is laid out, the title and share button
 * are set and the tag's beacon is sent; a turn of the device lays the picture out again. Layout
 * computes the fitting scale, sizes and centres the scroll view, then puts a new image view in it.
 * The tag picks the beacons, and an unknown tag sends none of them.
 */
#include "app/features/storms/SDModalImageViewController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/features/storms/NRVCachedImageIOS.h"
#include "app/features/storms/NRVShareSheet.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"

#include <array>

namespace {

void emitBeacon(const std::string& name) { NRVBeaconService::sharedInstance()->emitBeacon(name); }

} // namespace

const SDModalImageViewController::TagBeacons* SDModalImageViewController::beaconsForTag(
    const std::optional<std::string>& tag)
{
    // The table is static, so the row pointer handed to callers stays valid after the call.
    static const std::array<TagBeacons, 3> table { {
        { "satellite", "inseason:tropical:satellite-detail", "inseason:tropical:satellite-detail:done-pressed",
            "inseason:tropical:satellite-detail:share-pressed" },
        { "seasurface", "inseason:tropical:temperatures-detail", "inseason:tropical:temperatures-detail:done-pressed",
            "inseason:tropical:temperatures-detail:share-pressed" },
        { "moreinfo", "inseason:tropical:hurricane-strike-detail",
            "inseason:tropical:hurricane-strike-detail:done-pressed",
            "inseason:tropical:hurricane-strike-detail:share-pressed" },
    } };
    if (!tag)
        return nullptr;
    for (auto& row : table) {
        if (*tag == row.tag)
            return &row;
    }
    return nullptr;
}

SDModalImageViewController::SDModalImageViewController()
{
    registerOutlet("navBar", navBar);
    registerOutlet("titleItem", titleItem);
    registerOutlet("doneButton", doneButton);
    registerOutlet("shareButton", shareButton);
    registerOutlet("scrollView", scrollView);
    registerOutlet("imageView", imageView);
    registerOutlet("instructions", instructions);
    registerAction("dismiss:", [this](const auto& sender) { dismiss(sender); });
    registerAction("shareImage:", [this](const auto& sender) { shareImage(sender); });
}

void SDModalImageViewController::viewWillAppear(bool animated)
{
    NRVViewController::viewWillAppear(animated);
    // The delegate is held weakly and may be gone by now; viewDidDisappear sends the matching
    // false.
    if (auto delegate = m_delegate.lock())
        delegate->visibleOnBack(true);
    if (m_galleryImage) {
        bool hasImage = m_galleryImage->image() != nullptr;
        if (hasImage)
            adjustScrollView();
        // Sharing needs both a picture and a device that can send mail, even though the sheet
        // offers other services too.
        if (shareButton)
            shareButton->setEnabled(platform::MailComposer::canSendMail() && hasImage);
        if (titleItem)
            titleItem->setTitle(m_galleryImage->title().value_or(std::string()));
    }
    if (auto beacons = beaconsForTag(m_tag))
        emitBeacon(beacons->shown);
}

void SDModalImageViewController::viewDidDisappear(bool animated)
{
    NRVViewController::viewDidDisappear(animated);
    if (auto delegate = m_delegate.lock())
        delegate->visibleOnBack(false);
}

void SDModalImageViewController::viewDidUnload()
{
    doneButton = nullptr;
    shareButton = nullptr;
    titleItem = nullptr;
    imageView = nullptr;
    scrollView = nullptr;
    instructions = nullptr;
    navBar = nullptr;
    NRVViewController::viewDidUnload();
}

std::shared_ptr<platform::View> SDModalImageViewController::viewForZoomingInScrollView(platform::ScrollView&)
{
    return imageView;
}

bool SDModalImageViewController::isLandscape() const
{
    return !platform::isInterfaceOrientationPortrait(interfaceOrientation());
}

double SDModalImageViewController::initScale(const platform::Image& image) const
{
    auto size = image.size();
    // A 640 by 480 picture gives 320 / 640 = 0.5 in portrait and 320 / 480 = 0.67 in landscape.
    // The divisor is above zero for pictures from the gallery item, which reports one without
    // pixels as none.
    return kScreenSide / (isLandscape() ? size.height : size.width);
}

void SDModalImageViewController::initScrollViewFrame(const platform::Image& image, double scale)
{
    bool landscape = isLandscape();
    if (navBar)
        navBar->setHidden(landscape);
    if (instructions)
        instructions->setHidden(landscape);
    if (!scrollView)
        return;
    auto size = image.size();
    // The frame takes the fitted picture's size, so at the starting zoom the picture fills it
    // exactly. The 640 by 480 picture gets 320 by 240 in portrait and about 427 by 320 in
    // landscape.
    scrollView->setFrame(landscape ? platform::Rect(0, 0, size.width * scale, kScreenSide)
                                   : platform::Rect(0, 0, kScreenSide, size.height * scale));
    // The view may still have its portrait shape when the turn is reported: the long side is the
    // width in landscape.
    auto viewSize = view()->frame().size;
    // The sides are swapped when the shape disagrees with the orientation. A view still 320 by 480
    // after a turn to landscape counts as 480 by 320, so the centre is (240, 160).
    if (landscape == (viewSize.width < viewSize.height))
        std::swap(viewSize.width, viewSize.height);
    scrollView->setCenter(platform::Point { viewSize.width / 2, viewSize.height / 2 });
}

void SDModalImageViewController::adjustScrollView()
{
    auto image = m_galleryImage ? m_galleryImage->image() : nullptr;
    if (!image)
        return;
    double scale = initScale(*image);
    initScrollViewFrame(*image, scale);
    // Each layout replaces the image view, including the one from the outlet, so do not keep a
    // pointer to it across a turn.
    imageView = std::make_shared<platform::ImageView>(image);
    if (!scrollView)
        return;
    // The content size is the picture's unscaled size; the zoom scale set at the end shrinks it to
    // the frame.
    scrollView->setContentSize(imageView->frame().size);
    scrollView->setMaximumZoomScale(kMaximumZoomScale);
    scrollView->setMinimumZoomScale(scale);
    // Lets a zoomed picture draw beyond the fitted frame, which may be much smaller than the
    // screen.
    scrollView->setClipsToBounds(false);
    scrollView->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(weakAs<SDModalImageViewController>()));
    // This is a copy, because removing a view changes the list being walked.
    auto subviews = scrollView->subviews();
    for (auto& subview : subviews)
        subview->removeFromSuperview();
    scrollView->addSubview(imageView);
    // This comes last: the zoom needs its limits, the delegate that names the view to zoom, and
    // that view in place. It also undoes the user's zoom after a turn.
    scrollView->setZoomScale(scale);
}

void SDModalImageViewController::dismiss(const std::shared_ptr<platform::Object>&)
{
    if (auto beacons = beaconsForTag(m_tag))
        emitBeacon(beacons->done);
    dismissPopupView();
}

void SDModalImageViewController::shareImage(const std::shared_ptr<platform::Object>&)
{
    // This beacon goes out for any tag, also for a storm's gallery, which has no share beacon of
    // its own.
    emitBeacon("weather:now:camera-pressed");
    if (auto beacons = beaconsForTag(m_tag))
        emitBeacon(beacons->share);
    std::vector<platform::ActivityViewController::Item> items;
    if (titleItem && !titleItem->title().empty())
        items.emplace_back(titleItem->title());
    if (auto image = m_galleryImage ? m_galleryImage->image() : nullptr)
        items.emplace_back(std::move(image));
    // The sheet is presented even when neither a title nor a picture was found.
    NRVShareSheet::present(*this, std::move(items), "tropical-image");
}
