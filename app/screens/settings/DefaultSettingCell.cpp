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
    if (fills) {
        setBackgroundView(backgroundImage);
        return;
    }
    setBackgroundView(nullptr);
    backgroundImage->setFrame(contentView()->bounds());
    contentView()->insertSubviewAtIndex(backgroundImage, 0);
}
