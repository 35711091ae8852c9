/*
 * Feeds the marine table from the current location, one row for each entry of its forecast array.
 * The location has to be set before the table reloads, since the row count and the cells are read
 * from it on each call. Tides are named before a cell is filled, because the cell finds its tide
 * by that name.
 */
#include "app/features/marine/MarineDataSource.h"

#include "app/data/NRVBeachAndBoatForecast.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVMarineForecast.h"
#include "app/data/NRVTide.h"
#include "app/features/marine/MarineCell.h"
#include "platform/intl/TimeZone.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"

int MarineDataSource::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    if (!location || !location->beachAndBoatForecast())
        return 0;
    return static_cast<int>(location->beachAndBoatForecast()->marineForecastArray().size());
}

void MarineDataSource::nameTides(const NRVLocation& place)
{
    if (!place.beachAndBoatForecast())
        return;
    auto zone = place.localTimeZone();
    // The place is const, yet its tides change: the names are written into the shared tide
    // objects, where the cell and the height lookup read them.
    for (const auto& tide : place.beachAndBoatForecast()->tideArray()) {
        if (tide)
            tide->initNameWithTimeZone(zone);
    }
}

std::shared_ptr<platform::TableViewCell> MarineDataSource::tableViewCellForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& indexPath)
{
    auto table = marineTable.lock();
    auto cell = NRVTableViewCell::cellFromTableView<MarineCell>(table.get());
    if (!cell || !location || !location->beachAndBoatForecast())
        return cell;
    const auto& forecasts = location->beachAndBoatForecast()->marineForecastArray();
    // A negative row becomes a huge unsigned number, so the bounds check below rejects it too.
    auto row = static_cast<size_t>(indexPath.row);
    if (row >= forecasts.size() || !forecasts[row])
        return cell;
    nameTides(*location);
    cell->updateUsingForecastAndTidesAndTimeZone(
        *forecasts[row], location->beachAndBoatForecast()->tideArray(), location->localTimeZone());
    return cell;
}
