/*
 * Ties the row's label to its outlet name for nib loading.
 */
#include "app/features/severe/SevereAlertCell.h"

#include "app/data/NRVSevereWeather.h"
#include "platform/ui/Label.h"

SevereAlertCell::SevereAlertCell() { registerOutlet("alertLabel", alertLabel); }
