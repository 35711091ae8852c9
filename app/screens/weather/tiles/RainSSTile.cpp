/*
 * Titles the tile after the first precipitation event that is not over and shows the place's
 * phrase beside it. Each set-up starts from the localized title, so a place without such an event
 * falls back to it. The clock is read once per set-up, and the tile changes only when it is set up
 * again.
 */
#include "app/screens/weather/tiles/RainSSTile.h"

#include "app/data/NRVLocation.h"
#include "app/data/NRVPrecipitationForecast.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/values/Date.h"

namespace {

constexpr int32_t kNoEvent = 0;
constexpr int32_t kRain = 1;
constexpr int32_t kSnow = 2;

} // namespace

RainSSTile::RainSSTile()
{
    registerOutlet("offsetPhrase", offsetPhrase);
    registerOutlet("labelView", labelView);
}

void RainSSTile::setupTile()
{
    if (backgroundImage)
        backgroundImage->setImage(nullptr);
    setTitle({});
    if (offsetPhrase)
        offsetPhrase->setText({});
    setClipsToBounds(false);
}

void RainSSTile::buttonPressed(const std::shared_ptr<platform::Object>&) { runCustomBlock(); }

void RainSSTile::setupForLocation(const std::shared_ptr<NRVLocation>& place)
{
    setLocalizedTitle("tile.rainstartstop");
    if (offsetPhrase)
        offsetPhrase->setText(place ? place->bluntPhrase().value_or("") : std::string());
    if (!place)
        return;
    auto now = platform::Date::now();
    // The first event still to come or under way names the tile; past and empty events hide the mark.
    for (const auto& forecast : place->precipForecasts()) {
        if (!forecast)
            continue;
        // An event without an end time never counts as over.
        bool over = forecast->endTime() && *forecast->endTime() < now;
        if (over || forecast->eventType() == kNoEvent) {
            if (titleImage)
                titleImage->setHidden(true);
            continue;
        }
        if (titleImage)
            titleImage->setHidden(false);
        if (forecast->eventType() == kRain) {
            if (titleImage)
                titleImage->setImage(platform::Image::imageNamed("raindrop"));
            setTitle("Rain");
        } else if (forecast->eventType() == kSnow) {
            if (titleImage)
                titleImage->setImage(platform::Image::imageNamed("snowflake"));
            setTitle("Snow");
        }
        // Only the first remaining event counts. One that is neither rain nor snow also ends the
        // search, leaving the localized title and the picture set before.
        break;
    }
}
