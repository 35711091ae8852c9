/*
 * Binds the parts of an hour row to its layout and passes the record on to the shared row labels,
 * with the time coloured too. It also keeps whether the row is open and has the expand mark drawn
 * to match.
 */
#include "app/screens/weather/HourlyCell.h"

#include "app/screens/weather/WeatherListScrolling.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

HourlyCell::HourlyCell()
{
    // The names must match the outlet names in the layout, or the parts stay unconnected.
    registerOutlet("timeLabel", labels.timeLabel);
    registerOutlet("kzIconView", labels.kzIconView);
    registerOutlet("temperatureLabel", labels.temperatureLabel);
    registerOutlet("precipitationLabel", labels.precipitationLabel);
    registerOutlet("windLabel", labels.windLabel);
    registerOutlet("expandImageView", expandImageView);
    registerOutlet("arrowImageView", arrowImageView);
}

void HourlyCell::setDataTimeZoneDateFormatForRowWithLocation(const std::shared_ptr<NRVHourlyForecast>& record,
    const platform::TimeZone& zone, const std::string& dateFormat, int, const std::shared_ptr<NRVLocation>& location)
{
    labels.fill(record, zone, dateFormat, location, true);
}

void HourlyCell::setCellExpandedAnimate(bool expanded, bool animate)
{
    // The old state is saved before it is overwritten, because the mark needs both to tell a
    // change from a repeat.
    bool wasExpanded = m_cellExpanded;
    m_cellExpanded = expanded;
    std::weak_ptr<HourlyCell> weakSelf = sharedAs<HourlyCell>();
    WeatherExpandMark::setExpanded(
        expandImageView, arrowImageView, wasExpanded, expanded, animate, [weakSelf, expanded] {
            // Reads the state at the time of the call, so a later change is seen. The weak pointer
            // does not keep a removed cell alive; once it is gone, the requested state is the
            // answer.
            auto self = weakSelf.lock();
            return self ? self->m_cellExpanded : expanded;
        });
}
