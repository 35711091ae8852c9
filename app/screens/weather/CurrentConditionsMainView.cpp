/*
 * Fills and animates the current-conditions page from a location's data. A reload blanks the value
 * labels, sets the details panel from the saved setting, updates the precipitation strip and
 * severe badge, then writes the temperature, phrase, feels-like line and details, and ends with
 * the theme. Button and tap actions arrive by name through the registrations made in the
 * constructor. The saved setting decides whether the panel is open; whether the badge or the strip
 * is out is read back from the views' own alpha and frame. Outlets may be null, so code checks
 * them before use. A repeating timer blinks the location marker while the GPS search runs.
 */
#include "app/screens/weather/CurrentConditionsMainView.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVDailyForecast.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationManager.h"
#include "app/data/NRVSevereWeather.h"
#include "app/data/NRVSunriseSunset.h"
#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"
#include "app/screens/weather/CurrentConditionViewDelegate.h"
#include "app/services/NRVFormattingService.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "kzcore/foundation/UIDeviceKZ.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

std::string localized(const char* key) { return NRVMainBundle::localizedStringForKey(key); }

void emitBeacon(const char* name) { NRVBeaconService::sharedInstance()->emitBeacon(name); }

// Where the last character of a UTF-8 text starts, so a multi-byte unit sign stays whole.
size_t lastCharacterStart(const std::string& text)
{
    // Without this the subtraction below would wrap around to the largest size_t.
    if (text.empty())
        return 0;
    // UTF-8 continuation bytes have the top bits 10, so the loop steps back over them to the lead
    // byte. For "72°" the bytes are 37 32 C2 B0: it starts at index 3, skips B0 and stops at C2,
    // returning 2, which splits the text into "72" and "°".
    size_t at = text.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

// Lets callers write to an outlet the layout did not connect: a null label is skipped.
void setText(const std::shared_ptr<platform::Label>& label, std::string text)
{
    if (label)
        label->setText(std::move(text));
}

// Works on a copy, so the view's own frame stays put until the result is set. A negative distance
// moves left.
platform::Rect movedRight(platform::Rect frame, double by)
{
    frame.origin.x += by;
    return frame;
}

} // namespace

CurrentConditionsMainView::CurrentConditionsMainView()
{
    // The outlet members are still null here; loading the layout fills them under these names, so
    // a renamed string must be changed in the layout too.
    registerOutlet("mainWeatherView", mainWeatherView);
    registerOutlet("currentTempLabel", currentTempLabel);
    registerOutlet("currentTempUnitsLabel", currentTempUnitsLabel);
    registerOutlet("weatherPhraseLabel", weatherPhraseLabel);
    registerOutlet("feelsLikeLabel", feelsLikeLabel);
    registerOutlet("pinMark", pinMark);
    registerOutlet("activityIndicator", activityIndicator);
    registerOutlet("severeWeatherBadge", severeWeatherBadge);
    registerOutlet("severeWeatherIndicator", severeWeatherIndicator);
    registerOutlet("severeBadgeButton", severeBadgeButton);
    registerOutlet("detailButton", detailButton);
    registerOutlet("detailsWeatherView", detailsWeatherView);
    registerOutlet("animatingView", animatingView);
    registerOutlet("windLabel", windLabel);
    registerOutlet("humidityLabel", humidityLabel);
    registerOutlet("uvLabel", uvLabel);
    registerOutlet("dewPointLabel", dewPointLabel);
    registerOutlet("visibilityLabel", visibilityLabel);
    registerOutlet("pressureLabel", pressureLabel);
    registerOutlet("sunriseLabel", sunriseLabel);
    registerOutlet("sunsetLabel", sunsetLabel);
    registerOutlet("windTitle", windTitle);
    registerOutlet("humidityTitle", humidityTitle);
    registerOutlet("uvTitle", uvTitle);
    registerOutlet("dewPointTitle", dewPointTitle);
    registerOutlet("visibilityTitle", visibilityTitle);
    registerOutlet("pressureTitle", pressureTitle);
    registerOutlet("sunriseTitle", sunriseTitle);
    registerOutlet("sunsetTitle", sunsetTitle);
    registerOutlet("nextPrecipitationView", nextPrecipitationView);
    registerOutlet("nextPrecipitationIcon", nextPrecipitationIcon);
    registerOutlet("nextPrecipitationDescriptionLabel", nextPrecipitationDescriptionLabel);
    registerOutlet("nextPrecipitationDisclosureContainer", nextPrecipitationDisclosureContainer);
    registerOutlet("nextPrecipitationDisclosureIcon", nextPrecipitationDisclosureIcon);
    registerAction("detailButtonPressed:", [this](const std::shared_ptr<platform::Object>&) { detailButtonPressed(); });
    registerAction("severeBadgePressed:", [this](const std::shared_ptr<platform::Object>&) { severeBadgePressed(); });
    // This name has no trailing colon and must stay equal to the one given to the tap recognizer
    // in awakeFromNib, or taps on the strip would find no action.
    registerAction("toggleNextPrecipitationPosition",
        [this](const std::shared_ptr<platform::Object>&) { toggleNextPrecipitationPosition(); });
}

