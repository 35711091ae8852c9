/*
 * Answers the table's questions about row count and cells from state pushed in by the view.
 * Without the fine grid, rows map straight to the hourly forecasts. With it, an open hour shifts
 * the rows below by its number of details, and a row is resolved to a detail record or to an hour
 * before its cell is filled.
 */
#include "app/screens/weather/HourlyDataSource.h"

#include "app/data/NRVHourlyForecast.h"
#include "app/data/NRVLocation.h"
#include "app/screens/weather/HourlyCell.h"
#include "app/screens/weather/HourlyDetailCell.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/NRVView.h"
#include "platform/ui/TableView.h"

namespace {

// Each name serves both as reuse identifier and as layout name, so the two uses must change
// together.
constexpr const char* kExpandableIdentifier = "HourlyCell-Expandable";
constexpr const char* kHourIdentifier = "HourlyCell";

// A cell under an identifier: a free one of the table's, else the first object of the layout of
// that name (which carries the same identifier).
std::shared_ptr<HourlyCell> hourCell(platform::TableView& table, const char* identifier)
{
    if (auto reused = std::dynamic_pointer_cast<HourlyCell>(table.dequeueReusableCellWithIdentifier(identifier)))
        return reused;
    return std::dynamic_pointer_cast<HourlyCell>(NRVView::viewFromNIBNamed(identifier));
}

} // namespace

int HourlyDataSource::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    if (!location || location->hourlyForecasts().empty())
        return 0;
    int rows = static_cast<int>(location->hourlyForecasts().size());
    // With 24 hours and three details open the table has 27 rows. An index of -1 means no hour is
    // open, and the detail count is then ignored.
    if (NRVSettingsService::sharedInstance()->isFineGridEnabled() && expandedRowIndex >= 0)
        rows += numberOfExpandedRows;
    return rows;
}

std::shared_ptr<platform::TableViewCell> HourlyDataSource::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath)
{
    int row = indexPath.row;
    auto zone = location ? location->localTimeZone() : platform::TimeZone::device();
    // An index outside the list gives a null record, which the row labels accept by colouring the
    // row without filling it.
    auto at = [](const Records& records, int index) {
        return index >= 0 && static_cast<size_t>(index) < records.size() ? records[static_cast<size_t>(index)]
                                                                         : nullptr;
    };
    std::shared_ptr<platform::TableViewCell> cell;
    if (!NRVSettingsService::sharedInstance()->isFineGridEnabled()) {
        auto hour = NRVTableViewCell::cellFromTableView<HourlyCell>(nullptr);
        if (hour && location)
            hour->setDataTimeZoneDateFormatForRowWithLocation(at(location->hourlyForecasts(), row), zone,
                NRVMainBundle::localizedStringForKey("format.time.hour.only"), row, location);
        cell = hour;
    } else if (expandedRowIndex >= 0 && row > expandedRowIndex && row <= expandedRowIndex + numberOfExpandedRows) {
        // With hour 2 open and three details, rows 3 to 5 come here and take detail records 0 to
        // 2.
        auto detail = NRVTableViewCell::cellFromTableView<HourlyDetailCell>(nullptr);
        if (detail)
            detail->setDataTimeZoneDateFormatForRowWithLocation(at(hourlyDetailData, row - expandedRowIndex - 1), zone,
                NRVMainBundle::localizedStringForKey("format.time.hour.minute"), row, location);
        cell = detail;
    } else {
        // Rows below the details are moved back up: with hour 2 open and three details, row 6
        // shows hour 3.
        int index
            = expandedRowIndex >= 0 && row > expandedRowIndex + numberOfExpandedRows ? row - numberOfExpandedRows : row;
        // Compares table rows, so the limit grows with the open details: with 12 fine-grid hours
        // and three details, row 14 stands for hour 11 and is the last expandable one.
        bool isExpandable = row < numberOfFineGridHourlyData + numberOfExpandedRows;
        auto hour = hourCell(table, isExpandable ? kExpandableIdentifier : kHourIdentifier);
        if (hour) {
            hour->setDataTimeZoneDateFormatForRowWithLocation(at(fineGridHourlyData, index), zone,
                NRVMainBundle::localizedStringForKey("format.time.hour.only"), row, location);
            // Set on each pass because a reused cell may still carry the look of an open row;
            // without animation, since the row is just being made.
            hour->setCellExpandedAnimate(row == expandedRowIndex, false);
        }
        cell = hour;
    }
    // A plain cell takes the place of one that could not be loaded, so the table never receives
    // null.
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "HourlyCell-Missing");
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    return cell;
}
