/*
 * Fills the detail row from the day's record and the place, then reports that the detail was
 * opened. Weather texts come from one half of the day, chosen by TenDayCell::shownDayPart for the
 * first day, while the sun times come from the place by the record's date. Labels whose data is
 * missing keep the text they had.
 */
#include "app/screens/weather/TenDayDetailCell.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVDailyForecast.h"
#include "app/data/NRVDayPartForecast.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVSunriseSunset.h"
#include "app/screens/weather/TenDayCell.h"
#include "app/services/NRVFormattingService.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

TenDayDetailCell::TenDayDetailCell()
{
    registerOutlet("weatherConditionLabel", weatherConditionLabel);
    registerOutlet("windLabel", windLabel);
    registerOutlet("humidityLabel", humidityLabel);
    registerOutlet("sunriseLabel", sunriseLabel);
    registerOutlet("sunsetLabel", sunsetLabel);
    registerOutlet("backgroundImageView", backgroundImageView);
}

void TenDayDetailCell::setDataTimeZoneForRowWithLocation(const std::shared_ptr<NRVDailyForecast>& record,
    const platform::TimeZone& zone, int row, const std::shared_ptr<NRVLocation>& location)
{
    if (record) {
        // The first day's detail tells the same half of the day as its row above.
        auto part = row == 1 && location ? TenDayCell::shownDayPart(*record, *location, 0) : record->dayForecast();
        // With a half present, an absent text is written as an empty string; without a half the
        // three weather labels are left untouched.
        if (part) {
            if (weatherConditionLabel)
                weatherConditionLabel->setText(part->text().value_or(""));
            if (windLabel)
                windLabel->setText(NRVFormattingService::formatWindSpeedDirection(
                    part->windSpeed(), part->windDirectionDescription().value_or("")));
            if (humidityLabel)
                humidityLabel->setText(NRVFormattingService::formatPercent(part->humidity()));
        }
        auto sun = location && record->date() ? location->sunriseSunsetForDate(*record->date()) : nullptr;
        // Sunrise and sunset are written as a pair, so a day that has just one of them shows
        // neither.
        if (sun && sun->sunrise() && sun->sunset()) {
            if (sunriseLabel)
                sunriseLabel->setText(NRVFormattingService::formatTimeWithTimeZone(*sun->sunrise(), zone));
            if (sunsetLabel)
                sunsetLabel->setText(NRVFormattingService::formatTimeWithTimeZone(*sun->sunset(), zone));
        }
    }
    // Sent on each fill, even without a record, so a detail row that is made again counts again.
    NRVBeaconService::sharedInstance()->emitBeacon("weather-10-day-detail-opened");
}