CurrentConditionsMainView::~CurrentConditionsMainView()
{
    // The timer repeats, so it has to be ended explicitly; dropping our pointer alone would not
    // promise that.
    if (m_pinMarkTimer)
        m_pinMarkTimer->invalidate();
}

// One-time setup once the outlets are connected. The titles are written here and not in a reload,
// and clearData leaves them alone, so they stay put while the values change.
void CurrentConditionsMainView::awakeFromNib()
{
    BaseWeatherView::awakeFromNib();
    if (nextPrecipitationView) {
        auto tap = std::make_shared<platform::TapGestureRecognizer>();
        // The target is passed as a weak reference, so the recognizer, which the view's own strip
        // holds, does not keep the view alive in a cycle.
        tap->addTargetAction(weakAs<platform::Object>(), "toggleNextPrecipitationPosition");
        nextPrecipitationView->addGestureRecognizer(tap);
    }
    // Zero lines means no limit: a long phrase wraps instead of being cut after one line.
    if (nextPrecipitationDescriptionLabel)
        nextPrecipitationDescriptionLabel->setNumberOfLines(0);
    // The table holds the addresses of the outlet members, not copies of the pointers, so adding a
    // title takes one more pair here.
    const std::pair<std::shared_ptr<platform::Label>*, const char*> titles[]
        = { { &windTitle, "weather.now.detail.wind" }, { &humidityTitle, "weather.now.detail.humidity" },
              { &uvTitle, "weather.now.detail.uv" }, { &dewPointTitle, "weather.now.detail.dewpoint" },
              { &visibilityTitle, "weather.now.detail.visibility" }, { &pressureTitle, "weather.now.detail.pressure" },
              { &sunriseTitle, "weather.now.detail.sunrise" }, { &sunsetTitle, "weather.now.detail.sunset" } };
    for (const auto& [title, key] : titles)
        setText(*title, localized(key));
}

