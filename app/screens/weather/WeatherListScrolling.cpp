/*
 * Masks a table with a fade, takes the mask away at the bottom, and reports finished scrolls as
 * beacons. Each scroll step lays a new mask or removes it, while the beacon compares the resting
 * offset with the one kept from the scroll before. The functions below switch an expandable row's
 * pictures, at once or in the middle of a fade.
 */
#include "app/screens/weather/WeatherListScrolling.h"

#include "app/beacons/NRVBeaconService.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableView.h"

#include <cmath>

void WeatherListScrolling::tableFade(platform::TableView& table)
{
    auto gradient = std::make_shared<platform::GradientLayer>();
    gradient->setFrame({ { 0, 0 }, table.bounds().size });
    gradient->setColors({ platform::Color::whiteColor(), platform::Color::clearColor() });
    // The points are fractions of the frame: on a table 400 high the fade runs from 300 to 400.
    gradient->setStartPoint({ 0.5, 0.75 });
    gradient->setEndPoint({ 0.5, 1.0 });
    table.layer()->setMask(gradient);
}

void WeatherListScrolling::scrollViewDidScroll(platform::TableView& table)
{
    // Content of 1000 in a table of 400 leaves 100 at offset 500 and 0 at offset 600, where the
    // mask goes. Content shorter than the table gives a negative rest, so it has no fade either.
    double remaining = table.contentSize().height - table.bounds().height() - table.contentOffset().y;
    if (remaining < 0.0001)
        table.layer()->setMask(nullptr);
    else
        tableFade(table);
}

void WeatherListScrolling::fadeOnFirstDisplay(platform::TableView& table)
{
    if (m_fadeAdded)
        return;
    m_fadeAdded = true;
    tableFade(table);
}

void WeatherListScrolling::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    // Fractions are cut off: from 120, a rest at 80.6 counts as 80 and reports up, while 120.4
    // reports nothing.
    int offset = static_cast<int>(scrollView.contentOffset().y);
    if (m_contentOffsety > offset)
        NRVBeaconService::sharedInstance()->emitBeacon(m_beaconPrefix + ":scrolled-up");
    else if (m_contentOffsety < offset)
        NRVBeaconService::sharedInstance()->emitBeacon(m_beaconPrefix + ":scrolled-down");
    m_contentOffsety = offset;
}

namespace WeatherExpandMark {

namespace {

    void show(const std::shared_ptr<platform::ImageView>& mark, const std::shared_ptr<platform::ImageView>& arrow,
        bool expanded)
    {
        if (mark)
            mark->setImage(platform::Image::imageNamed(
                expanded ? "weather-button-finegrid-close" : "weather-button-finegrid-open"));
        if (arrow)
            arrow->setHidden(!expanded);
    }

} // namespace

void setExpanded(const std::shared_ptr<platform::ImageView>& mark, const std::shared_ptr<platform::ImageView>& arrow,
    bool wasExpanded, bool expanded, bool animate, std::function<bool()> isExpanded)
{
    if (!animate || wasExpanded == expanded) {
        show(mark, arrow, expanded);
        return;
    }
    auto fadeTo = [mark, arrow](double alpha) {
        if (mark)
            mark->setAlpha(alpha);
        if (arrow)
            arrow->setAlpha(alpha);
    };
    platform::View::animateWithDurationAnimationsCompletion(
        kFadeStepDuration, [fadeTo] { fadeTo(0.1); },
        [mark, arrow, isExpanded, fadeTo](bool) {
            // The state is asked for here, not captured at the start, because the row may have
            // changed during the first 0.15 s.
            show(mark, arrow, isExpanded());
            platform::View::animateWithDurationAnimations(kFadeStepDuration, [fadeTo] { fadeTo(1.0); });
        });
}

} // namespace WeatherExpandMark
