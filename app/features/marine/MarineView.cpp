/*
 * Runs the marine page: its heading labels, its forecast table and the fade at the table's foot.
 * Handing it a place builds a new data source, stores the place and its forecasts for the height
 * lookup, and reloads the table. The data source then supplies the cells while this view supplies
 * the heights, both through the same tide naming and matching. Scrolling renews the fade mask, and
 * the end of a flick goes to the scrolling helper.
 */
#include "app/features/marine/MarineView.h"

#include "app/data/NRVBeachAndBoatForecast.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVMarineForecast.h"
#include "app/data/NRVTide.h"
#include "app/features/marine/MarineCell.h"
#include "app/features/marine/MarineDataSource.h"
#include "app/services/NRVAsOfLabel.h"
#include "platform/intl/TimeZone.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableView.h"

MarineView::MarineView()
{
    registerOutlet("cityStateLabel", cityStateLabel);
    registerOutlet("timeStampLabel", timeStampLabel);
    registerOutlet("marineTable", marineTable);
    registerOutlet("tableViewFade", tableViewFade);
}

void MarineView::updateForLocation(const std::shared_ptr<NRVLocation>& location)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // Made anew on each call, so a null place leaves a source without a location, which reports
    // zero rows, while the stored place and forecasts stay as they were.
    m_marineDataSource = std::make_shared<MarineDataSource>();
    if (marineTable) {
        marineTable->setDataSource(m_marineDataSource);
        marineTable->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(sharedAs<MarineView>()));
    }
    if (location) {
        m_marineDataSource->location = location;
        m_currentLocation = location;
        // This is a copy of the list, emptied when the place has no marine data. The height lookup
        // uses it until the next call with a place.
        m_marineForecast = location->beachAndBoatForecast() ? location->beachAndBoatForecast()->marineForecastArray()
                                                            : std::vector<std::shared_ptr<NRVMarineForecast>> {};
        if (cityStateLabel)
            cityStateLabel->setText(location->city().value_or("") + ", " + location->state().value_or(""));
        if (timeStampLabel && location->creationDate())
            timeStampLabel->updateWithDate(*location->creationDate());
    }
    // Comes last because the reload reads the location set above.
    if (marineTable)
        marineTable->reloadData();
}

void MarineView::updateViewData()
{
    if (marineTable)
        marineTable->reloadData();
}

std::optional<double> MarineView::tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath& indexPath)
{
    auto row = static_cast<size_t>(indexPath.row);
    if (!m_currentLocation || !m_currentLocation->beachAndBoatForecast() || row >= m_marineForecast.size()
        || !m_marineForecast[row])
        return kRowHeight;
    // The match compares names, so they are set here as well rather than relying on a cell having
    // been built first. For example, an afternoon forecast of 12 June with a low tide at 15:20
    // gets 97, and an evening without a tide gets 76.
    MarineDataSource::nameTides(*m_currentLocation);
    auto zone = m_currentLocation->localTimeZone();
    for (const auto& tide : m_currentLocation->beachAndBoatForecast()->tideArray()) {
        if (tide && MarineCell::tideMatchesForecast(*tide, *m_marineForecast[row], zone))
            return kRowWithTideHeight;
    }
    return kRowHeight;
}

void MarineView::scrollViewDidScroll(platform::ScrollView&)
{
    if (!tableViewFade)
        return;
    // The lowest fifth of the table fades out.
    auto gradient = std::make_shared<platform::GradientLayer>();
    gradient->setFrame(tableViewFade->bounds());
    gradient->setColors({ platform::Color::whiteColor(), platform::Color::clearColor() });
    // Unit coordinates: on a view 400 high the mask is opaque down to 320 and turns clear by 400.
    // The mask is rebuilt at each scroll, so its frame follows the current bounds.
    gradient->setStartPoint({ 0.5, 0.8 });
    gradient->setEndPoint({ 0.5, 1.0 });
    tableViewFade->layer()->setMask(gradient);
}

void MarineView::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    m_scrolling.scrollViewDidEndDecelerating(scrollView);
}
