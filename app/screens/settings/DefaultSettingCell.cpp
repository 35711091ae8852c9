#include "app/screens/settings/DefaultSettingCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

DefaultSettingCell::DefaultSettingCell()
{
    registerOutlet("accessoryImage", accessoryImage);
    registerOutlet("label", label);
    registerOutlet("backgroundImage", backgroundImage);
    registerOutlet("leftImage", leftImage);
}

void DefaultSettingCell::setBackgroundImageFillsRow(bool fills)
{
    if (!backgroundImage || fills == (backgroundView() == backgroundImage))
        return;
    // The weather background picture has rounded corners; the row takes them, and its own white
    // shows nowhere around them, not even along their edges.
    layer()->setCornerRadius(fills ? kFilledRowCornerRadius : 0);
    layer()->setMasksToBounds(fills);
    setBackgroundColor(fills ? platform::Color::clearColor() : platform::Color::whiteColor());
    if (fills) {
        setBackgroundView(backgroundImage);
        return;
    }
    setBackgroundView(nullptr);
    backgroundImage->setFrame(contentView()->bounds());
    contentView()->insertSubviewAtIndex(backgroundImage, 0);
}
