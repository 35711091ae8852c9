#pragma once

#include "platform/intl/TimeZone.h"

#include <memory>
#include <string>

class NRVHourlyForecast;
class NRVLocation;

namespace platform {
class ImageView;
class Label;
}

// The labels of an hour or quarter-hour row.
struct HourlyRowLabels {
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::ImageView> kzIconView;
    std::shared_ptr<platform::Label> temperatureLabel;
    std::shared_ptr<platform::Label> precipitationLabel;
    std::shared_ptr<platform::Label> windLabel;

    // Fills the row when both the record and the place are given; colours it in any case (the time
    // too when `colorsTime`).
    void fill(const std::shared_ptr<NRVHourlyForecast>&, const platform::TimeZone&, const std::string& dateFormat,
        const std::shared_ptr<NRVLocation>&, bool colorsTime);
};
