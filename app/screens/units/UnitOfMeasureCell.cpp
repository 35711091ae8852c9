/*
 * Fills a table cell's three labels with the texts of one unit system. The constructor registers
 * the labels by name as outlets, and setUnitsOfMeasureText picks the texts from a number and
 * writes them to the labels that are set.
 */
#include "app/screens/units/UnitOfMeasureCell.h"

#include "app/services/NRVMainBundle.h"
#include "platform/ui/Label.h"

UnitOfMeasureCell::UnitOfMeasureCell()
{
    registerOutlet("typeOfMeasure", typeOfMeasure);
    registerOutlet("descriptionOfMeasure", descriptionOfMeasure);
    registerOutlet("locationOfMeasure", locationOfMeasure);
}

void UnitOfMeasureCell::setUnitsOfMeasureText(int64_t units)
{
    // The texts are gathered first and the labels written last, so an unknown number returns
    // before a label changes: 7 after 2 leaves the texts of 2.
    std::string description;
    std::string type;
    std::string location;
    switch (units) {
    case 0:
        description = "HERE";
        type = NRVMainBundle::localizedStringForKey("settings.measurements.imperial");
        location = NRVMainBundle::localizedStringForKey("settings.measurements.imperiallocation");
        break;
    case 1:
        description = NRVMainBundle::localizedStringForKey("settings.measurements.metricdetail");
        type = NRVMainBundle::localizedStringForKey("settings.measurements.metric");
        location = NRVMainBundle::localizedStringForKey("settings.measurements.metriclocation");
        break;
    case 2:
        description = "hybrid";
        type = NRVMainBundle::localizedStringForKey("settings.measurements.hyrbid");
        location = NRVMainBundle::localizedStringForKey("settings.measurements.hybridlocation");
        break;
    default:
        return;
    }
    // A label that is not connected is null and is passed over.
    if (descriptionOfMeasure)
        descriptionOfMeasure->setText(description);
    if (typeOfMeasure)
        typeOfMeasure->setText(type);
    if (locationOfMeasure)
        locationOfMeasure->setText(location);
}
