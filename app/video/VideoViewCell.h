#pragma once

#include "app/shell/NRVTableViewCell.h"

#include <memory>

namespace platform {
class ImageView;
class Label;
}

// A row of the video tab's clip list: the clip's thumbnail and its title.
class VideoViewCell : public NRVTableViewCell {
    PLATFORM_OBJECT(VideoViewCell, NRVTableViewCell)
public:
    VideoViewCell();

    static constexpr double kFallbackHeight = 44;
    // The height of a freshly loaded cell (the fall-back when its layout cannot be loaded).
    static double cellHeight();

    // Outlets.
    std::shared_ptr<platform::ImageView> thumbnail;
    std::shared_ptr<platform::Label> caption;
};
