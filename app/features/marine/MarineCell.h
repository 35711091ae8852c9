#pragma once

#include "app/shell/NRVTableViewCell.h"

#include <memory>
#include <vector>

class NRVMarineForecast;
class NRVTide;

namespace platform {
class Label;
class TimeZone;
}

// One part of a day at sea: sea temperature and state, waves, wind, and the tide that falls in the
// same part of the same day.
class MarineCell : public NRVTableViewCell {
    PLATFORM_OBJECT(MarineCell, NRVTableViewCell)
public:
    MarineCell();

    void updateUsingForecastAndTidesAndTimeZone(const NRVMarineForecast&, const std::vector<std::shared_ptr<NRVTide>>&,
        const platform::TimeZone&); // updateUsingForecast:andTides:andTimeZone:

    // Whether the tide falls in the forecast's part of the day: the same part-of-day name and the
    // same day and month in the place's zone.
    static bool tideMatchesForecast(const NRVTide&, const NRVMarineForecast&, const platform::TimeZone&);

    std::shared_ptr<platform::Label> dateLabel;
    std::shared_ptr<platform::Label> relativeTimeLabel;
    std::shared_ptr<platform::Label> seaTempAndState;
    std::shared_ptr<platform::Label> waves;
    std::shared_ptr<platform::Label> windDesc;
    std::shared_ptr<platform::Label> tideTypeLabel;
    std::shared_ptr<platform::Label> tideTime;
    std::shared_ptr<platform::Label> tideHeight;
};
