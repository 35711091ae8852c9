/*
 * Writes one forecast record into a row's labels and then colours them for the place's scheme.
 * Texts need both a record and a place, while colouring runs regardless, and a label absent from
 * the layout is passed over, so both kinds of row can share this code.
 */
#include "app/screens/weather/HourlyRowLabels.h"

#include "app/data/NRVHourlyForecast.h"
#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"
#include "app/services/NRVFormattingService.h"
#include "platform/intl/DateFormatter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void HourlyRowLabels::fill(const std::shared_ptr<NRVHourlyForecast>& record, const platform::TimeZone& zone,
    const std::string& dateFormat, const std::shared_ptr<NRVLocation>& location, bool colorsTime)
{
    auto theme = NRVWeatherThemeServiceIOS::sharedInstance();
    if (record && location) {
        platform::DateFormatter formatter;
        formatter.setDateFormat(dateFormat);
        // The zone decides which hour is printed: the same instant reads 14:00 in New York and
        // 20:00 in Berlin for most of the year.
        formatter.setTimeZone(zone);
        if (timeLabel && record->date())
            timeLabel->setText(formatter.stringFromDate(*record->date()));
        if (kzIconView)
            kzIconView->setImage(theme->iconForKZIndex(record->weatherIconIndex()));
        if (temperatureLabel)
            temperatureLabel->setText(NRVFormattingService::formatTemperatureSuppressUOM(record->temperature(), false));
        if (precipitationLabel)
            precipitationLabel->setText(NRVFormattingService::formatPercent(record->chanceOfPrecipitation()));
        // A record without a wind direction passes an empty string, so the speed is still shown.
        if (windLabel)
            windLabel->setText(NRVFormattingService::formatWindSpeedDirection(
                record->windSpeed(), record->windDirectionDescription().value_or("")));
    }
    // Outside the check above, so the place may be null here and the theme service has to choose a
    // scheme for that too.
    int scheme = theme->colorSchemeForLocation(location);
    if (colorsTime && timeLabel)
        theme->applyThemeToLabelWithNameForScheme(timeLabel.get(), "weather.hourly.time", scheme);
    if (temperatureLabel)
        theme->applyThemeToLabelWithNameForScheme(temperatureLabel.get(), "weather.hourly.temp", scheme);
    if (windLabel)
        theme->applyThemeToLabelWithNameForScheme(windLabel.get(), "weather.hourly.wind", scheme);
    if (precipitationLabel)
        theme->applyThemeToLabelWithNameForScheme(precipitationLabel.get(), "weather.hourly.precip", scheme);
}
