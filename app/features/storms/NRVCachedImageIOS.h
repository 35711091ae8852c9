#pragma once

#include "app/features/storms/NRVCachedImage.h"

#include <memory>

namespace platform {
class Image;
}

// A stored Storm Desk image that the screens can show: its bytes as a picture, and a 64 x 64
// thumbnail of it.
class NRVCachedImageIOS : public NRVCachedImage {
    PLATFORM_OBJECT(NRVCachedImageIOS, NRVCachedImage)
public:
    static constexpr double kThumbnailSide = 64;

    NRVCachedImageIOS() = default;

    // Nothing when there are no bytes or they are not a picture.
    std::shared_ptr<platform::Image> image() const;
    std::shared_ptr<platform::Image> thumbnailImage() const;
};