// Places the panel and its eight rows anew on each pass, choosing between one column and two by
// the height of the page. Both shapes set every value they differ in, so a page whose height
// changes can go from one to the other and back.
void CurrentConditionsMainView::layoutSubviews()
{
    BaseWeatherView::layoutSubviews();
    if (!detailsWeatherView)
        return;
    // The panel as the nib lays it: one row of 16 points each, from y 178 to 314.
    constexpr double kTop = 178;
    constexpr double kRowHeight = 16;
    constexpr int kRows = 8;
    // 8 rows of 16 points plus 8 of padding, 4 above and 4 below, make 136, and 178 + 136 gives
    // the 314 used as the limit below.
    constexpr double kFullHeight = kRows * kRowHeight + 8;
    // Two columns of four rows, right under the feels-like line.
    constexpr double kCompactTop = 168;
    // 4 rows of 16 plus 8 make 72, so the compact panel ends at y 240.
    constexpr double kCompactHeight = kRows / 2 * kRowHeight + 8;
    // Each title keeps a clear gap before its value ("Dew point" is the widest title at 12 points),
    // and the right column keeps the left one's inset from the panel's edge.
    constexpr double kColumnWidth = (kPanelWidth - 8) / 2;
    // With columns 133.5 wide, a title takes 56 points, the value starts 62 into the column, and
    // 133.5 - 62 - 4 leaves 67.5 points for the value.
    constexpr double kCompactTitleWidth = 56;
    constexpr double kCompactValueOffset = kCompactTitleWidth + 6;
    // A page of exactly 314 points still gets the single column; anything lower gets two.
    bool compact = bounds().height() < kTop + kFullHeight;
    auto panel = detailsWeatherView->frame();
    detailsWeatherView->setFrame(
        { panel.x(), compact ? kCompactTop : kTop, panel.width(), compact ? kCompactHeight : kFullHeight });
    // The order of this table is the order on screen: top to bottom in one column, and the first
    // four left, the last four right in two.
    const std::shared_ptr<platform::Label>* rows[kRows][2] = { { &windTitle, &windLabel },
        { &humidityTitle, &humidityLabel }, { &uvTitle, &uvLabel }, { &dewPointTitle, &dewPointLabel },
        { &visibilityTitle, &visibilityLabel }, { &pressureTitle, &pressureLabel }, { &sunriseTitle, &sunriseLabel },
        { &sunsetTitle, &sunsetLabel } };
    for (int row = 0; row < kRows; ++row) {
        auto& [title, value] = rows[row];
        // A row lacking its title or value is skipped but keeps its slot, because positions come
        // from the row index.
        if (!*title || !*value)
            continue;
        int column = compact ? row / (kRows / 2) : 0;
        double y = 4 + kRowHeight * (compact ? row % (kRows / 2) : row);
        double x = 8 + kColumnWidth * column;
        (*title)->setFrame({ x, y, compact ? kCompactTitleWidth : 100.0, kRowHeight });
        (*value)->setFrame({ compact ? x + kCompactValueOffset : 110.0, y,
            compact ? kColumnWidth - kCompactValueOffset - 4 : 160.0, kRowHeight });
        // Only the narrow columns may shrink text, down to three quarters of its size. The flag is
        // also written in the full layout, to switch shrinking off again after a compact pass.
        for (auto* label : { title, value }) {
            (*label)->setAdjustsFontSizeToFitWidth(compact);
            (*label)->setMinimumScaleFactor(0.75);
        }
    }
}

// The delegate is held as a plain object, so the interface is found by a run-time cast. The result
// is null when no delegate is set, when it has gone, or when it does not implement the interface;
// callers test for that one case.
std::shared_ptr<CurrentConditionViewDelegate> CurrentConditionsMainView::conditionDelegate() const
{
    return std::dynamic_pointer_cast<CurrentConditionViewDelegate>(delegate());
}

