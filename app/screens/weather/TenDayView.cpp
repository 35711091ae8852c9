/*
 * Shows the ten-day table and keeps at most one day open with a detail row under it. The view owns
 * the open state and copies it into a TenDayDataSource, which is built anew on reload; row heights
 * come from the view's copy and cells from the data source's, so both must agree whenever the
 * table asks. A tap closes the open day and opens another inside one table update, while
 * collapseRows closes without animation and reloads.
 */
#include "app/screens/weather/TenDayView.h"
#include "app/screens/weather/WeatherSectionTable.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVDailyForecast.h"
#include "app/data/NRVLocation.h"
#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"
#include "app/screens/weather/TenDayCell.h"
#include "app/screens/weather/TenDayDataSource.h"
#include "app/services/NRVSettingsService.h"
#include "platform/base/Log.h"
#include "platform/intl/Screen.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"

namespace {

platform::IndexPath rowAt(int row) { return platform::IndexPath::indexPathForRowInSection(row, 0); }

// Where a closed row leaves the list: the row scrolled back into view, and the row below which
// that is due, by the screen's height in pixels.
struct CloseScroll {
    int scrollRow;
    int threshold;
};

CloseScroll closeScrollForScreen()
{
    // The height in points times the scale, or times 1 when the scale is unknown. 480 points at
    // scale 2 make 960 pixels and take the first pair; exactly 1136 pixels take the second.
    double pixels = platform::Screen::bounds().height * platform::Screen::scale().value_or(1);
    if (pixels < 1136)
        return { 5, 7 };
    return { 3, 6 };
}

} // namespace

TenDayView::TenDayView()
{
    registerOutlet("tenDayTable", tenDayTable);
    registerOutlet("tableHeader", tableHeader);
    registerOutlet("dateLabel", dateLabel);
    registerOutlet("tempLabel", tempLabel);
    registerOutlet("precipLabel", precipLabel);
}

void TenDayView::awakeFromNib()
{
    BaseWeatherView::awakeFromNib();
    m_indexOfExpandedRow = -1;
    if (!tenDayTable)
        return;
    // Without the fine grid there is no detail to open, so rows cannot be selected.
    tenDayTable->setAllowsSelection(NRVSettingsService::sharedInstance()->isFineGridEnabled());
    addRefreshControlToList(tenDayTable);
}

void TenDayView::dropViewDidBeginRefreshing(const std::shared_ptr<platform::RefreshControl>& control)
{
    NRVBeaconService::sharedInstance()->emitBeacon("weather:10-day:pull-to-refresh");
    BaseWeatherView::dropViewDidBeginRefreshing(control);
}

bool TenDayView::shouldAutorotateToInterfaceOrientation(int orientation) const { return orientation == 1; }

void TenDayView::reloadForLocationForFavoritateLocation(const std::shared_ptr<NRVLocation>& location, bool)
{
    stopRefreshTimer();
    if (!tenDayTable)
        return;
    tenDayTable->setTag(3);
    m_location = location;
    // An open day that the new record no longer has would leave the table with a detail row it
    // cannot delete.
    size_t days = location ? location->dailyForecasts().size() : 0;
    if (m_indexOfExpandedRow >= 0 && static_cast<size_t>(m_indexOfExpandedRow) >= days) {
        m_indexOfExpandedRow = -1;
        m_numberOfExpandedRow = 0;
    }
    // A new data source starts with nothing open, so the open day is copied in to survive the
    // reload. With the fine grid off it stays at -1 and 0.
    m_tenDayDataSource = std::make_shared<TenDayDataSource>();
    if (NRVSettingsService::sharedInstance()->isFineGridEnabled()) {
        m_tenDayDataSource->fineGridTenDayData = m_fineGridTenDayData;
        m_tenDayDataSource->expandedRowIndex = m_indexOfExpandedRow;
        m_tenDayDataSource->numberOfExpandedRows = m_numberOfExpandedRow;
    }
    tenDayTable->setDataSource(m_tenDayDataSource);
    tenDayTable->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(sharedAs<TenDayView>()));
    endRefreshingAfterReload();
    if (location) {
        // A place without days is not handed on; the data source then has no place and reports
        // zero rows.
        if (!location->dailyForecasts().empty())
            m_tenDayDataSource->location = location;
        tenDayTable->reloadData();
    }
    auto theme = NRVWeatherThemeServiceIOS::sharedInstance();
    int scheme = theme->colorSchemeForLocation(m_location);
    for (auto* label : { &dateLabel, &tempLabel, &precipLabel }) {
        if (*label)
            theme->applyThemeToLabelWithNameForScheme(label->get(), "weather.10day.columnhdr.label", scheme);
    }
    m_scrolling.resetContentOffset();
}

std::optional<double> TenDayView::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& indexPath)
{
    if (!m_location || m_location->dailyForecasts().empty())
        return kPlainRowHeight;
    int row = indexPath.row;
    int open = m_indexOfExpandedRow;
    // The detail has a fixed height, and rows below it move back by one to find their day. With
    // day 1 open, row 2 is 90 high and row 4 has the height of day 3.
    if (open >= 0 && row == open + 1)
        return kDetailRowHeight;
    // An index past the last day passes null on, which gives the plain height.
    int index = open >= 0 && row > open + 1 ? row - 1 : row;
    const auto& days = m_location->dailyForecasts();
    return TenDayCell::heightForDay(
        index >= 0 && static_cast<size_t>(index) < days.size() ? days[static_cast<size_t>(index)] : nullptr);
}

void TenDayView::tableViewWillDisplayCellForRowAtIndexPath(
    platform::TableView& table, platform::TableViewCell&, const platform::IndexPath&)
{
    m_scrolling.fadeOnFirstDisplay(table);
}

