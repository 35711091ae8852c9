/*
 * Chooses an age text for a date by comparing its distance from now with a descending table of
 * bounds, then shows the localized text on the label.
 */
#include "app/services/NRVAsOfLabel.h"

#include "app/services/NRVMainBundle.h"

#include <cmath>
#include <utility>

std::string NRVAsOfLabel::keyForDate(platform::Date date)
{
    // The order must stay descending, because the first bound that is exceeded wins. An age of 100
    // seconds passes 90 and gives the "2m" key; exactly 90 does not and gives "1m".
    static constexpr std::pair<double, const char*> keys[] = {
        { 9000, "as-of.timestamp.stale" },
        { 5400, "as-of.timestamp.2h" },
        { 3150, "as-of.timestamp.1h" },
        { 2250, "as-of.timestamp.45m" },
        { 1500, "as-of.timestamp.30m" },
        { 1050, "as-of.timestamp.20m" },
        { 780, "as-of.timestamp.15m" },
        { 480, "as-of.timestamp.10m" },
        { 270, "as-of.timestamp.5m" },
        { 210, "as-of.timestamp.4m" },
        { 150, "as-of.timestamp.3m" },
        { 90, "as-of.timestamp.2m" },
        { 45, "as-of.timestamp.1m" },
        { 25, "as-of.timestamp.30s" },
        { 15, "as-of.timestamp.20s" },
        { 7, "as-of.timestamp.10s" },
    };
    // The absolute value treats a date slightly ahead of the device's clock like one equally far
    // in the past.
    double age = std::fabs(date.timeIntervalSinceNow());
    for (auto& [bound, key] : keys) {
        if (age > bound)
            return key;
    }
    return "as-of.timestamp.now";
}

void NRVAsOfLabel::updateWithDate(platform::Date date)
{
    setText(NRVMainBundle::localizedStringForKey(keyForDate(date)));
}
