#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace platform {

class Image;

// Shows a picture placed by the content mode (stretched over the bounds by default).
class ImageView : public View {
    PLATFORM_OBJECT(ImageView, View)
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    // A view the size of the picture.
    explicit ImageView(std::shared_ptr<Image>); // initWithImage:

    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image>);
    const std::shared_ptr<Image>& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(std::shared_ptr<Image>);
    bool isHighlighted() const { return m_isHighlighted; }
    void setHighlighted(bool);
    // The picture shown now.
    const std::shared_ptr<Image>& displayedImage() const;

    Size sizeThatFits(Size) const override;
    void drawRect(BitmapContext&, const Rect&) override;
    // image, highlightedImage (resource names), highlighted.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

private:
    std::shared_ptr<Image> m_image;
    std::shared_ptr<Image> m_highlightedImage;
    bool m_isHighlighted { false };
};

} // namespace platform
