/*
 * Joins two roles in one view: it is the page that receives a place, and the table's delegate that
 * sizes the rows, while a separate data source fills them. The state set by updateForLocation is
 * what the height callback reads later, so a place has to be given before heights depend on tides.
 * Outlets are registered by name in the constructor and checked for null before use.
 */
#pragma once

#include "app/screens/weather/WeatherListScrolling.h"
#include "app/shell/NRVView.h"
#include "platform/ui/TableViewDelegate.h"

#include <memory>
#include <vector>

class MarineDataSource;
class NRVAsOfLabel;
class NRVLocation;
class NRVMarineForecast;

namespace platform {
class Label;
class TableView;
}

// The marine page of the seasonal tab: the place's marine forecasts, each with the tide of its part
// of the day.
class MarineView : public NRVView, public platform::TableViewDelegate {
    PLATFORM_OBJECT(MarineView, NRVView)
public:
    static constexpr double kRowHeight = 76;
    // The extra 21 over a plain row makes room for the tide's texts.
    static constexpr double kRowWithTideHeight = 97;

    MarineView();

    // A nil place keeps the labels and only reloads the table.
    void updateForLocation(const std::shared_ptr<NRVLocation>&); // updateForLocation:
    // Reloads the table only; the data source, the place and the copied forecasts stay the same.
    void updateViewData();

    // Rows out of range or without a forecast get the plain height.
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void tableViewWillDisplayCellForRowAtIndexPath(
        platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override
    {
    }
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;

    std::shared_ptr<platform::Label> cityStateLabel;
    std::shared_ptr<NRVAsOfLabel> timeStampLabel;
    std::shared_ptr<platform::TableView> marineTable;
    std::shared_ptr<platform::View> tableViewFade;

    const std::shared_ptr<MarineDataSource>& marineDataSource() const { return m_marineDataSource; }
    const std::shared_ptr<NRVLocation>& currentLocation() const { return m_currentLocation; }
    const std::vector<std::shared_ptr<NRVMarineForecast>>& marineForecast() const { return m_marineForecast; }

private:
    // Replaced on each update, so a pointer taken earlier refers to the former source.
    std::shared_ptr<MarineDataSource> m_marineDataSource;
    std::shared_ptr<NRVLocation> m_currentLocation;
    // Indexed by table row, in the order of the place's forecast array.
    std::vector<std::shared_ptr<NRVMarineForecast>> m_marineForecast;
    WeatherListScrolling m_scrolling { "inseason:marine" };
};
