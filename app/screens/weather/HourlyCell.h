/*
 * Declares the table cell for an hour, which keeps its labels in a struct shared with the
 * quarter-hour row and adds the expand mark and the open state.
 */
#pragma once

#include "app/screens/weather/HourlyRowLabels.h"
#include "app/shell/NRVTableViewCell.h"
#include "platform/intl/TimeZone.h"

#include <memory>
#include <string>

class NRVHourlyForecast;
class NRVLocation;

namespace platform {
class ImageView;
class Label;
}

// An hour row of the hourly list; "HourlyCell-Expandable" rows open into quarter-hours.
class HourlyCell : public NRVTableViewCell {
    PLATFORM_OBJECT(HourlyCell, NRVTableViewCell)
public:
    HourlyCell();

    // The row number is accepted but not used; what the cell shows depends on the record, zone,
    // format and place.
    void setDataTimeZoneDateFormatForRowWithLocation(const std::shared_ptr<NRVHourlyForecast>&,
        const platform::TimeZone&, const std::string& dateFormat, int row,
        const std::shared_ptr<NRVLocation>&); // setData:timeZone:dateFormat:forRow:withLocation:
    void setCellExpandedAnimate(bool expanded, bool animate); // setCellExpanded:animate:
    bool cellExpanded() const { return m_cellExpanded; }

    HourlyRowLabels labels;
    std::shared_ptr<platform::ImageView> expandImageView;
    std::shared_ptr<platform::ImageView> arrowImageView;

private:
    // Changed through setCellExpandedAnimate, which keeps the mark in step with it.
    bool m_cellExpanded { false };
};
