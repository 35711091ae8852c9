#pragma once

#include "app/shell/NRVTableViewCell.h"
#include "platform/intl/TimeZone.h"

#include <memory>

class NRVDailyForecast;
class NRVLocation;

namespace platform {
class ImageView;
class Label;
}

// The row under an open day: condition text, wind, humidity, sunrise and sunset.
class TenDayDetailCell : public NRVTableViewCell {
    PLATFORM_OBJECT(TenDayDetailCell, NRVTableViewCell)
public:
    TenDayDetailCell();

    // `row` is the table row; row 1 is the detail of the first day.
    void setDataTimeZoneForRowWithLocation(const std::shared_ptr<NRVDailyForecast>&, const platform::TimeZone&, int row,
        const std::shared_ptr<NRVLocation>&); // setData:timeZone:forRow:withLocation:

    std::shared_ptr<platform::Label> weatherConditionLabel;
    std::shared_ptr<platform::Label> windLabel;
    std::shared_ptr<platform::Label> humidityLabel;
    std::shared_ptr<platform::Label> sunriseLabel;
    std::shared_ptr<platform::Label> sunsetLabel;
    std::shared_ptr<platform::ImageView> backgroundImageView;
};
