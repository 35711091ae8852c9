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

    // The corners of the weather background row's picture, which the row is clipped to.
    static constexpr double kFilledRowCornerRadius = 8;

    // The weather background row's picture fills the whole row, under its disclosure chevron, and
    // the row takes its rounded corners; the add-place row keeps it in the content, beside the
    // table's editing control, in a square row.
    void setBackgroundImageFillsRow(bool);

    // Outlets.
    std::shared_ptr<platform::ImageView> accessoryImage;
    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::ImageView> backgroundImage;
    std::shared_ptr<platform::ImageView> leftImage;
};
