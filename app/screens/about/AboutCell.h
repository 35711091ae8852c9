#pragma once

#include "app/shell/NRVTableViewCell.h"

#include <memory>

namespace platform {
class ImageView;
class Label;
}

// A row of text with a picture, for lists on the about screen.
class AboutCell : public NRVTableViewCell {
    PLATFORM_OBJECT(AboutCell, NRVTableViewCell)
public:
    AboutCell();

    // Outlets.
    std::shared_ptr<platform::Label> aboutLabel;
    std::shared_ptr<platform::ImageView> aboutImage;
};
