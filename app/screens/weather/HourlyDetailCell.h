/*
 * Declares the cell for a quarter-hour, which has the hour row's labels but no expand mark or open
 * state of its own.
 */
#pragma once

#include "app/screens/weather/HourlyRowLabels.h"
#include "app/shell/NRVTableViewCell.h"

#include <memory>
#include <string>

// A quarter-hour row under an open hour.
class HourlyDetailCell : public NRVTableViewCell {
    PLATFORM_OBJECT(HourlyDetailCell, NRVTableViewCell)
public:
    HourlyDetailCell();

    void setDataTimeZoneDateFormatForRowWithLocation(const std::shared_ptr<NRVHourlyForecast>&,
        const platform::TimeZone&, const std::string& dateFormat, int row,
        const std::shared_ptr<NRVLocation>&); // setData:timeZone:dateFormat:forRow:withLocation:

    // Filled in by the layout; a missing label stays null and is skipped.
    HourlyRowLabels labels;
};
