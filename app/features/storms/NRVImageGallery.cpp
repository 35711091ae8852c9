/*
 * Lays out one image view for each item side by side in a scroll view and keeps the page control,
 * title and spinner in step with the page shown. The page control holds the current page; the
 * gallery has no copy of its own. When a swipe ends on a page without a picture, the spinner
 * starts and the delegate is asked to load it. The answer comes back through
 * updateGalleryImageAtIndex(), which fills the page and ends the wait. Changed items need
 * reloadViews() before the strip shows them.
 */
#include "app/features/storms/NRVImageGallery.h"

#include "app/beacons/NRVBeaconService.h"
#include "platform/base/Format.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

NRVImageGallery::NRVImageGallery()
{
    registerOutlet("imageScrollView", imageScrollView);
    registerOutlet("imageTitleLabel", imageTitleLabel);
    registerOutlet("imagePageControl", imagePageControl);
    registerOutlet("spinner", spinner);
    registerAction("pageControlValueChanged:", [this](const auto& sender) { pageControlValueChanged(sender); });
    // reloadViews() gives this same action name to its tap recognizers, so the two strings must
    // agree.
    registerAction("tapImage:", [this](const auto& sender) { tapImage(sender); });
}

void NRVImageGallery::awakeFromNib()
{
    NRVView::awakeFromNib();
    // The scroll view gets a weak pointer, since the gallery already owns it through the outlet.
    if (imageScrollView)
        imageScrollView->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(weakAs<NRVImageGallery>()));
}

void NRVImageGallery::reloadViews()
{
    // The margin is what the gallery's width leaves beside the desired image width: 320 wide with
    // 300 desired gives 20, so each picture starts 10 into its page. Set the desired width first;
    // at its default of 0 the margin is the whole gallery width.
    double margin = std::max(0.0, frame().size.width - double(m_desiredImageWidth));
    double width = imageScrollView ? imageScrollView->frame().size.width : 0;
    double height = imageScrollView ? imageScrollView->frame().size.height : 0;

    // The scroll view holds these views too, so clearing the vector alone would leave the old
    // pages on screen.
    for (auto& view : m_imageViews)
        view->removeFromSuperview();
    m_imageViews.clear();

    if (imageScrollView)
        imageScrollView->setContentSize(platform::Size { width * double(m_images.size()), height });
    if (imagePageControl)
        imagePageControl->setNumberOfPages(int(m_images.size()));

    auto self = weakAs<platform::Object>();
    for (size_t i = 0; i < m_images.size(); ++i) {
        auto view = std::make_shared<platform::ImageView>(
            platform::Rect(margin / 2 + double(i) * width, 0, width - margin, height));
        // The tag carries the page number, which tapImage() reads back to tell the delegate which
        // page was tapped.
        view->setTag(int64_t(i));
        view->setUserInteractionEnabled(true);
        view->setContentMode(platform::ContentMode::ScaleAspectFit);
        auto tap = std::make_shared<platform::TapGestureRecognizer>();
        tap->addTargetAction(self, "tapImage:");
        view->addGestureRecognizer(tap);
        if (m_images[i])
            view->setImage(m_images[i]->image());
        if (imageScrollView)
            imageScrollView->addSubview(view);
        // Null items get a view as well, so a view's position always equals its item's. The move
        // empties the pointer, so it comes last.
        m_imageViews.push_back(std::move(view));
    }

    showTitleOfPage(selectedImage());
    // Restores the page without animation: page 2 at width 320 sits at offset 640.
    if (imageScrollView)
        imageScrollView->setContentOffset(platform::Point { double(selectedImage()) * width, 0 });
}

void NRVImageGallery::updateGalleryImageAtIndex(const Item& item, int64_t index)
{
    // A null item and an item without a picture both count as a failed fetch.
    bool hasImage = item && item->image();
    // A failed fetch on the page being looked at ends the wait too, so the spinner never runs on.
    if (hasImage || index == selectedImage())
        stopSpinner();
    // A page answered without its picture (the fetch failed, timed out or brought no picture) shows
    // its placeholder: content the page lacks.
    if (index == selectedImage() && !hasImage)
        m_shownPictureAwaited.fail("no picture came");
    else if (index == selectedImage())
        m_shownPictureAwaited.reset();
    // A picture may come after its page's fetch failed (a prefetch of the same picture answering
    // later): the page no longer lacks it.
    if (hasImage)
        platform::PendingContent::contentCame(*this, nameOfPagePicture(index));
    // A negative index belongs to no page, so nothing is stored or drawn for it.
    if (index < 0)
        return;
    // The two vectors are checked separately because their lengths differ when the items were
    // replaced without a reloadViews().
    auto at = size_t(index);
    if (at < m_images.size())
        m_images[at] = item;
    if (at < m_imageViews.size())
        m_imageViews[at]->setImage(item ? item->image() : nullptr);
    if (index == selectedImage())
        showTitleOfPage(index);
}