// Rebuilds the whole page. The order matters: blanking comes first so that each early return
// leaves empty values and not those of the previous place, and the panel state is set before the
// location check so that it follows the saved setting even without a location.
void CurrentConditionsMainView::reloadForLocationForFavoritateLocation(
    const std::shared_ptr<NRVLocation>& location, bool isFavorite)
{
    clearData();
    m_detailsVisible = NRVSettingsService::sharedInstance()->isWeatherDetailsViewVisible();
    if (m_detailsVisible)
        detailScreenState();
    else
        defaultScreenState();
    if (!location)
        return;

    // Reached only with a location in hand; until then the activity indicator is left as it is.
    if (activityIndicator) {
        activityIndicator->stopAnimating();
        activityIndicator->setHidden(true);
    }
    // The strip and the badge depend on the location alone, so they are brought up to date before
    // the check that may end the reload for lack of conditions.
    reloadNextPrecipitationViewForLocation(location);
    updateSevereBadge(location);

    // An empty daily list counts as none: nothing is read at its first place.
    auto conditions = location->currentConditions();
    if (location->dailyForecasts().empty() || !conditions) {
        // The phrase label carries the notice, while the other values stay blank from clearData.
        setText(weatherPhraseLabel, localized("common.label.unavailable"));
        return;
    }
    // The entry itself may be null, which is why the high and low below test it again.
    auto today = location->dailyForecasts().front();

    auto temperature = NRVFormattingService::formatTemperatureSuppressUOM(conditions->temperature(), false);
    // The number and its closing unit sign go to separate labels, so the sign can be placed and
    // styled on its own. An empty text gives a split of 0 and two empty labels.
    size_t split = lastCharacterStart(temperature);
    setText(currentTempLabel, temperature.substr(0, split));
    setText(currentTempUnitsLabel, temperature.substr(split));
    if (currentTempLabel && currentTempUnitsLabel) {
        // The sign follows the number's measured width: a number 100 points wide puts it at x =
        // 120. The measure assumes the system font at kTemperatureFontSize, so the gap holds only
        // while the label draws in that font.
        double width
            = platform::sizeWithFont(currentTempLabel->text(), platform::Font::systemFontOfSize(kTemperatureFontSize))
                  .width;
        auto frame = currentTempUnitsLabel->frame();
        frame.origin.x = width + 20;
        currentTempUnitsLabel->setFrame(frame);
    }

    setText(weatherPhraseLabel, conditions->text().value_or(""));
    if (pinMark && weatherPhraseLabel) {
        auto frame = pinMark->frame();
        // The marker sits 15 points after the end of the phrase. A label at x 20 with 80 points of
        // text puts it at 20 + 80 + 15 = 115. The label's own font is used here, so the text must
        // be set first.
        frame.origin.x = weatherPhraseLabel->frame().x()
            + platform::sizeWithFont(weatherPhraseLabel->text(), weatherPhraseLabel->font()).width + 15;
        pinMark->setFrame(frame);
    }

    // Stays empty in the evening or when the day half of the forecast is missing; the line then
    // shows only the feels-like value and the low.
    std::string highPart;
    if (!location->isEvening() && today && today->dayForecast())
        highPart = platform::format("%@ %@ /", localized("weather.label.hi"),
            NRVFormattingService::formatTemperatureSuppressUOM(today->highTemperature(), true));
    setText(feelsLikeLabel,
        platform::format("%@ %@ | %@ %@ %@", localized("weather.label.feelslike"),
            NRVFormattingService::formatTemperature(conditions->feelsLike()), highPart, localized("weather.label.lo"),
            today ? NRVFormattingService::formatTemperatureSuppressUOM(today->lowTemperature(), true) : std::string()));

    if (isFavorite) {
        if (pinMark)
            pinMark->setHidden(true);
    } else {
        startBlinking();
    }

    fillDetails(location);
    // Done last, and looked up from the location on each complete reload, because the color scheme
    // depends on the place shown.
    restoreThemeForLocation(location);
}

