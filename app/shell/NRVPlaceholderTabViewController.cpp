/*
 * Puts a localized title on a placeholder tab: the constructor registers the label as an outlet,
 * and viewDidLoad fills it if connected.
 */
#include "app/shell/NRVPlaceholderTabViewController.h"

#include "app/services/NRVMainBundle.h"
#include "platform/ui/Label.h"

NRVPlaceholderTabViewController::NRVPlaceholderTabViewController() { registerOutlet("titleLabel", titleLabel); }

void NRVPlaceholderTabViewController::viewDidLoad()
{
    NRVContentViewController::viewDidLoad();
    if (titleLabel)
        titleLabel->setText(NRVMainBundle::localizedStringForKey(titleKey()));
}
