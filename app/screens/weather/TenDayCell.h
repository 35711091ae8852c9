#pragma once

#include "app/shell/NRVTableViewCell.h"

#include <memory>
#include <string>

class NRVDailyForecast;
class NRVDayPartForecast;
class NRVLocation;

namespace platform {
class ImageView;
class Label;
class TableView;
}

// A day row of the ten-day list: weekday (TODAY or TONIGHT for the first day), date, condition,
// high and low, chance of precipitation and, under them, the day's and night's snow phrases.
class TenDayCell : public NRVTableViewCell {
    PLATFORM_OBJECT(TenDayCell, NRVTableViewCell)
public:
    static constexpr int kSnowLabelTag = 9023;
    static constexpr double kSnowLabelTop = 44;
    // A snow text of this many characters or more takes two lines.
    static constexpr size_t kSnowTwoLineLength = 51;

    TenDayCell();

    // A queued "TenDayCell", else a fresh one from "TenDayCell-FineGrid" (fine-grid forecast on) or
    // "TenDayCell".
    static std::shared_ptr<TenDayCell> cellFromTableView(platform::TableView*); // cellFromTableView:

    // The first day shows its night while the place is in its evening or the day's date has passed.
    static bool showsTonight(const NRVDailyForecast&, const NRVLocation&);
    // The half of the day a row shows: the night for the first day while it shows tonight, else the day.
    static std::shared_ptr<NRVDayPartForecast> shownDayPart(const NRVDailyForecast&, const NRVLocation&, int dayIndex);
    // The row height for the day's snow phrases.
    static double heightForDay(const std::shared_ptr<NRVDailyForecast>&);

    void setDataForRowForLocation(const std::shared_ptr<NRVDailyForecast>&, int dayIndex,
        const std::shared_ptr<NRVLocation>&); // setData:forRow:forLocation:
    void setCellWithTempWithHighTempLowTempAndDayPartForecast(const std::string& high, const std::string& low,
        const std::shared_ptr<NRVDayPartForecast>&); // setCellWithTempWithHighTemp:lowTemp:andDayPartForecast:
    // Adds the snow line of the part at the vertical position and answers the height it took
    // (0 without a phrase).
    double toggleSnowAccumulatorCellWithLabelHeadAndDayPartForecastWithStartingXPosition(const std::string& head,
        const std::shared_ptr<NRVDayPartForecast>&,
        double y); // toggleSnowAccumulatorCellWithLabelHead:andDayPartForecast:withStartingXPosition:
    void setCellExpandedAnimate(bool expanded, bool animate); // setCellExpanded:animate:
    bool cellExpanded() const { return m_cellExpanded; }

    std::shared_ptr<platform::Label> dayOfWeekLabel;
    std::shared_ptr<platform::Label> dayOfMonthLabel;
    std::shared_ptr<platform::ImageView> kzIconView;
    std::shared_ptr<platform::Label> hiTempLabel;
    std::shared_ptr<platform::Label> slashLabel;
    std::shared_ptr<platform::Label> loTempLabel;
    std::shared_ptr<platform::Label> precipitationLabel;
    std::shared_ptr<platform::ImageView> expandImageView;
    std::shared_ptr<platform::ImageView> arrowImageView;

private:
    bool m_cellExpanded { false };
};