// Shows or hides the badge and makes room for it by sliding the phrase, the feels-like line and
// the marker. The badge's alpha serves as the record of the current state, so the slide happens
// only on a change and repeated reloads do not add up shifts.
void CurrentConditionsMainView::updateSevereBadge(const std::shared_ptr<NRVLocation>& location)
{
    const auto& alerts = location->severeWeatherAlerts();
    int32_t severity = 0;
    if (!alerts.empty()) {
        // The lowest number wins and 3 is the ceiling: alerts of 3 and 2 give 2, a lone alert of 5
        // gives 3, and a list of nulls also gives 3. The search stops at 1.
        severity = 3;
        for (const auto& alert : alerts) {
            if (!alert)
                continue;
            if (alert->severity() < severity)
                severity = alert->severity();
            if (alert->severity() == 1) {
                severity = 1;
                break;
            }
        }
        if (severeWeatherBadge)
            severeWeatherBadge->setImage(platform::Image::imageNamed(platform::format("badge-severity-%i", severity)));
    }
    if (!severeWeatherBadge)
        return;
    bool shouldShow = severity > 0;
    bool isShown = severeWeatherBadge->alpha() > 0;
    // Even when nothing slides, the image above has already been renewed, so a change from one
    // severity to another still shows.
    if (shouldShow == isShown)
        return;
    // A badge 25 points wide moves the labels 30 to the right when it appears and the same 30 back
    // when it goes. Changing its width while it is shown would make the two moves unequal.
    double shift = (severeWeatherBadge->frame().width() + 5) * (shouldShow ? 1 : -1);
    auto phraseFrame = weatherPhraseLabel ? movedRight(weatherPhraseLabel->frame(), shift) : platform::Rect();
    auto feelsLikeFrame = feelsLikeLabel ? movedRight(feelsLikeLabel->frame(), shift) : platform::Rect();
    auto pinFrame = pinMark ? movedRight(pinMark->frame(), shift) : platform::Rect();
    // The block holds the view weakly and sets target frames worked out beforehand, so running it
    // does not depend on where the labels are by then.
    std::weak_ptr<CurrentConditionsMainView> weakSelf = sharedAs<CurrentConditionsMainView>();
    platform::View::animateWithDurationAnimations(kBadgeAnimationDuration, [=] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        double alpha = shouldShow ? 1 : 0;
        self->severeWeatherBadge->setAlpha(alpha);
        if (self->severeWeatherIndicator)
            self->severeWeatherIndicator->setAlpha(alpha);
        if (self->severeBadgeButton)
            self->severeBadgeButton->setHidden(!shouldShow);
        if (self->weatherPhraseLabel)
            self->weatherPhraseLabel->setFrame(phraseFrame);
        if (self->feelsLikeLabel)
            self->feelsLikeLabel->setFrame(feelsLikeFrame);
        if (self->pinMark)
            self->pinMark->setFrame(pinFrame);
    });
}

// Expects a location with current conditions, which it reads without a check; the reload calls it
// only after testing for them.
void CurrentConditionsMainView::fillDetails(const std::shared_ptr<NRVLocation>& location)
{
    auto conditions = location->currentConditions();
    // A speed of zero has no useful direction, so the word for calm replaces both.
    setText(windLabel,
        conditions->windSpeed() != 0 ? NRVFormattingService::formatWindSpeedDirection(
            conditions->windSpeed(), conditions->windDirectionDescription().value_or(""))
                                     : localized("weather.label.calm"));
    setText(humidityLabel, NRVFormattingService::formatPercent(conditions->humidity()));
    setText(uvLabel, platform::format("%d %@", conditions->uvIndex(), conditions->uvText().value_or("")));
    setText(dewPointLabel, NRVFormattingService::formatTemperature(conditions->dewPoint()));
    setText(visibilityLabel, NRVFormattingService::formatDistance(conditions->visibility()));
    // A missing pressure is passed on as an empty value, leaving its wording to the formatter.
    setText(pressureLabel,
        NRVFormattingService::formatPressure(
            conditions->pressure() ? platform::Value(*conditions->pressure()) : platform::Value()));
    auto sun = location->sunriseSunsetForToday();
    // Both times are needed; with only one of them, both labels stay blank from clearData.
    if (sun && sun->sunrise() && sun->sunset()) {
        // Times are shown in the zone of the place, not of the device.
        auto zone = location->localTimeZone();
        setText(sunriseLabel, NRVFormattingService::formatTimeWithTimeZone(*sun->sunrise(), zone));
        setText(sunsetLabel, NRVFormattingService::formatTimeWithTimeZone(*sun->sunset(), zone));
    }
}

