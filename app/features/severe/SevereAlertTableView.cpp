/*
 * Registers the table's outlet; the data source, delegate and rows are set from outside by the
 * view controller.
 */
#include "app/features/severe/SevereAlertTableView.h"

#include "app/data/NRVLocation.h"
#include "app/data/NRVSevereWeather.h"
#include "app/features/severe/SevereAlertDetailView.h"
#include "app/features/severe/SevereAlertTableDataSource.h"
#include "platform/ui/TableView.h"

SevereAlertTableView::SevereAlertTableView() { registerOutlet("severeTable", severeTable); }
