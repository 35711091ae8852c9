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
