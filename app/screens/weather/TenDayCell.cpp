/*
 * Fills one day's row with weekday, temperatures, chance of precipitation and snow lines, and
 * tells the table how tall that row must be. setDataForRowForLocation picks the half of the day to
 * show through shownDayPart, writes the labels, then adds the day's snow line and places the
 * night's below it by the distance the first call returned. heightForDay works from the record
 * without a cell, so it shares snowPhrase and isLongSnowText with the label code to agree on which
 * text wraps. A change to the label geometry has to be matched in heightForDay.
 */
#include "app/screens/weather/TenDayCell.h"

#include "app/data/NRVDailyForecast.h"
#include "app/data/NRVDayPartForecast.h"
#include "app/data/NRVLocation.h"
#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"
#include "app/screens/weather/WeatherListScrolling.h"
#include "app/services/NRVFormattingService.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/NRVView.h"
#include "platform/graphics/Font.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/UnicodeText.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace {

// A one-line label is 15 high and a second line adds 19, giving 34. The next label starts 14 below
// the top of a one-line label, or 14 + 19 = 33 below the top of a two-line one.
constexpr double kSnowLabelHeight = 15;
constexpr double kSnowSecondLine = 19;
constexpr double kSnowLineSpacing = 14;

// The phrase, or nothing when the part has none (an empty phrase counts as none).
std::optional<std::string> snowPhrase(const std::shared_ptr<NRVDayPartForecast>& part)
{
    if (!part || !part->snowAccumulationPhrase() || part->snowAccumulationPhrase()->empty())
        return std::nullopt;
    return part->snowAccumulationPhrase();
}

bool isLongSnowText(const std::string& head, const std::string& phrase)
{
    // The head counts towards the length. "Night: " has 7 characters, so a night phrase wraps from
    // 44 characters on; "Day: " has 5, so a day phrase wraps from 46.
    return platform::composedCharacterCount(head + phrase) >= TenDayCell::kSnowTwoLineLength;
}

} // namespace

// The code that fills the cell tests the labels and the icon before it uses them, so a layout may
// leave one unconnected.
TenDayCell::TenDayCell()
{
    registerOutlet("dayOfWeekLabel", dayOfWeekLabel);
    registerOutlet("dayOfMonthLabel", dayOfMonthLabel);
    registerOutlet("kzIconView", kzIconView);
    registerOutlet("hiTempLabel", hiTempLabel);
    registerOutlet("slashLabel", slashLabel);
    registerOutlet("loTempLabel", loTempLabel);
    registerOutlet("precipitationLabel", precipitationLabel);
    registerOutlet("expandImageView", expandImageView);
    registerOutlet("arrowImageView", arrowImageView);
}

std::shared_ptr<TenDayCell> TenDayCell::cellFromTableView(platform::TableView* table)
{
    // Without a table there is nothing to reuse and a new cell is loaded, which is how
    // TenDayDataSource gets its cells. The result is null when the loaded view is not a
    // TenDayCell.
    if (table) {
        if (auto reused
            = std::dynamic_pointer_cast<TenDayCell>(table->dequeueReusableCellWithIdentifier(staticClassName())))
            return reused;
    }
    bool fineGrid = NRVSettingsService::sharedInstance()->isFineGridEnabled();
    return std::dynamic_pointer_cast<TenDayCell>(
        NRVView::viewFromNIBNamed(fineGrid ? "TenDayCell-FineGrid" : "TenDayCell"));
}

bool TenDayCell::showsTonight(const NRVDailyForecast& record, const NRVLocation& location)
{
    // The evening decides first, whatever the record's date. Otherwise a record without a date
    // counts as not passed, and a time equal to the date still shows the day, as the comparison is
    // strict.
    if (location.isEvening())
        return true;
    return record.date() && platform::Date::now() > *record.date();
}

std::shared_ptr<NRVDayPartForecast> TenDayCell::shownDayPart(
    const NRVDailyForecast& record, const NRVLocation& location, int dayIndex)
{
    // Later days keep their day half even in the evening. The half returned may be null, so
    // callers test it.
    if (dayIndex == 0 && showsTonight(record, location))
        return record.nightForecast();
    return record.dayForecast();
}

double TenDayCell::heightForDay(const std::shared_ptr<NRVDailyForecast>& record)
{
    constexpr double kPlain = 50;
    // A missing record has no phrases and ends at the plain height.
    auto day = record ? snowPhrase(record->dayForecast()) : std::nullopt;
    auto night = record ? snowPhrase(record->nightForecast()) : std::nullopt;
    // A phrase that wraps takes a second line and the row grows by it, as the row's cell does, so
    // the row's separator never crosses the text.
    double dayExtra = day && isLongSnowText("Day: ", *day) ? kSnowSecondLine : 0;
    double nightExtra = night && isLongSnowText("Night: ", *night) ? kSnowSecondLine : 0;
    // A night line alone gives 60, or 79 when it wraps; a day line alone gives 63 or 82. With
    // both, the day line adds 20 to the night's height, or 60 when it wraps: 80 with two short
    // lines, 120 with a long day, 99 with a long night, 139 with both long.
    double nightHeight = 60 + nightExtra;
    if (day && night)
        return nightHeight + (dayExtra ? 60 : 20);
    if (night)
        return nightHeight;
    if (day)
        return 63 + dayExtra;
    return kPlain;
}

