/*
 * Describes a weather list built around a table in which at most one hour is open at a time. A
 * location comes in through the reload methods and is turned into hour rows, with the
 * quarter-hours of each fine-grid hour kept apart under that hour's date. A tap moves the open
 * hour: its index, the count of its quarter-hours and the records themselves change together with
 * the table's rows. Heights, cells and taps are read against that state, so an index below the
 * open hour must first be corrected for the inserted rows.
 */
#pragma once

#include "app/screens/weather/BaseWeatherView.h"
#include "app/screens/weather/WeatherListScrolling.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/values/Date.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class HourlyDataSource;
class NRVHourlyForecast;

namespace platform {
class Label;
class TableView;
}

// The hourly section of a weather page: the coming hours, the first of them the full hours of the
// fine-grid forecast, each of which opens into the quarter-hours that follow it.
class HourlyView : public BaseWeatherView, public platform::TableViewDelegate {
    PLATFORM_OBJECT(HourlyView, BaseWeatherView)
public:
    using Records = std::vector<std::shared_ptr<NRVHourlyForecast>>;
    static constexpr double kHourRowHeight = 50;
    static constexpr double kDetailRowHeight = 45;

    HourlyView();

    void awakeFromNib() override;
    void reloadForLocationForFavoritateLocation(const std::shared_ptr<NRVLocation>&, bool isFavorite) override;
    void reloadDataForLocation(const std::shared_ptr<NRVLocation>&); // reloadDataForLocation:
    void updateTableForFavoriteLocation(bool); // updateTableForFavoriteLocation:
    void refineFineGridDataForHourlyDetail();
    // The minutes of the date as two digits, in the place's zone.
    std::string extractMinutesFromDate(const platform::Date&) const; // extractMinutesFromDate:
    void collapseRows() override;
    void tableFade();
    void dropViewDidBeginRefreshing(const std::shared_ptr<platform::RefreshControl>&) override;

    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void tableViewWillDisplayCellForRowAtIndexPath(
        platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;

    std::shared_ptr<platform::TableView> hourlyTable;
    std::shared_ptr<platform::View> tableHeader;
    std::shared_ptr<platform::View> headerView;
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::Label> tempLabel;
    std::shared_ptr<platform::Label> windLabel;
    std::shared_ptr<platform::Label> precipLabel;

    const std::shared_ptr<NRVLocation>& location() const { return m_location; }
    const std::shared_ptr<HourlyDataSource>& hourlyDataSource() const { return m_hourlyDataSource; }
    const std::map<platform::Date, Records>& fineGridWorkingData() const { return m_fineGridWorkingData; }
    const Records& fineGridHourlyData() const { return m_fineGridHourlyData; }
    int numberOfFineGridHourlyData() const { return m_numberOfFineGridHourlyData; }
    const Records& hourlyDetailData() const { return m_hourlyDetailData; }
    int indexOfExpandedRow() const { return m_indexOfExpandedRow; }
    int numberOfExpandedRow() const { return m_numberOfExpandedRow; }
    int contentOffsety() const { return m_scrolling.contentOffsety(); }

private:
    void setCellLook(int row, bool expanded, bool animate);

    std::shared_ptr<NRVLocation> m_location;
    std::shared_ptr<HourlyDataSource> m_hourlyDataSource;
    // Keyed by full hour and holding the quarter-hours after it, without the full hour itself. An
    // hour with nothing after it still has an entry, with an empty list.
    std::map<platform::Date, Records> m_fineGridWorkingData;
    Records m_fineGridHourlyData;
    // Counts the hours that have quarter-hours to show, so it can be smaller than the map: records
    // from 10:00 to 11:00 give two entries but a count of 1.
    int m_numberOfFineGridHourlyData { 0 };
    Records m_hourlyDetailData;
    // Index among the hours, not among the table's rows; -1 when no row is open.
    int m_indexOfExpandedRow { -1 };
    // Rows the open hour adds to the table, so 12 hours with 3 quarter-hours make 15 rows. It can
    // be 0 while an hour is open.
    int m_numberOfExpandedRow { 0 };
    WeatherListScrolling m_scrolling { "weather:hourly" };
};
