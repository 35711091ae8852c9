/*
 * Shows the hourly list and lets one hour at a time open into its quarter-hours. A reload sorts
 * the fine-grid records into hour rows and their details, copies the result to a new data source
 * and then redraws the table. The open row's index, its details and their count exist both here
 * and in the data source: row heights are worked out from this view's copy, rows and cells from
 * the other, so both must change together. Taps and collapsing edit the two copies around the
 * table's own row insertions and deletions.
 */
#include "app/screens/weather/HourlyView.h"
#include "app/screens/weather/WeatherSectionTable.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVFineGridHourlyForecast.h"
#include "app/data/NRVHourlyForecast.h"
#include "app/data/NRVLocation.h"
#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"
#include "app/screens/weather/HourlyCell.h"
#include "app/screens/weather/HourlyDataSource.h"
#include "app/screens/weather/HourlyDetailCell.h"
#include "app/services/NRVSettingsService.h"
#include "platform/intl/DateFormatter.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"

namespace {

// Index paths of the rows directly beneath a row: row 4 with three details gives 5, 6 and 7. A
// count of zero gives an empty list.
std::vector<platform::IndexPath> rowsAfter(int row, int count)
{
    std::vector<platform::IndexPath> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back(platform::IndexPath::indexPathForRowInSection(row + i, 0));
    return rows;
}

} // namespace

HourlyView::HourlyView()
{
    registerOutlet("hourlyTable", hourlyTable);
    registerOutlet("tableHeader", tableHeader);
    registerOutlet("headerView", headerView);
    registerOutlet("timeLabel", timeLabel);
    registerOutlet("tempLabel", tempLabel);
    registerOutlet("windLabel", windLabel);
    registerOutlet("precipLabel", precipLabel);
}

void HourlyView::awakeFromNib()
{
    BaseWeatherView::awakeFromNib();
    m_indexOfExpandedRow = -1;
    if (!hourlyTable)
        return;
    // Tapping does nothing but open quarter-hours, so rows are selectable just when the fine grid
    // is on.
    hourlyTable->setAllowsSelection(NRVSettingsService::sharedInstance()->isFineGridEnabled());
    addRefreshControlToList(hourlyTable);
}

void HourlyView::dropViewDidBeginRefreshing(const std::shared_ptr<platform::RefreshControl>& control)
{
    NRVBeaconService::sharedInstance()->emitBeacon("weather:hourly:pull-to-refresh");
    BaseWeatherView::dropViewDidBeginRefreshing(control);
}

void HourlyView::reloadForLocationForFavoritateLocation(const std::shared_ptr<NRVLocation>& location, bool isFavorite)
{
    // The timer is stopped first, so it cannot fire for a refresh this reload is about to end. The
    // data source must be rebuilt before the last step, which gives it the place and redraws the
    // table.
    stopRefreshTimer();
    reloadDataForLocation(location);
    endRefreshingAfterReload();
    updateTableForFavoriteLocation(isFavorite);
}

void HourlyView::reloadDataForLocation(const std::shared_ptr<NRVLocation>& location)
{
    if (!hourlyTable)
        return;
    hourlyTable->setTag(1);
    m_location = location;
    // An open hour that the new record no longer lists would leave the table with detail rows it
    // cannot delete, so the row closes with it.
    size_t hours = location ? location->hourlyForecasts().size() : 0;
    // The open row's index can be compared with the hour count directly, because details lie
    // beneath it and do not shift it.
    if (m_indexOfExpandedRow >= 0 && static_cast<size_t>(m_indexOfExpandedRow) >= hours) {
        m_indexOfExpandedRow = -1;
        m_hourlyDetailData.clear();
        m_numberOfExpandedRow = 0;
    }
    // The new data source has no place yet and so reports zero rows until
    // updateTableForFavoriteLocation supplies one.
    m_hourlyDataSource = std::make_shared<HourlyDataSource>();
    if (NRVSettingsService::sharedInstance()->isFineGridEnabled()) {
        // Must run before the copies below, since it fills the hour rows and the fine-grid count
        // they take.
        refineFineGridDataForHourlyDetail();
        m_hourlyDataSource->fineGridHourlyData = m_fineGridHourlyData;
        m_hourlyDataSource->expandedRowIndex = m_indexOfExpandedRow;
        m_hourlyDataSource->hourlyDetailData = m_hourlyDetailData;
        m_numberOfExpandedRow = static_cast<int>(m_hourlyDetailData.size());
        m_hourlyDataSource->numberOfExpandedRows = m_numberOfExpandedRow;
        m_hourlyDataSource->numberOfFineGridHourlyData = m_numberOfFineGridHourlyData;
    }
    hourlyTable->setDataSource(m_hourlyDataSource);
    hourlyTable->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(sharedAs<HourlyView>()));
}

