/*
 * Runs the 36-hour list: it gives the table a fresh data source on each reload, sizes the rows,
 * and passes scrolling on to the shared helper. A reload enters through
 * reloadForLocationForFavoritateLocation; the table then asks the data source for cells and this
 * view, as its delegate, for heights. The place is held twice, here for the heights and in the
 * data source for the rows, so both must be set before the table reloads.
 */
#include "app/screens/weather/ThirtySixHourView.h"
#include "app/screens/weather/WeatherSectionTable.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVNarrativeForecast.h"
#include "app/screens/weather/ThirtySixHourDataSource.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Text.h"
#include "platform/intl/UnicodeText.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"

#include <cmath>

ThirtySixHourView::ThirtySixHourView()
{
    registerOutlet("thirtySixHourTable", thirtySixHourTable);
    registerOutlet("tableHeader", tableHeader);
}

double ThirtySixHourView::heightForNarrativeText(const std::string& text)
{
    // Characters as a reader sees them are counted, not bytes, so a degree sign counts as one.
    // Short texts skip the measuring below.
    if (platform::composedCharacterCount(text) <= kShortNarrativeLength)
        return kRowHeight;
    auto size = platform::sizeWithFontConstrainedToSize(
        text, platform::Font("Helvetica Neue", 14), { 285, 600 }, platform::LineBreakMode::WordWrap);
    // The text is measured at 285 wide and 60 is added for the rest of the row. A text 51.5 high
    // gives 111.5, floored to 111.
    return std::floor(size.height + 60);
}

void ThirtySixHourView::awakeFromNib()
{
    BaseWeatherView::awakeFromNib();
    addRefreshControlToList(thirtySixHourTable);
}

void ThirtySixHourView::dropViewDidBeginRefreshing(const std::shared_ptr<platform::RefreshControl>& control)
{
    // The beacon goes out here because it names this list; the refresh itself is left to the base
    // class.
    NRVBeaconService::sharedInstance()->emitBeacon("weather:36-hour:pull-to-refresh");
    BaseWeatherView::dropViewDidBeginRefreshing(control);
}

void ThirtySixHourView::reloadForLocationForFavoritateLocation(const std::shared_ptr<NRVLocation>& location, bool)
{
    // This comes before the table check, so the timer stops even when the outlet is unbound.
    stopRefreshTimer();
    if (!thirtySixHourTable)
        return;
    thirtySixHourTable->setTag(2);
    m_location = location;
    // A new data source starts without a place, so the rows of the previous one cannot linger when
    // the new place is null or has no narratives.
    m_thirtySixHourDataSource = std::make_shared<ThirtySixHourDataSource>();
    endRefreshingAfterReload();
    thirtySixHourTable->setDataSource(m_thirtySixHourDataSource);
    thirtySixHourTable->setDelegate(
        std::static_pointer_cast<platform::TableViewDelegate>(sharedAs<ThirtySixHourView>()));
    if (location) {
        // With an empty list the data source keeps its null place and reports 0 rows, and the
        // reload below clears the table.
        if (!location->narrativeForecasts().empty())
            m_thirtySixHourDataSource->location = location;
        thirtySixHourTable->reloadData();
    }
    // The scroll position remembered for the old list means nothing for the new one.
    m_scrolling.resetContentOffset();
}

void ThirtySixHourView::updateViewData()
{
    if (thirtySixHourTable)
        thirtySixHourTable->reloadData();
}

std::optional<double> ThirtySixHourView::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& indexPath)
{
    if (!m_location)
        return kRowHeight;
    const auto& narratives = m_location->narrativeForecasts();
    // A negative row is taken as 0 before the cast, which would otherwise turn it into a huge
    // index. Rows past the end and null entries get the fixed height.
    size_t row = static_cast<size_t>(std::max(indexPath.row, 0));
    if (row >= narratives.size() || !narratives[row])
        return kRowHeight;
    return heightForNarrativeText(narratives[row]->text().value_or(""));
}

void ThirtySixHourView::tableViewWillDisplayCellForRowAtIndexPath(
    platform::TableView& table, platform::TableViewCell&, const platform::IndexPath&)
{
    m_scrolling.fadeOnFirstDisplay(table);
}

void ThirtySixHourView::tableFade()
{
    if (thirtySixHourTable)
        WeatherListScrolling::tableFade(*thirtySixHourTable);
}

void ThirtySixHourView::scrollViewDidScroll(platform::ScrollView&)
{
    if (thirtySixHourTable)
        WeatherListScrolling::scrollViewDidScroll(*thirtySixHourTable);
}

void ThirtySixHourView::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    m_scrolling.scrollViewDidEndDecelerating(scrollView);
}
