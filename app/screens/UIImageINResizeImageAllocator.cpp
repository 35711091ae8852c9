#include "app/screens/UIImageINResizeImageAllocator.h"

#include "platform/graphics/Image.h"

namespace UIImageINResizeImageAllocator {

std::shared_ptr<platform::Image> scaleImageToSize(const platform::Image& image, platform::Size size)
{
    return image.imageByScalingToSize(size, image.scale());
}

} // namespace UIImageINResizeImageAllocator