void HourlyView::updateTableForFavoriteLocation(bool)
{
    // A place without hours is not handed over, which leaves the data source at zero rows instead
    // of an earlier place's list.
    if (m_location && !m_location->hourlyForecasts().empty() && m_hourlyDataSource)
        m_hourlyDataSource->location = m_location;
    if (hourlyTable)
        hourlyTable->reloadData();
    auto theme = NRVWeatherThemeServiceIOS::sharedInstance();
    int scheme = theme->colorSchemeForLocation(m_location);
    for (auto* label : { &timeLabel, &tempLabel, &windLabel, &precipLabel }) {
        if (*label)
            theme->applyThemeToLabelWithNameForScheme(label->get(), "weather.hourly.columnhdr.label", scheme);
    }
    m_scrolling.resetContentOffset();
}

// Minutes are read on the place's clock because whole hours differ between zones: 12:00 UTC is
// 17:30 in India, so there that record counts as "30" and not as the start of an hour.
std::string HourlyView::extractMinutesFromDate(const platform::Date& date) const
{
    platform::DateFormatter formatter;
    formatter.setDateFormat("mm");
    formatter.setTimeZone(m_location ? m_location->localTimeZone() : platform::TimeZone::device());
    return formatter.stringFromDate(date);
}

// Builds the hour rows and the map from an hour's date to its details. A fine-grid record at
// minute 00 becomes a row and up to three records after it become its details; the remaining rows
// come from the plain hourly list.
void HourlyView::refineFineGridDataForHourlyDetail()
{
    m_fineGridWorkingData.clear();
    Records rows;
    bool everyHourHasDetail = true;
    if (m_location) {
        const auto& fineGrid = m_location->fineGridHourlyForecasts();
        for (size_t index = 0; index < fineGrid.size(); ++index) {
            const auto& record = fineGrid[index];
            if (!record || !record->date() || extractMinutesFromDate(*record->date()) != "00")
                continue;
            rows.push_back(record);
            Records following;
            // The bound on the list size lets the last hour have fewer than three details, or
            // none.
            for (size_t next = index + 1; next <= index + 3 && next < fineGrid.size(); ++next)
                following.push_back(fineGrid[next]);
            if (following.empty())
                everyHourHasDetail = false;
            m_fineGridWorkingData[*record->date()] = std::move(following);
        }
    }
    // Only the last fine-grid record can have nothing after it, so one at most is taken off.
    // Quarter-hours from 10:00 to 12:00 give three rows, but 12:00 has no details, so two are
    // expandable. The flag starts true, so an empty list gives 0 and not -1.
    m_numberOfFineGridHourlyData = static_cast<int>(rows.size()) - (everyHourHasDetail ? 0 : 1);
    if (m_location) {
        const auto& hourly = m_location->hourlyForecasts();
        // Continues by position, which relies on both lists starting at the same hour: after three
        // fine-grid rows, the hourly records from index 3 on are added.
        for (size_t index = rows.size(); index < hourly.size(); ++index)
            rows.push_back(hourly[index]);
    }
    m_fineGridHourlyData = std::move(rows);
}

void HourlyView::setCellLook(int row, bool expanded, bool animate)
{
    // Only a row on screen has a cell to change; an off-screen row takes its look when it is made.
    auto cell = std::dynamic_pointer_cast<HourlyCell>(
        hourlyTable->cellForRowAtIndexPath(platform::IndexPath::indexPathForRowInSection(row, 0)));
    if (cell)
        cell->setCellExpandedAnimate(expanded, animate);
}

std::optional<double> HourlyView::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& indexPath)
{
    int row = indexPath.row;
    // With row 2 open and three details, rows 3 to 5 get the detail height and the others the hour
    // height. With nothing open, each row is an hour.
    if (row <= m_indexOfExpandedRow || m_indexOfExpandedRow < 0)
        return kHourRowHeight;
    return row <= m_indexOfExpandedRow + m_numberOfExpandedRow ? kDetailRowHeight : kHourRowHeight;
}

void HourlyView::tableViewWillDisplayCellForRowAtIndexPath(
    platform::TableView& table, platform::TableViewCell&, const platform::IndexPath&)
{
    m_scrolling.fadeOnFirstDisplay(table);
}

void HourlyView::tableFade()
{
    if (hourlyTable)
        WeatherListScrolling::tableFade(*hourlyTable);
}

