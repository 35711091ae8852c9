/*
 * Shows stitched frames in a child image view. Conversion uses the base's stitching, display hands
 * the picture to the child, and the overlay alpha is applied to the child rather than to the
 * renderer itself.
 */
#include "app/maps/NRVAnimationRendererImageView.h"

#include "platform/ui/ImageView.h"

NRVAnimationRendererImageView::NRVAnimationRendererImageView()
    : NRVAnimationRendererImageView(platform::Rect())
{
}

NRVAnimationRendererImageView::NRVAnimationRendererImageView(const platform::Rect& frame)
    : NRVAnimationRenderer(frame)
    , m_imageView(std::make_shared<platform::ImageView>(platform::Rect(0, 0, frame.width(), frame.height())))
{
    setAutoresizesSubviews(true);
    m_imageView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    // The base's alpha starts at 0, so frames remain invisible until setOverlayAlpha gives a
    // higher value.
    m_imageView->setAlpha(overlayAlpha());
}

std::shared_ptr<NRVAnimationRendererImageView> NRVAnimationRendererImageView::create(const platform::Rect& frame)
{
    auto renderer = std::make_shared<NRVAnimationRendererImageView>(frame);
    renderer->installImageView();
    return renderer;
}

void NRVAnimationRendererImageView::installImageView()
{
    // Reached from several places, so the image view is added only while it has no superview.
    if (!m_imageView->superview())
        addSubview(m_imageView);
}

void NRVAnimationRendererImageView::didMoveToSuperview() { installImageView(); }

NRVAnimationRenderer::NativeFrame
NRVAnimationRendererImageView::nativeDataFromFrameDataRowsPerFrameZoomScaleOffsetFrameNumber(
    const FrameData& tiles, unsigned rowsPerFrame, float zoomScale, Offset offset, unsigned)
{
    return pictureFrame(imageFromFrameDataRowsPerFrameZoomScaleOffset(tiles, rowsPerFrame, zoomScale, offset));
}

void NRVAnimationRendererImageView::displayNativeFrame(const NativeFrame& frame)
{
    installImageView();
    setHidden(false);
    auto image = std::get_if<std::shared_ptr<platform::Image>>(&frame);
    // An empty frame sets a null image, so the previous picture does not linger.
    m_imageView->setImage(image ? *image : nullptr);
}

void NRVAnimationRendererImageView::setOverlayAlpha(float alpha)
{
    // The base keeps the value that overlayAlpha() reports; both must be set to stay in step.
    NRVAnimationRenderer::setOverlayAlpha(alpha);
    m_imageView->setAlpha(alpha);
}
