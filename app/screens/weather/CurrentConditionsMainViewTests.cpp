/*
 * These tests drive the current conditions section as a live view inside a window and read back
 * its labels, images, frames and timers. A test builds a place from a Sample, puts the view on
 * screen through a Fixture, hands the place over with a reload and then moves the test clock
 * forward to reach the later states. Expected texts mostly come from the same formatting service
 * the view's texts are compared with, so the tests check composition rather than number formats.
 * Delegate calls and beacons are recorded in order, and the last test compares rendered pictures
 * across phone time zones.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVDailyForecast.h"
#include "app/data/NRVDayPartForecast.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationManager.h"
#include "app/data/NRVSevereWeather.h"
#include "app/data/NRVSunriseSunset.h"
#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"
#include "app/screens/weather/CurrentConditionViewDelegate.h"
#include "app/screens/weather/CurrentConditionsMainView.h"
#include "app/services/NRVFormattingService.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "platform/base/Exception.h"
#include "platform/graphics/Image.h"
#include "platform/intl/TimeZone.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/Timer.h"
#include "platform/testing/PhoneZones.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/Window.h"
#include "platform/values/Decimal.h"

#include <functional>
#include <gtest/gtest.h>

// Reference pictures of these screens; remade as the README says.
static const std::filesystem::path kReferences = std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/weather/testdata";

namespace {

using platform::TestEnvironment;

// Seconds in an hour, for offsets added to the test start date.
constexpr double kHour = 3600;

// Stands in for the owner of the view and keeps the calls in arrival order, so one vector
// comparison checks both which operations were called and their sequence.
class RecordingDelegate : public platform::Object, public CurrentConditionViewDelegate {
public:
    // The answer can be switched during a test, which lets the same view meet a delegate that
    // declines the detail operation.
    bool respondsToDetailButtonPressed() const override { return answersDetail; }
    void detailButtonPressed() override { calls.push_back("detail"); }
    void severeBadgePressed() override { calls.push_back("severe"); }
    bool answersDetail { true };
    std::vector<std::string> calls;
};

// The variable parts of a test place. The defaults describe a complete record without alerts, so a
// case states only what differs from it.
struct Sample {
    const char* zone = "America/New_York";
    bool conditions = true;
    bool daily = true;
    bool sun = true;
    int32_t windSpeed = 10;
    std::vector<int32_t> severities;
    int32_t overallType = 1;
};

// Starts from the defaults and applies one change, which keeps a table row down to its single
// difference: setting windSpeed to 0 leaves the zone, the sun times and the forecasts as they
// were.
Sample with(const std::function<void(Sample&)>& change)
{
    Sample sample;
    change(sample);
    return sample;
}

// Turns a Sample into a location record. A part that is switched off is never set on the place, so
// the view meets an absent value and not one filled with zeros.
std::shared_ptr<NRVLocation> samplePlace(const Sample& sample)
{
    auto place = std::make_shared<NRVLocation>();
    place->setTimeZone(platform::TimeZone::named(sample.zone));
    if (sample.conditions) {
        auto now = std::make_shared<NRVCurrentConditions>();
        now->setTemperature(72);
        now->setFeelsLike(70);
        now->setText(std::string("Partly Cloudy"));
        now->setWindSpeed(sample.windSpeed);
        now->setWindDirectionDescription(std::string("NW"));
        now->setHumidity(55);
        now->setUvIndex(3);
        now->setUvText(std::string("Moderate"));
        now->setDewPoint(50);
        now->setVisibility(10);
        // Built from text so that the decimal value is exactly 30.12, without passing through a
        // binary fraction.
        now->setPressure(platform::Decimal::fromString("30.12"));
        place->setCurrentConditions(now);
    }
    if (sample.daily) {
        auto today = std::make_shared<NRVDailyForecast>();
        today->setHighTemperature(80);
        today->setLowTemperature(60);
        today->setDayForecast(std::make_shared<NRVDayPartForecast>());
        place->setDailyForecasts({ today });
    }
    if (sample.sun) {
        auto times = std::make_shared<NRVSunriseSunset>();
        // Both sun times hang on the test start date: sunrise 1.5 hours before it and sunset 12.5
        // hours after, a 14-hour day with the start inside it. They are instants, so changing the
        // sample's zone changes how they read but not when they happen.
        times->setSunrise(platform::Date(TestEnvironment::kStartDate - 1.5 * kHour));
        times->setSunset(platform::Date(TestEnvironment::kStartDate + 12.5 * kHour));
        place->setSunriseSunsets({ times });
    }
    // The alerts keep the order of the severities given, so a case can put the most severe one
    // first, last or in the middle. With no severities an empty list is set.
    std::vector<std::shared_ptr<NRVSevereWeather>> alerts;
    for (int32_t severity : sample.severities) {
        auto alert = std::make_shared<NRVSevereWeather>();
        alert->setSeverity(severity);
        alerts.push_back(alert);
    }
    place->setSevereWeatherAlerts(alerts);
    place->setOverallType(sample.overallType);
    place->setBluntPhrase(std::string("Rain starting in 25 minutes and lasting for an hour."));
    return place;
}

// Puts a fresh view in a window for one test or one table case. Building a new one inside a loop
// keeps the timers, frames and panel state of one case out of the next.
struct Fixture {
    Fixture()
    {
        NRVMainBundle::folder();
        view = NRVView::viewFromNIB<CurrentConditionsMainView>();
        // The delegate and frame are in place before the window is shown, so the first layout
        // already has the 320-point width that the strip positions are measured against.
        view->setDelegate(delegate);
        view->setFrame({ 0, 20, 320, 320 });
        window->setBackgroundColor(platform::Color::fromBytes(40, 90, 160));
        window->addSubview(view);
        window->makeKeyAndVisible();
        NRVBeaconService::sharedInstance();
        // Runs the work queued by loading and showing the view, so that a test starts from a
        // settled screen.
        env.runUntilIdle();
    }
    std::string text(const std::shared_ptr<platform::Label>& label) const { return label->text(); }
    std::string imageName(const std::shared_ptr<platform::ImageView>& imageView) const
    {
        // An image view without an image gives "(none)", so a failed comparison prints a readable
        // name and no null image is dereferenced.
        return imageView->image() ? imageView->image()->name() : "(none)";
    }

    // Members are built in the order declared and destroyed in reverse: the environment exists
    // before the window and view and outlives them, and the window exists before the driver that
    // takes it.
    TestEnvironment env;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    platform::ScreenDriver driver { window };
    std::shared_ptr<CurrentConditionsMainView> view;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST(CurrentConditionsMainView, ShowsTheObservationOfAPlace)
{
    Fixture f;
    auto& v = *f.view;
    // Read before any reload: the titles do not depend on a place.
    EXPECT_EQ(v.windTitle->text(), "Wind");
    v.reloadForLocationForFavoritateLocation(samplePlace({}), true);

    // The view splits one formatted temperature over two labels. Joined again they must give the
    // whole text, with exactly one byte in the units label, and that label must sit to the right
    // of x = 20, clear of the left edge.
    auto temperature = NRVFormattingService::formatTemperatureSuppressUOM(72, false);
    EXPECT_EQ(f.text(v.currentTempLabel) + f.text(v.currentTempUnitsLabel), temperature);
    EXPECT_EQ(f.text(v.currentTempUnitsLabel).size(), 1u);
    EXPECT_GT(v.currentTempUnitsLabel->frame().x(), 20);
    EXPECT_EQ(f.text(v.weatherPhraseLabel), "Partly Cloudy");
    // For this sample the line is built from 70, 80 and 60: feels like, then high, then low. The
    // first is formatted with its unit, the other two through the variant that suppresses it.
    EXPECT_EQ(f.text(v.feelsLikeLabel),
        "Feels like " + NRVFormattingService::formatTemperature(70) + " | High "
            + NRVFormattingService::formatTemperatureSuppressUOM(80, true) + " / Low "
            + NRVFormattingService::formatTemperatureSuppressUOM(60, true));
    EXPECT_EQ(f.text(v.windLabel), NRVFormattingService::formatWindSpeedDirection(10, "NW"));
    EXPECT_EQ(f.text(v.uvLabel), "3 Moderate");
    EXPECT_EQ(f.text(v.humidityLabel), NRVFormattingService::formatPercent(55));
    // The expected text names the place's zone explicitly, so a view that formatted sunrise in the
    // phone's zone would fail wherever the two differ.
    EXPECT_EQ(f.text(v.sunriseLabel),
        NRVFormattingService::formatTimeWithTimeZone(
            platform::Date(TestEnvironment::kStartDate - 1.5 * kHour), *platform::TimeZone::named("America/New_York")));
    // The reload passed true for a favourite, and for such a place neither the pin mark nor the
    // activity indicator shows.
    EXPECT_TRUE(v.pinMark->isHidden());
    EXPECT_TRUE(v.activityIndicator->isHidden());
    // Light scheme: the theme's colours reach the labels.
    auto theme = NRVWeatherThemeServiceIOS::sharedInstance();
    EXPECT_EQ(v.currentTempLabel->textColor(), theme->light().at("weather.now.bigtemp"));
    EXPECT_EQ(v.windTitle->textColor(), theme->light().at("weather.now.detail.label"));
    // Changing the theme recolours the labels already on screen; no reload comes between this call
    // and the check.
    v.setTheme(1);
    EXPECT_EQ(v.feelsLikeLabel->textColor(), theme->dark().at("weather.now.othertemps"));
}

// Takes one part away from a complete place per case and checks what the view falls back to.
// Losing the sun record leaves the rest of the section intact, while losing the current conditions
// or the daily list turns the phrase to "Not available" and blanks the temperature and sunrise.
TEST(CurrentConditionsMainView, MissingPartsOfTheRecord)
{
    struct Case {
        const char* what;
        Sample sample;
        const char* phrase;
        const char* wind;
        bool hasSunrise;
        bool hasHigh;
    };
    const Case cases[] = {
        { "calm wind", with([](Sample& s) { s.windSpeed = 0; }), "Partly Cloudy", "Calm", true, true },
        { "no sun record", with([](Sample& s) { s.sun = false; }), "Partly Cloudy", nullptr, false, true },
        { "evening at the place", with([](Sample& s) { s.zone = "Europe/Berlin"; }), "Partly Cloudy", nullptr, true,
            false },
        { "no current conditions", with([](Sample& s) { s.conditions = false; }), "Not available", "", false, false },
        { "an empty daily list", with([](Sample& s) { s.daily = false; }), "Not available", "", false, false },
    };
    for (const auto& c : cases) {
        Fixture f;
        auto& v = *f.view;
        v.reloadForLocationForFavoritateLocation(samplePlace(c.sample), true);
        EXPECT_EQ(f.text(v.weatherPhraseLabel), c.phrase) << c.what;
        // A null wind means the case makes no claim about it, whereas an empty string demands an
        // empty label.
        if (c.wind) {
            EXPECT_EQ(f.text(v.windLabel), c.wind) << c.what;
        }
        EXPECT_EQ(!f.text(v.sunriseLabel).empty(), c.hasSunrise) << c.what;
        EXPECT_EQ(f.text(v.feelsLikeLabel).find("High") != std::string::npos, c.hasHigh) << c.what;
        // In the evening the high is dropped from the line. The low then follows the bar after two
        // spaces, and the search text has to match that spacing.
        if (std::string(c.what) == "evening at the place") {
            EXPECT_NE(f.text(v.feelsLikeLabel).find("|  Low"), std::string::npos) << f.text(v.feelsLikeLabel);
        }
        if (std::string(c.phrase) == "Not available") {
            EXPECT_EQ(f.text(v.currentTempLabel), "") << c.what;
        }
    }
}

// The lowest number is the most severe, whatever its position: { 2, 1, 3 } picks image 1 and { 3,
// 2 } picks image 2. Level 4 has no picture of its own here and shares image 3.
TEST(CurrentConditionsMainView, TheSevereBadgeTakesTheMostSevereLevelAndMovesTheLines)
{
    struct Case {
        std::vector<int32_t> severities;
        const char* image;
    };
    const Case cases[]
        = { { { 3, 2 }, "badge-severity-2" }, { { 4 }, "badge-severity-3" }, { { 2, 1, 3 }, "badge-severity-1" } };
    for (const auto& c : cases) {
        Fixture f;
        auto& v = *f.view;
        // Taken before the first reload, this is the phrase's resting position, from which the
        // shift and the return are both measured.
        auto phraseX = v.weatherPhraseLabel->frame().x();
        v.reloadForLocationForFavoritateLocation(
            samplePlace(with([&](Sample& s) { s.severities = c.severities; })), true);
        EXPECT_EQ(f.imageName(v.severeWeatherBadge), c.image);
        EXPECT_EQ(v.severeWeatherBadge->alpha(), 1);
        EXPECT_FALSE(v.severeBadgeButton->isHidden());
        // With a badge the phrase sits 33 points further right. The frame holds its final value at
        // once while the layer is still animating towards it, which is why no clock step is needed
        // before these two checks.
        EXPECT_EQ(v.weatherPhraseLabel->frame().x(), phraseX + 28 + 5);
        EXPECT_TRUE(v.weatherPhraseLabel->layer()->hasAnimations());

        // The next place without alerts moves them back.
        v.reloadForLocationForFavoritateLocation(samplePlace({}), true);
        EXPECT_EQ(v.severeWeatherBadge->alpha(), 0);
        EXPECT_TRUE(v.severeBadgeButton->isHidden());
        EXPECT_EQ(v.weatherPhraseLabel->frame().x(), phraseX);
        // Lets the return animation finish before the fixture goes away.
        f.env.fastForwardBy(CurrentConditionsMainView::kBadgeAnimationDuration);
    }
}

TEST(CurrentConditionsMainView, TheNextPrecipitationStripByOverallType)
{
    // A null image marks the type for which the strip stays transparent. Types 2 and 3 share the
    // snowflake, so a picture alone does not identify the type.
    const std::pair<int32_t, const char*> cases[] = { { 0, nullptr }, { 1, "rain-start-stop-raindrop" },
        { 2, "rain-start-stop-snowflake" }, { 3, "rain-start-stop-snowflake" }, { 4, "rain-start-stop-lightning" } };
    for (const auto& [type, image] : cases) {
        Fixture f;
        f.view->reloadForLocationForFavoritateLocation(
            samplePlace(with([&](Sample& s) { s.overallType = type; })), true);
        EXPECT_EQ(f.view->nextPrecipitationView->alpha(), image ? 1 : 0) << type;
        if (image) {
            EXPECT_EQ(f.imageName(f.view->nextPrecipitationIcon), image) << type;
        }
    }
}

// Follows the marker in half-second ticks. It starts visible, hides at 0.5 s and is back at 1.0 s,
// which makes two blinks. The reload passes false for a favourite, because the marker stays hidden
// for favourites.
TEST(CurrentConditionsMainView, ThePinMarkBlinksWhileAFixIsSought)
{
    Fixture f;
    auto& v = *f.view;
    NRVLocationManager::sharedInstance()->setGpsSearching(true);
    v.reloadForLocationForFavoritateLocation(samplePlace({}), false);
    EXPECT_FALSE(v.pinMark->isHidden());
    f.env.fastForwardBy(0.5);
    EXPECT_TRUE(v.pinMark->isHidden());
    f.env.fastForwardBy(0.5);
    EXPECT_FALSE(v.pinMark->isHidden());
    EXPECT_EQ(v.blinkCount(), 2);
    // The end of the search is noticed at the next tick, not at once: that tick leaves the marker
    // visible and drops the timer, so it cannot stop in the hidden phase.
    NRVLocationManager::sharedInstance()->setGpsSearching(false);
    f.env.fastForwardBy(0.5);
    EXPECT_FALSE(v.pinMark->isHidden());
    EXPECT_EQ(v.pinMarkTimer(), nullptr);

    // Not searching: the first tick shows the marker and ends the timer.
    v.reloadForLocationForFavoritateLocation(samplePlace({}), false);
    f.env.fastForwardBy(0.5);
    EXPECT_FALSE(v.pinMark->isHidden());
    // One and not a continued total: a reload starts the count again.
    EXPECT_EQ(v.blinkCount(), 1);
    EXPECT_EQ(v.pinMarkTimer(), nullptr);
}

TEST(CurrentConditionsMainView, ButtonsAndTheStripThroughTheScreenDriver)
{
    Fixture f;
    auto& v = *f.view;
    // Created before the first tap, so that the beacon list compared at the end begins with that
    // tap.
    NRVBeaconRecorder beacons;
    auto settings = NRVSettingsService::sharedInstance();
    // One alert is needed because the badge button is hidden without any, and the driver has to
    // tap it later.
    v.reloadForLocationForFavoritateLocation(samplePlace(with([&](Sample& s) { s.severities = { 2 }; })), true);
    f.env.fastForwardBy(1);
    EXPECT_FALSE(v.detailsVisible());

    // Open: three 0.3 s steps, the panel shown at the end.
    ASSERT_TRUE(f.driver.tapIdentifier("detailButton"));
    EXPECT_TRUE(settings->isWeatherDetailsViewVisible());
    EXPECT_TRUE(v.detailButton->isSelected());
    // The setting and the button's selected state change with the tap, but the panel stays
    // transparent until the opening steps are over. Three steps of 0.3 s take 0.9 s, so the
    // one-second advance passes them all.
    EXPECT_EQ(v.detailsWeatherView->alpha(), 0);
    f.env.fastForwardBy(1);
    EXPECT_EQ(v.detailsWeatherView->alpha(), 1);
    EXPECT_TRUE(f.env.log().contains("details visible: 1:"));
    // Close.
    ASSERT_TRUE(f.driver.tapIdentifier("detailButton"));
    EXPECT_FALSE(settings->isWeatherDetailsViewVisible());
    // Closing runs the other way round: the panel turns transparent at once and the width shrinks
    // to 0 afterwards.
    EXPECT_EQ(v.detailsWeatherView->alpha(), 0);
    f.env.fastForwardBy(1);
    EXPECT_EQ(v.animatingView->frame().width(), 0);
    // A delegate that does not answer the detail operation is not told.
    f.delegate->answersDetail = false;
    // The third tap still opens the panel and emits its beacon; only the delegate call is left
    // out. That is why the calls hold "detail" twice while the beacons hold three detail presses.
    ASSERT_TRUE(f.driver.tapIdentifier("detailButton"));
    f.env.fastForwardBy(1);

    ASSERT_TRUE(f.driver.tapIdentifier("severeBadgeButton"));
    EXPECT_EQ(f.delegate->calls, (std::vector<std::string> { "detail", "detail", "severe" }));

    // The strip starts collapsed at the right edge: a tap brings it in, another pushes it out.
    auto strip = v.nextPrecipitationView;
    ASSERT_TRUE(f.driver.tapView(strip));
    // Fully open, the strip's right edge meets the 320-point width. The frame is already final
    // right after the tap, so it is read before the clock moves.
    EXPECT_EQ(strip->frame().x(), 320 - strip->frame().width());
    EXPECT_EQ(f.imageName(v.nextPrecipitationDisclosureIcon), "rain-start-stop-arrow-close");
    f.env.fastForwardBy(1);
    ASSERT_TRUE(f.driver.tapView(strip));
    // Collapsed, the strip begins at 320 - 34 = 286, which leaves a 34-point tab that can still be
    // tapped.
    EXPECT_EQ(strip->frame().x(), 320 - 34);
    f.env.fastForwardBy(1);
    // After two swaps of the arrow one subview is left in its container, so the outgoing icons do
    // not pile up.
    EXPECT_EQ(v.nextPrecipitationDisclosureContainer->subviews().size(), 1u);
    f.env.runUntilIdle();
    EXPECT_EQ(beacons.names(),
        (std::vector<std::string> { "weather:now:expand-detail-pressed", "weather:now:collapse-detail-pressed",
            "weather:now:expand-detail-pressed", "weather-now:severe-badge-pressed", "rain-start-stop:expand",
            "rain-start-stop:collapse" }));
}

// Brackets the five-second limit: still refreshing at 4.9 s, ended at 5.1 s with its timer gone.
// No reload arrives in between, so it is the timer that ends the refresh.
TEST(CurrentConditionsMainView, PullToRefreshAsksForTheRecordAndEndsWithinFiveSeconds)
{
    Fixture f;
    int posts = 0;
    auto token = platform::NotificationCenter::defaultCenter()->addObserverForName(
        BaseWeatherView::kForceUpdateNotification, nullptr, [&](const platform::Notification&) { ++posts; });
    auto control = std::make_shared<platform::RefreshControl>();
    control->beginRefreshing();
    f.view->dropViewDidBeginRefreshing(control);
    EXPECT_EQ(posts, 1);
    f.env.fastForwardBy(4.9);
    EXPECT_TRUE(control->isRefreshing());
    f.env.fastForwardBy(0.2);
    EXPECT_FALSE(control->isRefreshing());
    EXPECT_EQ(f.view->refreshTimer(), nullptr);
    // This view does not accept a timestamp; the call throws instead of being ignored.
    EXPECT_THROW(f.view->updateTimestamp(platform::Date::now()), platform::Exception);
}

// The section as it looks, against its references.
// The place's sun times and its day or evening wherever the phone is.
TEST(CurrentConditionsMainView, Screenshots)
{
    // Draws the opened section under one phone zone and returns the picture for comparison between
    // zones. The stored references are checked just for the zone they belong to.
    auto draw = [](const platform::TimeZone& phone) {
        SCOPED_TRACE(phone.name());
        bool isReferenceZone = phone.name() == platform::TimeZone::kTestName;
        Fixture f;
        // Set before the reload, so that the texts are formatted and day or evening is chosen
        // while this zone is the phone's.
        platform::TimeZone::setDeviceForTesting(phone);
        f.view->reloadForLocationForFavoritateLocation(
            samplePlace(with([&](Sample& s) { s.severities = { 3 }; })), false);
        f.env.fastForwardBy(1);
        if (isReferenceZone) {
            EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "NowClosedWithBadge.png"));
        }
        f.driver.tapIdentifier("detailButton");
        f.driver.tapView(f.view->nextPrecipitationView);
        f.env.fastForwardBy(1.5);
        // Opened, the strip lies between the temperature's digits and the phrase's letters, over neither.
        auto strip = f.view->nextPrecipitationView->frame();
        EXPECT_DOUBLE_EQ(strip.maxX(), f.view->bounds().width());
        // A label centres its line vertically, so the line's top is the frame's top plus half the
        // spare height: y 10, height 40 and line height 30 give 15. Adding the ascender to that
        // gives the baseline.
        auto lineTop = [](const platform::Label& label) {
            return label.frame().y() + (label.frame().height() - label.font().lineHeight()) / 2;
        };
        auto& temperature = *f.view->currentTempLabel;
        // The strip may start at the baseline of the digits but not above it, as digits do not
        // reach below their baseline.
        EXPECT_GE(strip.y(), lineTop(temperature) + temperature.font().ascender());
        auto& phrase = *f.view->weatherPhraseLabel;
        // Takes capitals to be about 0.7 of the point size tall: in a 20-point font their tops lie
        // 14 points above the baseline, and the strip must end no lower than that.
        EXPECT_LE(strip.maxY(), lineTop(phrase) + phrase.font().ascender() - phrase.font().pointSize() * 0.7);
        if (isReferenceZone) {
            EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "NowOpenStripOpen.png"));
        }
        return platform::ScreenRenderer::renderWindowImage(*f.window, 2);
    };
    EXPECT_TRUE(platform::drawsTheSameInEveryPhoneZone("NowOpenStripOpen", draw));
}

} // namespace
