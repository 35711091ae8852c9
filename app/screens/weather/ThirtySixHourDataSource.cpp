/*
 * Answers the table from the narratives of one place: how many rows there are, then a cell for the
 * row asked for. Nothing is cached, so both answers follow the current location.
 */
#include "app/screens/weather/ThirtySixHourDataSource.h"

#include "app/data/NRVLocation.h"
#include "app/data/NRVNarrativeForecast.h"
#include "app/screens/weather/ThirtySixHourCell.h"

#include <algorithm>

int ThirtySixHourDataSource::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    if (!location)
        return 0;
    // Five narratives give three rows, two give two and an empty list gives none.
    return std::min(static_cast<int>(location->narrativeForecasts().size()), kMaximumRows);
}

std::shared_ptr<platform::TableViewCell> ThirtySixHourDataSource::tableViewCellForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& indexPath)
{
    int row = indexPath.row;
    auto cell = NRVTableViewCell::cellFromTableView<ThirtySixHourCell>(nullptr);
    if (!cell)
        return std::make_shared<platform::TableViewCell>(
            platform::TableViewCellStyle::Default, "ThirtySixHourCell-Missing");
    const auto* narratives = location ? &location->narrativeForecasts() : nullptr;
    // The row is checked against the list before it is indexed; outside it the cell goes back
    // without a narrative.
    if (narratives && row >= 0 && static_cast<size_t>(row) < narratives->size())
        cell->setNarrativeForRowForLocation((*narratives)[static_cast<size_t>(row)], row, location);
    return cell;
}