void TenDayCell::setDataForRowForLocation(
    const std::shared_ptr<NRVDailyForecast>& record, int dayIndex, const std::shared_ptr<NRVLocation>& location)
{
    auto theme = NRVWeatherThemeServiceIOS::sharedInstance();
    if (record && location) {
        bool evening = location->isEvening();
        bool tonight = dayIndex == 0 && showsTonight(*record, *location);
        platform::DateFormatter formatter;
        // Weekday and date are read in the place's zone, so the phone's own zone does not shift
        // them.
        formatter.setTimeZone(location->localTimeZone());
        std::string weekday;
        if (dayIndex == 0)
            weekday = NRVMainBundle::localizedStringForKey(tonight ? "common.label.tonight" : "common.label.today");
        else if (record->date()) {
            formatter.setDateFormat("EEEE");
            weekday = formatter.stringFromDate(*record->date());
        }
        if (dayOfWeekLabel)
            dayOfWeekLabel->setText(platform::uppercaseString(weekday));
        if (dayOfMonthLabel && record->date()) {
            formatter.setDateFormat(NRVMainBundle::localizedStringForKey("format.day.short"));
            dayOfMonthLabel->setText(formatter.stringFromDate(*record->date()));
        }
        // The label and the high follow different tests. At 10:00, with a first day dated 07:00,
        // the row says tonight but keeps its high; the evening or a missing day half is what
        // replaces it with dashes.
        bool noHigh = (dayIndex == 0 && evening) || !record->dayForecast();
        std::string high
            = noHigh ? "-- " : NRVFormattingService::formatTemperatureSuppressUOM(record->highTemperature(), true);
        std::string low = NRVFormattingService::formatTemperatureSuppressUOM(record->lowTemperature(), false);
        auto shown = shownDayPart(*record, *location, dayIndex);
        setCellWithTempWithHighTempLowTempAndDayPartForecast(high, low, shown);
        if (kzIconView)
            kzIconView->setImage(theme->iconForKZIndex(shown ? shown->weatherIconIndex() : 0));
        // The first call returns 0, 14 or 33, so the night's line starts at 44, 58 or 77. The day
        // has to be added first for that offset to be known.
        double extra = toggleSnowAccumulatorCellWithLabelHeadAndDayPartForecastWithStartingXPosition(
            "Day: ", record->dayForecast(), kSnowLabelTop);
        toggleSnowAccumulatorCellWithLabelHeadAndDayPartForecastWithStartingXPosition(
            "Night: ", record->nightForecast(), extra + kSnowLabelTop);
    }
    // This stands outside the record check, so a row without a record still gets its colours.
    int scheme = theme->colorSchemeForLocation(location);
    const std::pair<platform::Label*, const char*> colours[] = {
        { dayOfWeekLabel.get(), "weather.10day.day" },
        { dayOfMonthLabel.get(), "weather.10day.date" },
        { hiTempLabel.get(), "weather.10day.temp" },
        { slashLabel.get(), "weather.10day.temp" },
        { loTempLabel.get(), "weather.10day.temp" },
        { precipitationLabel.get(), "weather.10day.precip" },
    };
    for (const auto& [label, name] : colours) {
        if (label)
            theme->applyThemeToLabelWithNameForScheme(label, name, scheme);
    }
}

void TenDayCell::setCellWithTempWithHighTempLowTempAndDayPartForecast(
    const std::string& high, const std::string& low, const std::shared_ptr<NRVDayPartForecast>& part)
{
    if (loTempLabel)
        loTempLabel->setText(low);
    if (hiTempLabel)
        hiTempLabel->setText(high);
    if (precipitationLabel)
        precipitationLabel->setText(NRVFormattingService::formatPercent(part ? part->chanceOfPrecipitation() : 0));
}

// It adds a label and does not remove an earlier one, so filling the same cell twice would stack
// the lines and grow the frame again.
double TenDayCell::toggleSnowAccumulatorCellWithLabelHeadAndDayPartForecastWithStartingXPosition(
    const std::string& head, const std::shared_ptr<NRVDayPartForecast>& part, double y)
{
    auto phrase = snowPhrase(part);
    if (!phrase)
        return 0;
    auto label = std::make_shared<platform::Label>(platform::Rect { 10, y, 300, kSnowLabelHeight });
    label->setBackgroundColor(platform::Color::clearColor());
    label->setFont(platform::Font::boldSystemFontOfSize(11));
    label->setTextColor(platform::Color::whiteColor());
    label->setText(head + *phrase);
    double extra = 0;
    if (isLongSnowText(head, *phrase)) {
        label->setLineBreakMode(platform::LineBreakMode::WordWrap);
        label->setNumberOfLines(2);
        extra = kSnowSecondLine;
        auto frame = label->frame();
        frame.size.height += extra;
        label->setFrame(frame);
    }
    label->setTag(kSnowLabelTag);
    addSubview(label);
    // The frame grows by the second line alone, so a one-line label leaves the cell's height as it
    // was. The 14 in the result is the step to the next label, not growth of the cell.
    auto frame = this->frame();
    frame.size.height += extra;
    setFrame(frame);
    return extra + kSnowLineSpacing;
}

void TenDayCell::setCellExpandedAnimate(bool expanded, bool animate)
{
    // The flag takes its new value before setExpanded is called because the callback reads it; the
    // old value is kept aside to pass along.
    bool wasExpanded = m_cellExpanded;
    m_cellExpanded = expanded;
    std::weak_ptr<TenDayCell> weakSelf = sharedAs<TenDayCell>();
    // The weak pointer keeps the callback from holding the cell alive. If the cell is opened or
    // closed again before the callback runs, it answers the latest state; once the cell is gone,
    // it answers the state asked for here.
    WeatherExpandMark::setExpanded(
        expandImageView, arrowImageView, wasExpanded, expanded, animate, [weakSelf, expanded] {
            auto self = weakSelf.lock();
            return self ? self->m_cellExpanded : expanded;
        });
}
