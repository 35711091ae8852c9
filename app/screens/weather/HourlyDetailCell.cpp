/*
 * Connects the quarter-hour row's labels to its layout and fills them through the code shared with
 * the hour row, leaving the time label's colour alone.
 */
#include "app/screens/weather/HourlyDetailCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

HourlyDetailCell::HourlyDetailCell()
{
    registerOutlet("timeLabel", labels.timeLabel);
    registerOutlet("kzIconView", labels.kzIconView);
    registerOutlet("temperatureLabel", labels.temperatureLabel);
    registerOutlet("precipitationLabel", labels.precipitationLabel);
    registerOutlet("windLabel", labels.windLabel);
}

void HourlyDetailCell::setDataTimeZoneDateFormatForRowWithLocation(const std::shared_ptr<NRVHourlyForecast>& record,
    const platform::TimeZone& zone, const std::string& dateFormat, int, const std::shared_ptr<NRVLocation>& location)
{
    // The final false is what leaves the time uncoloured; the row number is unused.
    labels.fill(record, zone, dateFormat, location, false);
}
