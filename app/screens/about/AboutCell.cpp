/*
 * Registers the label and the picture under their outlet names.
 */
#include "app/screens/about/AboutCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

AboutCell::AboutCell()
{
    registerOutlet("aboutLabel", aboutLabel);
    registerOutlet("aboutImage", aboutImage);
}
