/*
 * Keeps a normal and a highlighted picture and draws the one that applies. The setters only store
 * their value and ask for a redraw; drawRect later gets the choice from displayedImage. Layout
 * keys go through the same setters, so a loaded layout triggers the same redraw.
 */
#include "platform/ui/ImageView.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutCoder.h"

namespace platform {

ImageView::ImageView()
    : ImageView(Rect {})
{
}

ImageView::ImageView(const Rect& frame)
    : View(frame)
{
    // The other constructors delegate to this one, so every image view starts with interaction
    // off.
    setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<Image> image)
    : ImageView(Rect({ 0, 0 }, image ? image->size() : Size {}))
{
    // Moved only here, after the initializer above has read the size.
    m_image = std::move(image);
}

void ImageView::setImage(std::shared_ptr<Image> image)
{
    m_image = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(std::shared_ptr<Image> image)
{
    m_highlightedImage = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted)
{
    m_isHighlighted = highlighted;
    setNeedsDisplay();
}

const std::shared_ptr<Image>& ImageView::displayedImage() const
{
    // Highlighted without a highlighted picture still shows the normal one.
    if (m_isHighlighted && m_highlightedImage)
        return m_highlightedImage;
    return m_image;
}

// The highlighted picture has no say in the size.
Size ImageView::sizeThatFits(Size) const { return m_image ? m_image->size() : Size {}; }

void ImageView::drawRect(BitmapContext& context, const Rect&)
{
    const auto& image = displayedImage();
    if (!image)
        return;
    context.drawImage(*image, rectForContentMode(contentMode(), image->size(), bounds()));
}

bool ImageView::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key == "image")
        setImage(coder.imageValue(value));
    else if (key == "highlightedImage")
        setHighlightedImage(coder.imageValue(value));
    else if (key == "highlighted")
        setHighlighted(coder.boolValue(value));
    else
        return View::setLayoutProperty(key, value, coder);
    return true;
}

} // namespace platform
