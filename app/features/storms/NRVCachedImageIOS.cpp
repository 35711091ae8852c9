/*
 * Turns the stored bytes into a picture on request; this class keeps no result, so each thumbnail
 * starts from the full picture again.
 */
#include "app/features/storms/NRVCachedImageIOS.h"

#include "app/images/PictureLimits.h"
#include "app/screens/UIImageINResizeImageAllocator.h"
#include "platform/graphics/Image.h"

std::shared_ptr<platform::Image> NRVCachedImageIOS::image() const
{
    if (!imageData())
        return nullptr;
    // The title only labels the source here; a record without one gets empty brackets.
    return platform::Image::imageWithDataWithinLimit(
        *imageData(), PictureLimits::kWeatherMap, "the storm image cache (" + title().value_or("") + ")");
}

std::shared_ptr<platform::Image> NRVCachedImageIOS::thumbnailImage() const
{
    auto picture = image();
    if (!picture)
        return nullptr;
    return UIImageINResizeImageAllocator::scaleImageToSize(*picture, { kThumbnailSide, kThumbnailSide });
}
