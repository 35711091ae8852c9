#pragma once

#include "platform/graphics/Geometry.h"

#include <memory>

namespace platform {
class Image;
}

// Resizing pictures.
namespace UIImageINResizeImageAllocator {

// A new image with the picture redrawn at `size` points, at the picture's own scale.
std::shared_ptr<platform::Image> scaleImageToSize(const platform::Image&, platform::Size); // scaleImageToSize:

} // namespace UIImageINResizeImageAllocator
