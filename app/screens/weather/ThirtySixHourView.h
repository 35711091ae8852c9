/*
 * Declares the section view that is both the owner of the list and its table's delegate. It keeps
 * the place and the data source between reloads, and leaves the fade and the scroll beacons to a
 * scrolling helper it holds. The read-only accessors expose that state.
 */
#pragma once

#include "app/screens/weather/BaseWeatherView.h"
#include "app/screens/weather/WeatherListScrolling.h"
#include "platform/ui/TableViewDelegate.h"

#include <memory>
#include <string>

class ThirtySixHourDataSource;

namespace platform {
class TableView;
}

// The 36-hour section of a weather page: up to three day-part narratives.
class ThirtySixHourView : public BaseWeatherView, public platform::TableViewDelegate {
    PLATFORM_OBJECT(ThirtySixHourView, BaseWeatherView)
public:
    // Height of a row with a short narrative, and the fallback when a row has no narrative to
    // measure.
    static constexpr double kRowHeight = 88;
    // A narrative longer than this many characters gets a row as tall as its text.
    static constexpr size_t kShortNarrativeLength = 118;

    ThirtySixHourView();

    // The height of a row for the narrative text.
    static double heightForNarrativeText(const std::string&);

    void awakeFromNib() override;
    void reloadForLocationForFavoritateLocation(const std::shared_ptr<NRVLocation>&, bool isFavorite) override;
    void dropViewDidBeginRefreshing(const std::shared_ptr<platform::RefreshControl>&) override;
    void tableFade();
    // Nothing calls it.
    void updateViewData();

    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void tableViewWillDisplayCellForRowAtIndexPath(
        platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
    // Tapping a row does nothing.
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override { }
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;

    // Bound by name in the constructor. It can be null, so the methods that use the table check it
    // first.
    std::shared_ptr<platform::TableView> thirtySixHourTable;
    std::shared_ptr<platform::View> tableHeader;

    const std::shared_ptr<NRVLocation>& location() const { return m_location; }
    const std::shared_ptr<ThirtySixHourDataSource>& thirtySixHourDataSource() const
    {
        return m_thirtySixHourDataSource;
    }
    int contentOffsety() const { return m_scrolling.contentOffsety(); }
    bool fadeAdded() const { return m_scrolling.fadeAdded(); }

private:
    // Row heights are worked out from this place. It is kept even when it has no narratives, while
    // the data source is then left without one.
    std::shared_ptr<NRVLocation> m_location;
    // Replaced on each reload that finds a table; null until the first.
    std::shared_ptr<ThirtySixHourDataSource> m_thirtySixHourDataSource;
    // The name is the start of the scroll beacons, as in "weather:hourly:scrolled-down". It
    // differs from the "weather:36-hour" of the pull-to-refresh beacon.
    WeatherListScrolling m_scrolling { "weather:hourly" };
};
