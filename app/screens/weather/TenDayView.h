/*
 * Declares the view that owns the ten-day table, acts as its delegate and remembers which day is
 * open. A reload gives the table a new data source, taps and collapseRows change the open state in
 * both objects, and the read-only accessors let tests look at the result.
 */
#pragma once

#include "app/screens/weather/BaseWeatherView.h"
#include "app/screens/weather/WeatherListScrolling.h"
#include "platform/ui/TableViewDelegate.h"

#include <memory>
#include <vector>

class NRVDailyForecast;
class TenDayDataSource;

namespace platform {
class Label;
class TableView;
}

// The ten-day section of a weather page: a row a day; a tap opens one detail row under the day.
class TenDayView : public BaseWeatherView, public platform::TableViewDelegate {
    PLATFORM_OBJECT(TenDayView, BaseWeatherView)
public:
    static constexpr double kDetailRowHeight = 90;
    // Used while the place has no days; a day without snow phrases gets the same height from
    // TenDayCell.
    static constexpr double kPlainRowHeight = 50;
    // An opened row below this one is scrolled to the middle once more after the update.
    static constexpr int kLastRowScrolledOnce = 8;

    TenDayView();

    void awakeFromNib() override;
    void reloadForLocationForFavoritateLocation(const std::shared_ptr<NRVLocation>&, bool isFavorite) override;
    void collapseRows() override;
    void tableFade();
    void dropViewDidBeginRefreshing(const std::shared_ptr<platform::RefreshControl>&) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const; // shouldAutorotateToInterfaceOrientation:

    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void tableViewWillDisplayCellForRowAtIndexPath(
        platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;

    std::shared_ptr<platform::TableView> tenDayTable;
    std::shared_ptr<platform::View> tableHeader;
    std::shared_ptr<platform::Label> dateLabel;
    std::shared_ptr<platform::Label> tempLabel;
    std::shared_ptr<platform::Label> precipLabel;

    const std::shared_ptr<NRVLocation>& location() const { return m_location; }
    const std::shared_ptr<TenDayDataSource>& tenDayDataSource() const { return m_tenDayDataSource; }
    int indexOfExpandedRow() const { return m_indexOfExpandedRow; }
    int numberOfExpandedRow() const { return m_numberOfExpandedRow; }
    int tappedIndex() const { return m_tappedIndex; }
    bool needsSecondAnimation() const { return m_needsSecondAnimation; }
    int contentOffsety() const { return m_scrolling.contentOffsety(); }

private:
    // Needs tenDayTable to be connected. The row is a table row, not a day index.
    void setCellLook(int row, bool expanded, bool animate);
    void logTap();

    std::shared_ptr<NRVLocation> m_location;
    // Null until the first reload; taps and collapseRows do nothing before that.
    std::shared_ptr<TenDayDataSource> m_tenDayDataSource;
    std::vector<std::shared_ptr<NRVDailyForecast>> m_fineGridTenDayData;
    // The open day, or -1 for none. Days above the detail are not moved, so this is both its day
    // index and its table row.
    int m_indexOfExpandedRow { -1 };
    // 1 while a detail row is in the table, else 0; it changes together with the index.
    int m_numberOfExpandedRow { 0 };
    // The day last tapped, corrected for the detail row: a tap on a detail gives the day above it.
    int m_tappedIndex { 0 };
    // Set and cleared again within one tap, so it is false between taps.
    bool m_needsSecondAnimation { false };
    WeatherListScrolling m_scrolling { "weather:hourly" };
};
