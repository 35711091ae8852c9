/*
 * Copies a picture through its pixel buffer or redraws it at another size, leaving the drawing to
 * the image class.
 */
#include "app/screens/UIImageINResizeImageAllocator.h"

#include "platform/graphics/Image.h"

namespace UIImageINResizeImageAllocator {

std::shared_ptr<platform::Image> copyWithZone(const platform::Image& image)
{
    auto copy = platform::Image::imageWithPixels(image.pixelBuffer(), image.scale());
    // A failed copy is passed on as null, without a name being set.
    if (copy)
        copy->setName(image.name());
    return copy;
}

std::shared_ptr<platform::Image> imageWithImageScaledToSize(const platform::Image& image, platform::Size size)
{
    // At scale 1 the size counts pixels as well as points.
    return image.imageByScalingToSize(size, 1);
}

std::shared_ptr<platform::Image> scaleImageToSize(const platform::Image& image, platform::Size size)
{
    return imageWithImageScaledToSize(image, size);
}

} // namespace UIImageINResizeImageAllocator