// Restarts the blinking from its first phase. The previous timer is ended first, since two running
// at once would toggle the marker twice per interval.
void CurrentConditionsMainView::startBlinking()
{
    if (!pinMark)
        return;
    pinMark->setHidden(false);
    m_blinkCount = 0;
    if (m_pinMarkTimer)
        m_pinMarkTimer->invalidate();
    // The timer does not keep the view alive; the view ends it when it goes.
    std::weak_ptr<CurrentConditionsMainView> weakSelf = sharedAs<CurrentConditionsMainView>();
    m_pinMarkTimer = platform::Timer::scheduledTimer(kPinMarkInterval, true, [weakSelf](platform::Timer& timer) {
        if (auto self = weakSelf.lock())
            self->blinkPinMark();
        else
            timer.invalidate();
    });
}

// Clearing the pointer as well leaves pinMarkTimer() null while nothing blinks.
void CurrentConditionsMainView::stopBlinking()
{
    if (m_pinMarkTimer) {
        m_pinMarkTimer->invalidate();
        m_pinMarkTimer = nullptr;
    }
}

// One tick, every 0.5 s. Even counts hide the marker and odd ones show it, so the first tick after
// a start hides it and a full cycle takes a second.
void CurrentConditionsMainView::blinkPinMark()
{
    if (pinMark)
        pinMark->setHidden(m_blinkCount % 2 == 0);
    ++m_blinkCount;
    // The search is polled on each tick. Once it is over, the marker is shown again whatever the
    // phase, so the blinking cannot end on a hidden marker.
    if (!NRVLocationManager::sharedInstance()->gpsSearching()) {
        if (pinMark)
            pinMark->setHidden(false);
        stopBlinking();
    }
}

void CurrentConditionsMainView::reloadNextPrecipitationViewForLocation(const std::shared_ptr<NRVLocation>& location)
{
    if (!location || !nextPrecipitationView)
        return;
    setText(nextPrecipitationDescriptionLabel, location->bluntPhrase().value_or(""));
    const char* image = nullptr;
    // Type 0 makes the strip transparent and returns; its text has been replaced by then but is
    // not seen. Types 2 and 3 share the snowflake, and any value not listed falls to the lightning
    // image.
    switch (location->overallType()) {
    case 0:
        nextPrecipitationView->setAlpha(0);
        return;
    case 1:
        image = "rain-start-stop-raindrop";
        break;
    case 2:
    case 3:
        image = "rain-start-stop-snowflake";
        break;
    default:
        image = "rain-start-stop-lightning";
        break;
    }
    if (nextPrecipitationIcon)
        nextPrecipitationIcon->setImage(platform::Image::imageNamed(image));
    nextPrecipitationView->setAlpha(1);
}

// Slides the strip between fully in view and a 34-point edge, and flips its arrow to match. There
// is no stored flag: the strip's frame tells which way to go.
void CurrentConditionsMainView::toggleNextPrecipitationPosition()
{
    if (!nextPrecipitationView)
        return;
    auto frame = nextPrecipitationView->frame();
    double width = bounds().width();
    // With a view 320 wide and a strip of 300, the open strip is at x 20 and ends at 320, so a tap
    // moves it to 286. It then ends at 586, past 320, and the next tap brings it back to 20. This
    // needs a strip wider than kCollapsedStripWidth.
    bool isPushedOut = frame.x() + frame.width() > width;
    frame.origin.x = isPushedOut ? width - frame.width() : width - kCollapsedStripWidth;
    emitBeacon(isPushedOut ? "rain-start-stop:expand" : "rain-start-stop:collapse");
    auto icon = std::make_shared<platform::ImageView>(
        platform::Image::imageNamed(isPushedOut ? "rain-start-stop-arrow-close" : "rain-start-stop-arrow"));
    // The new image view takes over the place of the one it replaces.
    if (nextPrecipitationDisclosureIcon)
        icon->setFrame(nextPrecipitationDisclosureIcon->frame());
    icon->setAccessibilityIdentifier("nextPrecipitationDisclosureIcon");
    auto strip = nextPrecipitationView;
    platform::View::animateWithDurationAnimations(kStripDuration, [strip, frame] { strip->setFrame(frame); });
    if (!nextPrecipitationDisclosureContainer)
        return;
    auto old = nextPrecipitationDisclosureIcon;
    auto container = nextPrecipitationDisclosureContainer;
    // The outlet is switched before the transition starts, so another tap during the flip takes
    // the newest arrow as the one to replace.
    nextPrecipitationDisclosureIcon = icon;
    platform::View::transitionWithViewDurationOptionsAnimationsCompletion(
        container, kStripDuration,
        isPushedOut ? platform::ViewAnimationOptionTransitionFlipFromLeft
                    : platform::ViewAnimationOptionTransitionFlipFromRight,
        [old, icon, container] {
            if (old)
                old->removeFromSuperview();
            container->addSubview(icon);
        },
        nullptr);
}