// Closes the open hour, if there is one, and opens the tapped one in a single batch of table
// updates. Tapping the open hour or one of its details just closes it.
void HourlyView::tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& indexPath)
{
    if (!NRVSettingsService::sharedInstance()->isFineGridEnabled() || !m_hourlyDataSource)
        return;
    int tapped = indexPath.row;
    table.beginUpdates();
    table.deselectRowAtIndexPathAnimated(indexPath, true);
    std::optional<int> toOpen = tapped;
    if (m_indexOfExpandedRow >= 0) {
        int expanded = m_indexOfExpandedRow;
        int count = m_numberOfExpandedRow;
        setCellLook(expanded, false, true);
        // Both copies are emptied before the rows are deleted, so the data source's count already
        // leaves out the rows the table is told to remove. The index and count needed for the
        // deletion were saved above.
        m_hourlyDetailData.clear();
        m_hourlyDataSource->hourlyDetailData.clear();
        m_hourlyDataSource->expandedRowIndex = -1;
        m_hourlyDataSource->numberOfExpandedRows = 0;
        m_numberOfExpandedRow = 0;
        table.deleteRowsAtIndexPathsWithRowAnimation(rowsAfter(expanded, count), platform::TableViewRowAnimation::Fade);
        // Turns the tapped row into its index once the details are gone. With row 2 open and three
        // details, a tap on row 1 stays 1, a tap on row 7 becomes 4, and taps on rows 2 to 5 open
        // nothing.
        if (tapped < expanded)
            toOpen = tapped;
        else if (tapped > expanded + count)
            toOpen = tapped - count;
        else
            toOpen = std::nullopt;
    }
    m_indexOfExpandedRow = toOpen.value_or(-1);
    m_hourlyDataSource->expandedRowIndex = m_indexOfExpandedRow;
    if (toOpen) {
        int open = *toOpen;
        // The quarter-hours of the opened row's own record, so lists that start at different hours
        // still open the right details.
        m_hourlyDetailData.clear();
        if (open < static_cast<int>(m_fineGridHourlyData.size())) {
            const auto& record = m_fineGridHourlyData[static_cast<size_t>(open)];
            if (record && record->date()) {
                // A row that came from the plain hourly list may have no entry here. It is then
                // marked as open with zero details, and the insertion below gets an empty list.
                auto found = m_fineGridWorkingData.find(*record->date());
                if (found != m_fineGridWorkingData.end())
                    m_hourlyDetailData = found->second;
            }
        }
        m_numberOfExpandedRow = static_cast<int>(m_hourlyDetailData.size());
        m_hourlyDataSource->hourlyDetailData = m_hourlyDetailData;
        m_hourlyDataSource->numberOfExpandedRows = m_numberOfExpandedRow;
        table.insertRowsAtIndexPathsWithRowAnimation(
            rowsAfter(open, m_numberOfExpandedRow), platform::TableViewRowAnimation::Fade);
        table.scrollToRowAtIndexPathAtScrollPositionAnimated(
            platform::IndexPath::indexPathForRowInSection(open, 0), platform::TableViewScrollPosition::None, true);
        setCellLook(open, true, true);
    }
    // By now both copies describe the new state, so the rows deleted and inserted add up to the
    // count the data source reports.
    table.endUpdates();
}

// Closes the open hour without a tap and returns the list to its top. It does nothing when no hour
// is open.
void HourlyView::collapseRows()
{
    if (m_indexOfExpandedRow < 0 || !hourlyTable || !m_hourlyDataSource)
        return;
    int expanded = m_indexOfExpandedRow;
    int count = m_numberOfExpandedRow;
    setCellLook(expanded, false, false);
    // This alone takes the details out of the data source's row count, as they are counted only
    // while an index is set. It has to come before the deletion, while the remaining fields can be
    // cleared afterwards.
    m_hourlyDataSource->expandedRowIndex = -1;
    hourlyTable->beginUpdates();
    hourlyTable->deleteRowsAtIndexPathsWithRowAnimation(
        rowsAfter(expanded, count), platform::TableViewRowAnimation::Bottom);
    hourlyTable->endUpdates();
    // An empty table has no row 0 to scroll to.
    if (hourlyTable->numberOfRowsInSection(0) > 0)
        hourlyTable->scrollToRowAtIndexPathAtScrollPositionAnimated(
            platform::IndexPath::indexPathForRowInSection(0, 0), platform::TableViewScrollPosition::Top, false);
    m_indexOfExpandedRow = -1;
    m_hourlyDetailData.clear();
    m_hourlyDataSource->hourlyDetailData.clear();
    m_numberOfExpandedRow = 0;
    m_hourlyDataSource->numberOfExpandedRows = 0;
    // Cells made during the deletion chose their layout while the old detail count still stood;
    // reloading makes them again with the count at zero.
    hourlyTable->reloadData();
}

void HourlyView::scrollViewDidScroll(platform::ScrollView&)
{
    // Works on the view's own table and ignores the scroll view passed in.
    if (hourlyTable)
        WeatherListScrolling::scrollViewDidScroll(*hourlyTable);
}

void HourlyView::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    // Goes through the member helper, unlike the call above, so it shares the scrolling state that
    // a table update resets.
    m_scrolling.scrollViewDidEndDecelerating(scrollView);
}