void NRVImageGallery::awaitShownPicture()
{
    // The name must come from nameOfPagePicture(), as updateGalleryImageAtIndex() reports an
    // arrived picture under that same name.
    m_shownPictureAwaited
        = platform::PendingContent::begin(weakAs<NRVImageGallery>(), nameOfPagePicture(selectedImage()));
}

std::string NRVImageGallery::nameOfPagePicture(int64_t page) const
{
    // Named after the gallery, so that a log line tells one storm's from another's.
    if (!m_tag)
        return "the picture of a gallery's page";
    // Pages count from 1 in the text: index 0 reads as page 1.
    return platform::format("the picture of page %lld of the gallery %@", static_cast<long long>(page) + 1, *m_tag);
}

int64_t NRVImageGallery::selectedImage() const { return imagePageControl ? imagePageControl->currentPage() : 0; }

void NRVImageGallery::setSelectedImage(int64_t page)
{
    // Limits the page before narrowing it to int; a negative page becomes 0.
    if (imagePageControl)
        imagePageControl->setCurrentPage(int(std::clamp<int64_t>(page, 0, INT32_MAX)));
    // Called directly to move the strip and change the title to match the page control.
    pageControlValueChanged(imagePageControl);
}

void NRVImageGallery::pageControlValueChanged(const std::shared_ptr<platform::Object>&)
{
    // The page is read from the page control, so the sender is not needed. This path scrolls and
    // sets the title but asks the delegate for nothing.
    auto page = selectedImage();
    if (imageScrollView)
        imageScrollView->setContentOffsetAnimated(
            platform::Point { double(page) * imageScrollView->frame().size.width, 0 }, true);
    showTitleOfPage(page);
}

void NRVImageGallery::tapImage(const std::shared_ptr<platform::Object>& sender)
{
    auto recognizer = std::dynamic_pointer_cast<platform::GestureRecognizer>(sender);
    auto view = recognizer ? recognizer->view() : nullptr;
    auto delegate = m_delegate.lock();
    if (view && delegate)
        delegate->imageTappedInGalleryWithIndex(*this, view->tag());
}

void NRVImageGallery::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    double width = scrollView.frame().size.width;
    // Counts whole pages: offset 640 at width 320 is page 2, and 500 is page 1. A scroll view
    // without width counts as page 0.
    double pages = width > 0 ? std::trunc(scrollView.contentOffset().x / width) : 0;
    // Converting a non-finite or huge double to an integer is undefined, so the value is checked
    // and limited first.
    int64_t page = std::isfinite(pages) ? int64_t(std::clamp(pages, -1.0e9, 1.0e9)) : 0;
    // Must be read before the page control is updated below, or the swipe's direction would be
    // lost.
    int64_t before = selectedImage();

    // Going from page 1 to 2 sends the left beacon, from 2 to 1 the right one; staying on the page
    // sends none.
    const auto& beacon = before < page ? m_swipeLeftBeacon : page < before ? m_swipeRightBeacon : std::nullopt;
    if (beacon)
        NRVBeaconService::sharedInstance()->emitBeacon(*beacon);

    if (imagePageControl)
        imagePageControl->setCurrentPage(int(std::clamp<int64_t>(page, 0, INT32_MAX)));
    showTitleOfPage(page);

    if (page < 0 || page >= int64_t(m_images.size()))
        return;
    const auto& item = m_images[size_t(page)];
    // A page that has its picture needs no spinner and no call to the delegate.
    if (item && item->image())
        return;
    // Started before the delegate is called, so an owner that answers at once, inside the call,
    // still stops it.
    if (spinner)
        spinner->startAnimating();
    auto current = selectedImage();
    if (auto delegate = m_delegate.lock()) {
        delegate->loadInGalleryAtIndexWithTag(*this, current, m_tag);
        delegate->currentImageSelectionChangedInGalleryToIndex(*this, current);
    }
}

void NRVImageGallery::showTitleOfPage(int64_t page)
{
    if (!imageTitleLabel)
        return;
    // A page out of range, a null item or a missing title gives an empty text, which clears the
    // previous page's title.
    const Item* item = page >= 0 && size_t(page) < m_images.size() ? &m_images[size_t(page)] : nullptr;
    imageTitleLabel->setText(item && *item ? (*item)->title().value_or(std::string()) : std::string());
}

void NRVImageGallery::stopSpinner()
{
    if (spinner)
        spinner->stopAnimating();
}