// The single table that ties labels to theme keys. It hands over null outlets as well, so the
// callback must check. Being a template defined here, it can be used only from this file unless
// its body moves to the header.
template <typename Function> void CurrentConditionsMainView::forEachThemedLabel(Function&& apply)
{
    for (auto* label : { &currentTempLabel, &currentTempUnitsLabel })
        apply(*label, "weather.now.bigtemp");
    apply(weatherPhraseLabel, "weather.now.condition");
    apply(feelsLikeLabel, "weather.now.othertemps");
    for (auto* label : { &windLabel, &humidityLabel, &uvLabel, &dewPointLabel, &visibilityLabel, &pressureLabel,
             &sunriseLabel, &sunsetLabel })
        apply(*label, "weather.now.detail.text");
    for (auto* label : { &windTitle, &humidityTitle, &uvTitle, &dewPointTitle, &visibilityTitle, &pressureTitle,
             &sunriseTitle, &sunsetTitle })
        apply(*label, "weather.now.detail.label");
}

void CurrentConditionsMainView::restoreThemeForLocation(const std::shared_ptr<NRVLocation>& location)
{
    setTheme(NRVWeatherThemeServiceIOS::sharedInstance()->colorSchemeForLocation(location));
}

void CurrentConditionsMainView::setTheme(int scheme)
{
    auto theme = NRVWeatherThemeServiceIOS::sharedInstance();
    forEachThemedLabel([&](const std::shared_ptr<platform::Label>& label, const char* key) {
        if (label)
            theme->applyThemeToLabelWithNameForScheme(label.get(), key, scheme);
    });
}

// Puts the panel in its closed state at once, without animation. The animating view is left
// invisible at full width and 21 points high, which is the shape the first expand step aims for.
void CurrentConditionsMainView::defaultScreenState()
{
    if (detailsWeatherView && animatingView) {
        auto details = detailsWeatherView->frame();
        detailsWeatherView->setAlpha(0);
        animatingView->setAlpha(0);
        animatingView->setFrame({ details.x(), details.y(), kPanelWidth, 21 });
    }
    if (detailButton)
        detailButton->setSelected(false);
    if (UIDeviceKZ::has16x9AspectRatio())
        setiPhone5();
}

// The open counterpart, also without animation: the panel is opaque and the animating view is
// invisible with no width.
void CurrentConditionsMainView::detailScreenState()
{
    if (detailsWeatherView && animatingView) {
        auto details = detailsWeatherView->frame();
        detailsWeatherView->setAlpha(1);
        animatingView->setAlpha(0);
        animatingView->setFrame({ details.x(), details.y(), 0, 21 });
    }
    if (detailButton)
        detailButton->setSelected(true);
    if (UIDeviceKZ::has16x9AspectRatio())
        setiPhone5();
}

