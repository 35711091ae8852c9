/*
 * Fills one table row with a marine forecast and the tide that belongs to it. The update writes
 * the forecast's texts, then goes through the place's tides and shows a match. Matching only reads
 * a tide's name, so the tides must have been named for the same zone beforehand, which
 * MarineDataSource::nameTides does. MarineView applies the same match when it picks a row's
 * height, so text and height follow one rule.
 */
#include "app/features/marine/MarineCell.h"

#include "app/data/NRVMarineForecast.h"
#include "app/data/NRVTide.h"
#include "app/services/NRVFormattingService.h"
#include "app/services/NRVMainBundle.h"
#include "platform/ui/Label.h"

namespace {

// The day and month of `date` on the place's calendar, so that a tide is filed under the place's
// day and the rows read the same wherever the phone is.
std::string dayMonth(const std::optional<platform::Date>& date, const platform::TimeZone& zone)
{
    return date ? NRVFormattingService::formatTimeDayMonthWithTimeZone(*date, zone) : std::string();
}

// "%@, %@": an absent part is empty text.
std::string pair(const std::string& first, const std::string& second) { return first + ", " + second; }

void setText(const std::shared_ptr<platform::Label>& label, const std::string& text)
{
    if (label)
        label->setText(text);
}

} // namespace

MarineCell::MarineCell()
{
    registerOutlet("dateLabel", dateLabel);
    registerOutlet("relativeTimeLabel", relativeTimeLabel);
    registerOutlet("seaTempAndState", seaTempAndState);
    registerOutlet("waves", waves);
    registerOutlet("windDesc", windDesc);
    registerOutlet("tideTypeLabel", tideTypeLabel);
    registerOutlet("tideTime", tideTime);
    registerOutlet("tideHeight", tideHeight);
}

bool MarineCell::tideMatchesForecast(
    const NRVTide& tide, const NRVMarineForecast& forecast, const platform::TimeZone& zone)
{
    // The date check keeps an undated tide from matching an undated forecast, as both would give
    // empty day text. The day is the calendar day in the zone: a tide at 00:40 on 13 June named
    // "Evening" joins the evening row of the 13th, not that of the 12th.
    return tide.name() == forecast.name() && tide.date()
        && dayMonth(tide.date(), zone) == dayMonth(forecast.date(), zone);
}

void MarineCell::updateUsingForecastAndTidesAndTimeZone(
    const NRVMarineForecast& forecast, const std::vector<std::shared_ptr<NRVTide>>& tides, const platform::TimeZone& zone)
{
    setText(dateLabel, dayMonth(forecast.date(), zone));
    setText(relativeTimeLabel, forecast.name().value_or(""));
    setText(seaTempAndState,
        pair(NRVFormattingService::formatTemperature(forecast.seaTemp()), forecast.seaDescription().value_or("")));
    setText(waves, forecast.waveDescription().value_or(""));
    setText(windDesc,
        pair(forecast.wind().value_or(""),
            NRVFormattingService::formatWindSpeedDirection(forecast.windSpeed(), forecast.cardinalWindDirection())));

    // Blanked before the search, because a reused cell whose new forecast has no tide would
    // otherwise keep the previous row's.
    setText(tideTypeLabel, {});
    setText(tideTime, {});
    setText(tideHeight, {});
    // The last matching tide of the list is the one shown.
    for (const auto& tide : tides) {
        // A match implies a date, which is why the date is dereferenced below without another
        // check.
        if (!tide || !tideMatchesForecast(*tide, forecast, zone))
            continue;
        setText(tideTypeLabel, NRVMainBundle::localizedStringForKey(tide->isLow() ? "inseason.tide.lo" : "inseason.tide.hi", ""));
        setText(tideTime, NRVFormattingService::formatTimeWithTimeZone(*tide->date(), zone));
        // A tide without a height is shown as a formatted zero.
        setText(tideHeight,
            NRVFormattingService::formatShortDecimalDistance(tide->height() ? tide->height()->doubleValue() : 0));
    }
}
