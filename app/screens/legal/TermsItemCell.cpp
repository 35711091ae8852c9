/*
 * Names the cell's labels as outlets; the legal card writes the page title into titleText.
 */
#include "app/screens/legal/TermsItemCell.h"

#include "platform/ui/Label.h"

TermsItemCell::TermsItemCell()
{
    registerOutlet("titleText", titleText);
    registerOutlet("status", status);
}
