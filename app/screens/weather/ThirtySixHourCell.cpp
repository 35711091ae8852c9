/*
 * Fills one table row from a narrative and then colours it for the place. The constructor binds
 * the three views to their outlet names, setNarrativeForRowForLocation puts in the icon and the
 * texts, and layoutSubviews stretches the narrative label down the row. Each view is checked
 * before use, so a row with an unbound outlet still shows the rest.
 */
#include "app/screens/weather/ThirtySixHourCell.h"

#include "app/data/NRVNarrativeForecast.h"
#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"
#include "platform/intl/UnicodeText.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

ThirtySixHourCell::ThirtySixHourCell()
{
    registerOutlet("timeOfDayLabel", timeOfDayLabel);
    registerOutlet("kzIconView", kzIconView);
    registerOutlet("weatherDetailsLabel", weatherDetailsLabel);
}

void ThirtySixHourCell::setNarrativeForRowForLocation(
    const std::shared_ptr<NRVNarrativeForecast>& narrative, int, const std::shared_ptr<NRVLocation>& location)
{
    auto theme = NRVWeatherThemeServiceIOS::sharedInstance();
    if (narrative && location) {
        if (kzIconView)
            kzIconView->setImage(theme->iconForKZIndex(narrative->weatherIconIndex()));
        if (timeOfDayLabel)
            timeOfDayLabel->setText(platform::uppercaseString(narrative->dayPart().value_or("")));
        if (weatherDetailsLabel)
            weatherDetailsLabel->setText(narrative->text().value_or(""));
    } else if (weatherDetailsLabel) {
        weatherDetailsLabel->setText("");
    }
    // The scheme is looked up outside the branch above, so the labels are themed even when there
    // is no narrative to show.
    int scheme = theme->colorSchemeForLocation(location);
    if (timeOfDayLabel)
        theme->applyThemeToLabelWithNameForScheme(timeOfDayLabel.get(), "weather.36hour.daypart", scheme);
    if (weatherDetailsLabel)
        theme->applyThemeToLabelWithNameForScheme(weatherDetailsLabel.get(), "weather.36hour.details", scheme);
}

void ThirtySixHourCell::layoutSubviews()
{
    NRVTableViewCell::layoutSubviews();
    constexpr double kBottomMargin = 4;
    if (!weatherDetailsLabel)
        return;
    auto frame = weatherDetailsLabel->frame();
    // In a row 88 high with the label's top at 30, the label gets 88 - 30 - 4 = 54. The floor of 0
    // keeps the height from going negative while the row is shorter than the label's top.
    frame.size.height = std::max(0.0, bounds().height() - frame.y() - kBottomMargin);
    weatherDetailsLabel->setFrame(frame);
}
