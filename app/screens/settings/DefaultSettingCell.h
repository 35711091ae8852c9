#pragma once

#include "app/shell/NRVTableViewCell.h"

#include <memory>

namespace platform {
class ImageView;
class Label;
}

// A settings row with a text and optional pictures: the weather background row and the add-place row.
class DefaultSettingCell : public NRVTableViewCell {
    PLATFORM_OBJECT(DefaultSettingCell, NRVTableViewCell)
public:
    DefaultSettingCell();

    // The weather background row's picture fills the whole row, under its disclosure chevron; the
    // add-place row keeps it in the content, beside the table's editing control.
    void setBackgroundImageFillsRow(bool);

    // Outlets.
    std::shared_ptr<platform::ImageView> accessoryImage;
    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::ImageView> backgroundImage;
    std::shared_ptr<platform::ImageView> leftImage;
};
