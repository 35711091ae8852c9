#pragma once

#include "platform/graphics/Geometry.h"

#include <memory>

namespace platform {
class Image;
}

// Copying and resizing pictures.
namespace UIImageINResizeImageAllocator {

// A new image on the same picture: its pixels, scale and name.
std::shared_ptr<platform::Image> copyWithZone(const platform::Image&); // copyWithZone:
// The picture drawn into a new bitmap of `size` at scale 1.
std::shared_ptr<platform::Image> imageWithImageScaledToSize(
    const platform::Image&, platform::Size); // imageWithImage:scaledToSize:
// The same with the receiver.
std::shared_ptr<platform::Image> scaleImageToSize(const platform::Image&, platform::Size); // scaleImageToSize:

} // namespace UIImageINResizeImageAllocator
