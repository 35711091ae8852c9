/*
 * Treats a picture whose width or height is zero or negative as absent.
 */
#include "app/features/storms/NRVImageGalleryImage.h"

#include "platform/graphics/Image.h"

std::shared_ptr<platform::Image> NRVImageGalleryImage::image() const
{
    if (!m_image || m_image->size().width <= 0 || m_image->size().height <= 0)
        return nullptr;
    return m_image;
}
