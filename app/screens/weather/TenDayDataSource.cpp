/*
 * Turns table rows into days and back while one day may have a detail row under it. The row count
 * and the cell lookup both read expandedRowIndex and numberOfExpandedRows, so TenDayView must
 * change the two together and before the table asks again. With the fine grid off both are ignored
 * and rows equal days.
 */
#include "app/screens/weather/TenDayDataSource.h"

#include "app/data/NRVDailyForecast.h"
#include "app/data/NRVLocation.h"
#include "app/screens/weather/TenDayCell.h"
#include "app/screens/weather/TenDayDetailCell.h"
#include "app/services/NRVSettingsService.h"
#include "platform/ui/TableView.h"

int TenDayDataSource::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    if (!location || location->dailyForecasts().empty())
        return 0;
    int rows = static_cast<int>(location->dailyForecasts().size());
    if (NRVSettingsService::sharedInstance()->isFineGridEnabled() && expandedRowIndex >= 0)
        rows += numberOfExpandedRows;
    return rows;
}

std::shared_ptr<platform::TableViewCell> TenDayDataSource::tableViewCellForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& indexPath)
{
    int row = indexPath.row;
    // Gives null for an index outside the record, which the cells accept as a day without data.
    auto day = [this](int index) -> std::shared_ptr<NRVDailyForecast> {
        if (!location || index < 0 || static_cast<size_t>(index) >= location->dailyForecasts().size())
            return nullptr;
        return location->dailyForecasts()[static_cast<size_t>(index)];
    };
    std::shared_ptr<platform::TableViewCell> cell;
    bool fineGrid = NRVSettingsService::sharedInstance()->isFineGridEnabled();
    if (fineGrid && expandedRowIndex >= 0 && row == expandedRowIndex + 1) {
        if (auto detail = NRVTableViewCell::cellFromTableView<TenDayDetailCell>(nullptr)) {
            auto zone = location ? location->localTimeZone() : platform::TimeZone::device();
            detail->setDataTimeZoneForRowWithLocation(day(expandedRowIndex), zone, row, location);
            cell = detail;
        }
    } else {
        // Rows below the detail move back by its size. With day 2 open, row 3 is the detail and
        // row 5 shows day 4; rows 0 to 2 keep their own index.
        int index = fineGrid && expandedRowIndex >= 0 && row > expandedRowIndex + numberOfExpandedRows
            ? row - numberOfExpandedRows
            : row;
        // Every row is a fresh cell, so no row keeps the snow lines of another day.
        if (auto dayCell = TenDayCell::cellFromTableView(nullptr)) {
            dayCell->setDataForRowForLocation(day(index), index, location);
            // The open day lies above its own detail, so its row equals its day index and can be
            // compared directly.
            if (fineGrid)
                dayCell->setCellExpandedAnimate(expandedRowIndex == row, false);
            cell = dayCell;
        }
    }
    // The table gets a blank cell rather than null when a cell could not be loaded.
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "TenDayCell-Missing");
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    return cell;
}