// Flips the saved setting and animates to match. The animating view stands in for the panel while
// the size changes, since the panel itself only changes its alpha. Without these two views the
// animation is skipped but the setting, the button and the delegate are still updated.
void CurrentConditionsMainView::detailButtonPressed()
{
    auto settings = NRVSettingsService::sharedInstance();
    bool willShow = !settings->isWeatherDetailsViewVisible();
    if (detailsWeatherView && animatingView) {
        auto details = detailsWeatherView->frame();
        double dx = details.x();
        double dy = details.y();
        // Read from the current layout, so the animation grows to 136 points or, in two columns,
        // to 72.
        double dh = details.height();
        auto panel = detailsWeatherView;
        auto mover = animatingView;
        using platform::View;
        if (!willShow) {
            emitBeacon("weather:now:collapse-detail-pressed");
            // Closing swaps the panel for the animating view at the same size, then folds it to a
            // 21-point bar and finally to no width: two steps of 0.3 s.
            panel->setAlpha(0);
            mover->setFrame({ dx, dy, kPanelWidth, dh });
            mover->setAlpha(1);
            View::animateWithDurationAnimationsCompletion(
                kPanelStepDuration,
                [=] {
                    mover->setAlpha(0.5);
                    mover->setFrame({ dx, dy, kPanelWidth, 21 });
                },
                [=](bool) {
                    View::animateWithDurationAnimations(kPanelStepDuration, [=] {
                        mover->setAlpha(0);
                        mover->setFrame({ dx, dy, 0, 24 });
                    });
                });
        } else {
            emitBeacon("weather:now:expand-detail-pressed");
            // Opening runs three steps, 0.9 s in all: a faint bar, growth to full height, then a
            // cross-fade to the panel. The steps are nested in completions because each starts
            // from the frame the previous one reached. The blocks capture the two views and
            // numbers, not this object.
            View::animateWithDurationAnimationsCompletion(
                kPanelStepDuration,
                [=] {
                    mover->setAlpha(0.1);
                    mover->setFrame({ dx, dy, kPanelWidth, 21 });
                },
                [=](bool) {
                    View::animateWithDurationAnimationsCompletion(
                        kPanelStepDuration,
                        [=] {
                            mover->setAlpha(0.5);
                            mover->setFrame({ dx, dy, kPanelWidth, dh });
                        },
                        [=](bool) {
                            View::animateWithDurationAnimations(kPanelStepDuration, [=] {
                                panel->setAlpha(1);
                                mover->setAlpha(0);
                            });
                        });
                });
        }
    }
    // Saved without waiting for the animation, and before the delegate is told, so that the
    // delegate and the next reload both read the new state.
    settings->setIsWeatherDetailsViewVisible(willShow);
    if (willShow)
        platform::logFormat("details visible: %d:", settings->isWeatherDetailsViewVisible() ? 1 : 0);
    m_detailsVisible = willShow;
    if (detailButton)
        detailButton->setSelected(willShow);
    auto delegate = conditionDelegate();
    // The callback is optional, hence the question first; severeBadgePressed is required of a
    // delegate and is called without one.
    if (delegate && delegate->respondsToDetailButtonPressed())
        delegate->detailButtonPressed();
    if (UIDeviceKZ::has16x9AspectRatio())
        setiPhone5();
}

void CurrentConditionsMainView::severeBadgePressed()
{
    if (auto delegate = conditionDelegate())
        delegate->severeBadgePressed();
    emitBeacon("weather-now:severe-badge-pressed");
}

// Blanks the value labels only. Titles, badge, strip and marker keep their state, and the reload
// sets those separately.
void CurrentConditionsMainView::clearData()
{
    for (auto* label : { &currentTempLabel, &currentTempUnitsLabel, &weatherPhraseLabel, &feelsLikeLabel, &windLabel,
             &humidityLabel, &uvLabel, &dewPointLabel, &visibilityLabel, &pressureLabel, &sunriseLabel, &sunsetLabel })
        setText(*label, "");
}

// Changes only the hidden flag; the texts stay as the last reload or clearData left them.
void CurrentConditionsMainView::showData()
{
    for (auto* label : { &currentTempLabel, &weatherPhraseLabel, &feelsLikeLabel, &windLabel, &humidityLabel, &uvLabel,
             &dewPointLabel, &visibilityLabel, &pressureLabel, &sunriseLabel, &sunsetLabel }) {
        if (*label)
            (*label)->setHidden(false);
    }
}