void TenDayView::tableFade()
{
    if (tenDayTable)
        WeatherListScrolling::tableFade(*tenDayTable);
}

void TenDayView::scrollViewDidScroll(platform::ScrollView&)
{
    if (tenDayTable)
        WeatherListScrolling::scrollViewDidScroll(*tenDayTable);
}

void TenDayView::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    m_scrolling.scrollViewDidEndDecelerating(scrollView);
}

void TenDayView::setCellLook(int row, bool expanded, bool animate)
{
    // Only a row on screen has a cell to change; an off-screen row takes its look when it is made.
    if (auto cell = std::dynamic_pointer_cast<TenDayCell>(tenDayTable->cellForRowAtIndexPath(rowAt(row))))
        cell->setCellExpandedAnimate(expanded, animate);
}

void TenDayView::logTap()
{
    platform::logFormat("index of expanded row: %d, tappedIndex:%d", m_indexOfExpandedRow, m_tappedIndex);
}

void TenDayView::tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& indexPath)
{
    if (!NRVSettingsService::sharedInstance()->isFineGridEnabled() || !m_tenDayDataSource)
        return;
    int tapped = indexPath.row;
    m_tappedIndex = tapped;
    m_needsSecondAnimation = false;
    std::optional<int> toOpen;
    // Deleting the old detail and inserting the new one form a single change for the table.
    // Deletes use row numbers from before the update, inserts those from after it.
    table.beginUpdates();
    table.deselectRowAtIndexPathAnimated(indexPath, true);
    if (m_indexOfExpandedRow < 0) {
        toOpen = tapped;
        m_indexOfExpandedRow = tapped;
        setCellLook(tapped, true, false);
    } else {
        int open = m_indexOfExpandedRow;
        setCellLook(open, false, true);
        // The data source drops the detail in step with the table, so that its row count fits the
        // rows deleted and inserted when the update ends.
        m_tenDayDataSource->expandedRowIndex = -1;
        table.deleteRowsAtIndexPathsWithRowAnimation({ rowAt(open + 1) }, platform::TableViewRowAnimation::Fade);
        m_tenDayDataSource->numberOfExpandedRows = 0;
        m_numberOfExpandedRow = 0;
        auto close = closeScrollForScreen();
        if (tapped == open || tapped == open + 1) {
            // The open day or its detail: the day closes and nothing opens.
            m_tappedIndex = tapped == open ? tapped : tapped - 1;
            // The tapped row is compared as it was touched, so a tap on the detail counts one row
            // further down than a tap on its day. The flag is borrowed here for the scroll after
            // closing.
            m_needsSecondAnimation = tapped > close.threshold;
        } else {
            // Closing the old detail moves the rows below it up by one. With day 2 open, a tap on
            // row 5 opens day 4: row 3 is deleted and row 5 inserted.
            toOpen = tapped > open + 1 ? tapped - 1 : tapped;
            m_tappedIndex = *toOpen;
        }
        m_indexOfExpandedRow = toOpen.value_or(-1);
        logTap();
        if (m_needsSecondAnimation) {
            table.scrollToRowAtIndexPathAtScrollPositionAnimated(
                rowAt(close.scrollRow), platform::TableViewScrollPosition::None, false);
            // Cleared so that the scroll at the end of the method does not run as well.
            m_needsSecondAnimation = false;
        }
    }
    m_tenDayDataSource->expandedRowIndex = m_indexOfExpandedRow;
    // Both copies of the open state change before the insert, for the same reason as with the
    // delete.
    if (toOpen) {
        int open = *toOpen;
        m_tenDayDataSource->numberOfExpandedRows = 1;
        m_numberOfExpandedRow = 1;
        table.insertRowsAtIndexPathsWithRowAnimation({ rowAt(open + 1) }, platform::TableViewRowAnimation::Fade);
        // The look is set by the touched row's old number, while the insert and the scroll use
        // `open`, its number after the update.
        setCellLook(tapped, true, true);
        if (open > kLastRowScrolledOnce)
            m_needsSecondAnimation = true;
        table.scrollToRowAtIndexPathAtScrollPositionAnimated(
            rowAt(open), platform::TableViewScrollPosition::Middle, true);
    }
    logTap();
    table.endUpdates();
    // This repeats the scroll once the update has ended and the inserted row is part of the table.
    // It happens for a row opened beyond kLastRowScrolledOnce, such as row 9.
    if (m_needsSecondAnimation) {
        table.scrollToRowAtIndexPathAtScrollPositionAnimated(
            rowAt(m_tappedIndex), platform::TableViewScrollPosition::Middle, true);
        m_needsSecondAnimation = false;
    }
}

void TenDayView::collapseRows()
{
    if (m_indexOfExpandedRow < 0 || !tenDayTable || !m_tenDayDataSource)
        return;
    int open = m_indexOfExpandedRow;
    setCellLook(open, false, false);
    // With the index at -1 the data source leaves the detail out of its count, so the delete
    // already finds the smaller number of rows.
    m_tenDayDataSource->expandedRowIndex = -1;
    tenDayTable->deleteRowsAtIndexPathsWithRowAnimation({ rowAt(open + 1) }, platform::TableViewRowAnimation::None);
    // An empty table has no row 0 to scroll to.
    if (tenDayTable->numberOfRowsInSection(0) > 0)
        tenDayTable->scrollToRowAtIndexPathAtScrollPositionAnimated(
            rowAt(0), platform::TableViewScrollPosition::None, false);
    m_numberOfExpandedRow = 0;
    m_tenDayDataSource->numberOfExpandedRows = 0;
    m_indexOfExpandedRow = -1;
    // The reload comes last, when the height lookup also sees no open day.
    tenDayTable->reloadData();
}
