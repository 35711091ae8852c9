#pragma once

#include "app/features/storms/NRVImageGalleryDelegate.h"
#include "app/features/storms/NRVImageGalleryImage.h"
#include "app/shell/NRVView.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/ScrollViewDelegate.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ActivityIndicatorView;
class ImageView;
class Label;
class PageControl;
class ScrollView;
}

// A horizontally paged strip of pictures with a title line, a page control and a busy spinner. It
// shows what its owner puts into `images` and asks its delegate for the pictures of pages that have
// none. Its layout is "NRVImageGallery".
class NRVImageGallery : public NRVView, public platform::ScrollViewDelegate {
    PLATFORM_OBJECT(NRVImageGallery, NRVView)
public:
    // A null item is a placeholder: a page whose picture is not loaded.
    using Item = std::shared_ptr<NRVImageGalleryImage>;

    NRVImageGallery();

    void awakeFromNib() override;

    std::vector<Item>& images() { return m_images; }
    const std::vector<Item>& images() const { return m_images; }
    void setImages(std::vector<Item> images) { m_images = std::move(images); }
    float desiredImageWidth() const { return m_desiredImageWidth; }
    void setDesiredImageWidth(float width) { m_desiredImageWidth = width; }
    std::shared_ptr<NRVImageGalleryDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<NRVImageGalleryDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::optional<std::string>& galleryTag() const { return m_tag; }
    void setGalleryTag(std::optional<std::string> tag) { m_tag = std::move(tag); } // setTag:
    bool isTapForbidden() const { return m_isTapForbidden; }
    void setIsTapForbidden(bool forbidden) { m_isTapForbidden = forbidden; }
    const std::optional<std::string>& swipeLeftBeacon() const { return m_swipeLeftBeacon; }
    void setSwipeLeftBeacon(std::optional<std::string> beacon) { m_swipeLeftBeacon = std::move(beacon); }
    const std::optional<std::string>& swipeRightBeacon() const { return m_swipeRightBeacon; }
    void setSwipeRightBeacon(std::optional<std::string> beacon) { m_swipeRightBeacon = std::move(beacon); }
    // Kept for owners that name them; the gallery never sends them.
    const std::optional<std::string>& scrollUpBeacon() const { return m_scrollUpBeacon; }
    void setScrollUpBeacon(std::optional<std::string> beacon) { m_scrollUpBeacon = std::move(beacon); }
    const std::optional<std::string>& scrollDownBeacon() const { return m_scrollDownBeacon; }
    void setScrollDownBeacon(std::optional<std::string> beacon) { m_scrollDownBeacon = std::move(beacon); }
    const std::vector<std::shared_ptr<platform::ImageView>>& imageViews() const { return m_imageViews; }

    // Rebuilds the page views from the items, keeping the current page.
    void reloadViews();
    // Puts a fetched (or failed) item on its page.
    void updateGalleryImageAtIndex(const Item&, int64_t index); // updateGalleryImage:atIndex:
    // The shown page's picture has been asked for: the gallery waits for it until it comes or its
    // fetch fails (an update of the shown page either way).
    void awaitShownPicture();
    // The picture of the page as a log line names it.
    std::string nameOfPagePicture(int64_t page) const;
    int64_t selectedImage() const;
    void setSelectedImage(int64_t page); // setSelectedImage:
    void pageControlValueChanged(const std::shared_ptr<platform::Object>& sender); // pageControlValueChanged:
    void tapImage(const std::shared_ptr<platform::Object>& recognizer); // tapImage:
    void reset() { }

    void scrollViewDidEndDecelerating(platform::ScrollView&) override;

    // Outlets.
    std::shared_ptr<platform::ScrollView> imageScrollView;
    std::shared_ptr<platform::Label> imageTitleLabel;
    std::shared_ptr<platform::PageControl> imagePageControl;
    std::shared_ptr<platform::ActivityIndicatorView> spinner;

private:
    void showTitleOfPage(int64_t page);
    void stopSpinner();

    std::vector<Item> m_images;
    float m_desiredImageWidth { 0 };
    std::weak_ptr<NRVImageGalleryDelegate> m_delegate;
    std::optional<std::string> m_tag;
    bool m_isTapForbidden { false };
    std::vector<std::shared_ptr<platform::ImageView>> m_imageViews;
    std::optional<std::string> m_swipeLeftBeacon;
    std::optional<std::string> m_swipeRightBeacon;
    std::optional<std::string> m_scrollUpBeacon;
    std::optional<std::string> m_scrollDownBeacon;
    platform::PendingContent::Token m_shownPictureAwaited;
};
