/*
 * Runs the maps tab in a test window and checks what each action leaves behind in the views, the
 * settings file, the ad code, the beacons and the calls recorded by a fake root screen. Tests
 * build a fixture, change settings while the tab is not yet on screen, call show(), and then tap
 * controls or call the tab's delegate methods directly. The order matters because the tab restores
 * its choices from the settings when it loads. The fixture hands the same map configuration to the
 * map controller and to the options popup. Time moves only as a test advances it, so animations
 * and rate limits are checked at chosen moments.
 */
#include "app/maps/MapSectionViewController.h"

#include "app/ads/AdParametersService.h"
#include "app/ads/NRVAdManager.h"
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocation.h"
#include "app/maps/MapOptionsViewController.h"
#include "app/maps/NRVAnimationManager.h"
#include "app/maps/NRVMapCache.h"
#include "app/maps/NRVMapLayer.h"
#include "app/maps/NRVMapTestSupport.h"
#include "app/maps/NRVMapViewController.h"
#include "app/maps/WhiteBorderedView.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/BackgroundView.h"
#include "app/shell/NRVShellTestSupport.h"
#include "platform/base/Sandbox.h"
#include "platform/intl/TimeZone.h"
#include "platform/map/MapView.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/PhoneZones.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/values/PropertyList.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace NRVMapTestSupport;

namespace {

using Strings = std::vector<std::string>;

// Goes to the file on disk instead of asking the settings service, so a test sees what was really
// stored and not a value held in memory. If the bytes do not parse, the result is a default Value.
platform::Value readSettingsFile()
{
    std::ifstream file(platform::Sandbox::caches() / NRVSettingsService::kSettingsFileName, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them C++ reads this line
    // as the declaration of a function named bytes.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return platform::PropertyList::parse(std::string_view(bytes)).value_or(platform::Value());
}

// Builds a location whose key doubles as its nickname. The country is the part that steers the
// tab: with "US" the play button asks which loop to show, with "CA" or "FR" it starts at once.
std::shared_ptr<NRVLocation> place(const std::string& key, std::optional<std::string> country)
{
    auto record = std::make_shared<NRVLocation>();
    record->setKey(key);
    record->setType(NRVLocationIdentity::kTypeLocationId);
    record->setCountryCode(std::move(country));
    record->setNickname(key);
    // Every place gets this one coordinate, so tests can tell places apart by key and country but
    // not by position.
    record->setCoordinate({ 45.4, -75.7 });
    return record;
}

// Member order is part of the setup. The environment comes first, so it exists before the tab,
// window and driver and is destroyed after them, and the driver needs the window declared above
// it. All members are built before the constructor body runs, so the tab object already exists
// when the fake root is installed.
struct TabFixture {
    TabFixture()
    {
        NRVBeaconService::sharedInstance();
        env.runUntilIdle();
        root = NRVFakeAppDelegate::install();
        root->background = BackgroundView::createWithFrame({ 0, 0, 320, 480 });
    }

    // Puts the tab on screen and leaves it ready for a test's own actions. Settings that the tab
    // should restore must be set before this call. The beacons are cleared last, so a later check
    // of their names sees only what the test itself caused.
    void show()
    {
        window->setRootViewController(tab);
        window->makeKeyAndVisible();
        env.runUntilIdle();
        // Handed over once the queued work has run, so the map ends up on this configuration; the
        // first test compares the map's layer with the radar series of this very object.
        tab->mapViewController()->mapConfigurationChanged(config);
        beacons.clear();
    }

    std::string adCode() const
    {
        return NRVAdManager::sharedNRVAdManager()->adParameterService()->mapLayer().value_or("(none)");
    }
    // Opens the popup through the real button and picks it up from the fake root's list. The
    // result is null when the root got no popup or the last one is of another type, so callers
    // assert it before use.
    std::shared_ptr<MapOptionsViewController> openOptions()
    {
        driver.tapIdentifier("showOptionsButton");
        auto popup
            = root->popups.empty() ? nullptr : std::dynamic_pointer_cast<MapOptionsViewController>(root->popups.back());
        if (popup) {
            // The fake root only records the popup and puts it in no window, so the fixture sizes
            // it and gives it the configuration by hand.
            popup->view()->setFrame({ 0, 0, 320, 480 });
            popup->mapConfigurationChanged(config);
        }
        return popup;
    }

    platform::TestEnvironment env;
    NRVBeaconRecorder beacons;
    std::shared_ptr<NRVFakeRootScreen> root;
    std::shared_ptr<MapSectionViewController> tab
        = NRVBaseViewController::viewControllerFromNib<MapSectionViewController>();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 504 });
    platform::ScreenDriver driver { window };
    // The last argument of frames() is a prefix that marks a series: three frames with "z" begin
    // at "z0", as the closed popup test shows. No "sat" layer is listed, though a later test
    // selects it and still expects its legend and ad code.
    std::shared_ptr<NRVMapTileConfig> config = configuration({ layer("radar", frames("radar", 6, "r")),
        layer("eurorad", frames("eurorad", 6, "e")), layer("rain", frames("rain", 4, "n")),
        layer("temp", frames("temp", 4, "t")), layer("satrad", frames("satrad", 4, "c")) });
};

// Nothing is chosen here before the tab shows, so the values in the file are defaults that the tab
// wrote back while loading. The second half checks that the same defaults reached the map, the
// legend and the ad code.
TEST(MapSectionViewController, FirstStartRestoresTheDefaultsAndWritesThemBack)
{
    TabFixture f;
    ASSERT_TRUE(f.tab);
    f.show();
    auto stored = readSettingsFile();
    EXPECT_EQ(stored.optionalString(NRVSettingsService::kSettingsMapLayerKey), "radar");
    EXPECT_EQ(stored.optionalInt64(NRVSettingsService::kSettingsMapPOITypeKey), 0);
    EXPECT_EQ(stored["kSettingsMapAnimationKey"].doubleValue(), 0.5);
    EXPECT_EQ(stored["kSettingsMapOverlayTransparencyKey"].doubleValue(), 0.75);
    EXPECT_EQ(stored.optionalBool("kSettingsMapGPSDotEnabledKey"), false);
    EXPECT_EQ(stored.optionalInt64("kSettingsMapUserMapViewTypeKey"), 0);

    EXPECT_EQ(f.tab->tabName(), "maps");
    EXPECT_EQ(f.tab->mapView->mapType(), platform::MapType::Standard);
    EXPECT_FALSE(f.tab->mapView->showsUserLocation());
    EXPECT_FLOAT_EQ(f.tab->mapViewController()->animationSpeed(), 0.5f);
    EXPECT_EQ(f.tab->replacementHeaderView(), f.tab->legendContainer);
    ASSERT_EQ(f.tab->currentLegendView(), f.tab->legendRadarUS);
    EXPECT_EQ(f.tab->legendRadarUS->superview(), f.tab->legendContainer);
    // With a legend 140 wide, x 90 puts its right edge at 230, two points short of the refresh
    // button at 232 and two points clear of the back button ending at 88.
    EXPECT_EQ(f.tab->legendRadarUS->frame().x(), 90) << "between the back button and the refresh button";
    // This is the width before any loop has run; starting one widens the bar to 155, as the
    // progress test checks.
    EXPECT_EQ(f.tab->animationProgressView->frame().width(), 68);
    EXPECT_EQ(f.adCode(), "radr");
    EXPECT_TRUE(f.root->background->darkGlass());
    EXPECT_NE(std::find(f.root->calls.begin(), f.root->calls.end(), "slot weather.map"), f.root->calls.end());
    EXPECT_EQ(f.tab->mapViewController()->mapLayer(), f.config->tileSeriesForLayer("radar"));

    // Leaving the tab stops everything and clears the ad code.
    f.tab->startAnimations();
    // The call is made directly while the tab stays in its window, so the stop must come from this
    // method and not from the view being removed.
    f.tab->viewWillDisappear(false);
    EXPECT_FALSE(f.tab->animationsOn());
    EXPECT_EQ(f.adCode(), "nl");

    auto bordered = std::make_shared<WhiteBorderedView>(platform::Rect { 0, 0, 10, 10 });
    EXPECT_EQ(bordered->layer()->borderWidth(), 1.0);
}

// The rain layer is the one on show, yet the temperature and feels-like labels are checked too:
// the tab fills the labels of legends that are not visible, so switching layers later finds them
// in the right units.
TEST(MapSectionViewController, LegendTextsFollowTheUnitSystem)
{
    struct Case {
        uint32_t units;
        std::string temperatureUnit;
        std::string firstTemperature;
        std::string rainUnit;
        std::string sixthRain;
    };
    // The figures are rounded for the legend: 0 °F is -17.8 °C and reads "-18", while 4 inches are
    // 101.6 mm and read "100+". Systems 1 and 2 agree here because hybrid uses metric words for
    // temperatures and precipitation; they part only for quantity class 2 and up.
    const Case cases[] = {
        { 0, "Degrees Fahrenheit", "0", "Inches in 24 hours", "4+" },
        { 1, "Degrees Celsius", "-18", "Millimetres in 24 hours", "100+" },
        { 2, "Degrees Celsius", "-18", "Millimetres in 24 hours", "100+" },
    };
    for (auto& c : cases) {
        TabFixture f;
        NRVSettingsService::sharedInstance()->setUnitOfMeasureSelection(c.units);
        NRVSettingsService::sharedInstance()->setMapLayer("rain");
        f.show();
        std::string units = std::to_string(c.units);
        EXPECT_EQ(f.tab->legendTemperatureUnitLabel->text(), c.temperatureUnit) << units;
        EXPECT_EQ(f.tab->legendFeelsLikeUnitLabel->text(), c.temperatureUnit) << units;
        EXPECT_EQ(f.tab->legendTemperatureValueLabels[0]->text(), c.firstTemperature) << units;
        EXPECT_EQ(f.tab->legend24HourRainUnitLabel->text(), c.rainUnit) << units;
        EXPECT_EQ(f.tab->legend24HourRainValueLabels[5]->text(), c.sixthRain) << units;
        EXPECT_EQ(f.tab->currentLegendView(), f.tab->legend24HourRain) << units;
        EXPECT_EQ(f.adCode(), "24hr") << units;
    }
    // The hybrid system reads the other quantities in imperial words.
    platform::TestEnvironment env;
    // The fixtures of the loop have ended together with their environments, so this check needs a
    // new environment and must choose the unit system again.
    NRVSettingsService::sharedInstance()->setUnitOfMeasureSelection(2);
    EXPECT_EQ(MapSectionViewController::unitLocalizationStringForQuantity(2), "imperial");
    EXPECT_EQ(MapSectionViewController::adCodeForLayer("future_radar_ff"), "");
}

// The first block covers a place outside the US, where one tap starts the loop and the next stops
// it without a sheet. The table then covers each answer to the sheet shown for a US place.
TEST(MapSectionViewController, PlayStartsAtOnceOutsideTheUSAndAsksInIt)
{
    {
        TabFixture f;
        f.show();
        f.tab->locationDataChanged(place("ottawa", "CA"));
        f.driver.tapIdentifier("playButton");
        EXPECT_TRUE(f.tab->animationsOn());
        EXPECT_TRUE(f.tab->playButton->isSelected());
        EXPECT_EQ(f.beacons.names(), (Strings { "map:start-animating" }));
        EXPECT_TRUE(platform::ActionSheet::visibleActionSheets().empty());
        f.driver.tapIdentifier("playButton");
        EXPECT_FALSE(f.tab->animationsOn());
        EXPECT_FALSE(f.tab->playButton->isSelected());
    }

    struct Case {
        std::string settingsLayer;
        // The index of the button pressed on the sheet: 0 is the past loop, 1 the future loop and
        // 2 cancel.
        int answer;
        bool plays;
        bool future;
        std::string slot;
        std::string adCode;
        // The cancelled row expects one beacon as well, although nothing plays, so a start beacon
        // does not prove that a loop ran.
        size_t startBeacons;
    };
    // The future loop changes the ad slot for both layers but the ad code only for radar, which
    // goes from "radr" to "fura"; temperature keeps "temp".
    const Case cases[] = {
        // The past option emits its beacon twice in one moment; the beacon's rate limit sends one.
        { "radar", 0, true, false, "slot weather.map", "radr", 1 },
        { "radar", 1, true, true, "slot weather.map.future", "fura", 1 },
        { "temp", 1, true, true, "slot weather.map.future", "temp", 1 },
        { "radar", 2, false, false, "", "radr", 1 },
    };
    for (auto& c : cases) {
        TabFixture f;
        NRVSettingsService::sharedInstance()->setMapLayer(c.settingsLayer);
        f.show();
        f.tab->locationDataChanged(place("atlanta", "US"));
        // Showing the tab has already set the dark glass and recorded calls on the root. Both are
        // reset here so that the checks below can only pass through what the tap and the answer
        // do, and the glass must be dark again even after a cancel.
        f.root->background->setDarkGlass(false);
        f.root->calls.clear();
        f.driver.tapIdentifier("playButton");
        auto where = c.settingsLayer + " " + std::to_string(c.answer);
        // The tap alone must not start the loop; playing waits for the answer.
        EXPECT_FALSE(f.tab->animationsOn()) << where;
        auto sheets = platform::ActionSheet::visibleActionSheets();
        ASSERT_EQ(sheets.size(), 1u) << where;
        EXPECT_EQ(sheets[0]->title(), "Which loop would you like to see?");
        EXPECT_EQ(sheets[0]->cancelButtonIndex(), 2);
        sheets[0]->answerWithButtonIndex(c.answer);
        EXPECT_EQ(f.tab->animationsOn(), c.plays) << where;
        EXPECT_EQ(f.tab->playButton->isSelected(), c.plays) << where;
        EXPECT_EQ(f.beacons.countOf("map:start-animating"), c.startBeacons) << where;
        EXPECT_TRUE(f.root->background->darkGlass()) << where;
        EXPECT_EQ(f.adCode(), c.adCode) << where;
        EXPECT_EQ(f.root->calls.empty() ? "" : f.root->calls.back(), c.slot) << where;
        // A cancel must leave the map on its past series, so the layer is checked in the rows that
        // do not play too.
        auto shown = f.tab->mapViewController()->mapLayer();
        ASSERT_TRUE(shown) << where;
        EXPECT_EQ(shown->futureSeriesAnimation(), c.future) << where;
    }
}

// Both places lie outside the US, so each tap on play starts the loop without a sheet in between.
// The stop must also reset the button, or the next tap would be taken as a stop.
TEST(MapSectionViewController, APlaceChangeOrLeavingTheForegroundStopsTheLoop)
{
    TabFixture f;
    f.show();
    f.tab->locationDataChanged(place("ottawa", "CA"));
    f.driver.tapIdentifier("playButton");
    ASSERT_TRUE(f.tab->animationsOn());
    f.tab->locationDataChanged(place("paris", "FR"));
    EXPECT_FALSE(f.tab->animationsOn());
    EXPECT_FALSE(f.tab->playButton->isSelected());
    EXPECT_EQ(f.tab->currentLocation()->key(), "paris");

    f.driver.tapIdentifier("playButton");
    ASSERT_TRUE(f.tab->animationsOn());
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationWillResignActiveNotification);
    EXPECT_FALSE(f.tab->animationsOn());
    EXPECT_FALSE(f.tab->mapViewController()->isAnimating());
    EXPECT_FALSE(f.tab->playButton->isSelected());
    // The label and the bar move over a quarter of a second, so their resting state can be checked
    // only after the clock has passed that.
    f.env.fastForwardBy(1);
    EXPECT_EQ(f.tab->animationLabel->frame(), platform::Rect(50, 15, 155, 12));
    EXPECT_EQ(f.tab->animationProgressView->alpha(), 0);
}

TEST(MapSectionViewController, ProgressAndFrameTime)
{
    TabFixture f;
    f.show();
    struct Case {
        unsigned total;
        unsigned position;
        float progress;
    };
    // Progress is the position divided by the number of steps between frames, which is one less
    // than the total: position 6 of 12 gives 6/11, and the last position, 11, gives a full bar.
    // Totals of 1 and 0 have no steps to divide by and show a full bar.
    for (Case c : { Case { 1, 0, 1 }, Case { 2, 0, 0 }, Case { 2, 1, 1 }, Case { 12, 6, 6.0f / 11 }, Case { 12, 11, 1 },
             Case { 0, 0, 1 } }) {
        f.tab->updateTotalFrames(c.total);
        // A new total empties the bar, so the progress of the previous row cannot make the next
        // check pass.
        EXPECT_EQ(f.tab->animationProgressView->progress(), 0);
        f.tab->updateFrameNumber(c.position);
        EXPECT_FLOAT_EQ(f.tab->animationProgressView->progress(), c.progress) << c.total << " " << c.position;
    }
    f.tab->updateTimeStamp("10:05 AM");
    EXPECT_EQ(f.tab->animationLabel->text(), "Map time: 10:05 AM");
    f.tab->updateTimeStamp(std::nullopt);
    EXPECT_EQ(f.tab->animationLabel->text(), "Map time: --");

    f.tab->startAnimations();
    // The bar takes its wide frame at once, before the clock moves, while the label's row and the
    // bar's opacity are checked when the animation ends. The label rises from y 15 to 6, so it
    // ends at 18 and clears the bar that starts at 20.
    EXPECT_EQ(f.tab->animationProgressView->frame(), platform::Rect(48, 20, 155, 9));
    f.env.fastForwardBy(MapSectionViewController::kLabelAnimationDuration);
    EXPECT_EQ(f.tab->animationLabel->frame(), platform::Rect(50, 6, 155, 12));
    EXPECT_EQ(f.tab->animationProgressView->alpha(), 1);
}

// The loop's map time is the place's clock wherever the phone is: radar frames five minutes apart up
// to 03:00 in Ottawa, which is the evening before at UTC-11 and the same evening at UTC+14.
TEST(MapSectionViewController, TheMapTimeIsThePlacesClockWhereverThePhoneIs)
{
    // Draws the playing tab once for a given phone zone. The caller compares the images from all
    // zones, so everything in here except the zone has to be the same from run to run.
    auto draw = [](const platform::TimeZone& phone) {
        SCOPED_TRACE(phone.name());
        TabFixture f;
        platform::TimeZone::setDeviceForTesting(phone);
        NRVMapSeries::List radar;
        for (int index = 0; index < 6; ++index) {
            // Index 0 is the newest frame and each further one is 300 seconds older, so index 5
            // lies 25 minutes back, at 2:35 when the newest is 3:00. The cast to 64 bits comes
            // before the multiplication, so the milliseconds cannot overflow a narrower integer.
            auto milliseconds = int64_t(platform::TestEnvironment::kStartDate - 5 * 3600 - 300 * index) * 1000;
            radar.push_back(frame("radar", "r" + std::to_string(index), std::to_string(milliseconds)));
        }
        f.config = configuration({ layer("radar", radar), layer("eurorad", frames("eurorad", 6, "e")) });
        f.show();
        auto ottawa = place("ottawa", "CA");
        ottawa->setTimeZone(platform::TimeZone::named("America/Toronto"));
        f.tab->locationDataChanged(ottawa);
        f.driver.tapIdentifier("playButton");
        // A fixed two seconds stops the loop at the same frame in every zone, which the image
        // comparison depends on.
        f.env.fastForwardBy(2);
        // Only EXPECT checks can be used here: a failing ASSERT returns without a value, which
        // does not compile in a lambda that returns an image.
        EXPECT_TRUE(f.tab->animationsOn());
        auto text = f.tab->animationLabel->text();
        EXPECT_TRUE(text.starts_with("Map time: 2:") || text.starts_with("Map time: 3:00 AM")) << text;
        return platform::ScreenRenderer::renderWindowImage(*f.window, 2);
    };
    EXPECT_TRUE(platform::drawsTheSameInEveryPhoneZone("MapTime", draw));
}

TEST(MapSectionViewController, ExpandTwiceReturnsTheRootAndTheMap)
{
    TabFixture f;
    f.show();
    auto height = f.tab->mapView->frame().height();
    f.driver.tapIdentifier("expandButton");
    EXPECT_TRUE(f.root->isFullScreen);
    // The expanded height differs by only half a point, so the check after the second tap compares
    // with the height saved at the start to catch any drift.
    EXPECT_EQ(f.tab->mapView->frame().height(), height - 0.5);
    f.driver.tapIdentifier("expandButton");
    EXPECT_FALSE(f.root->isFullScreen);
    EXPECT_EQ(f.tab->mapView->frame().height(), height);
    EXPECT_EQ(f.beacons.names(), (Strings { "map:shrink-button-pressed", "map:expand-button-pressed" }));
}

TEST(MapSectionViewController, TheOptionsPopupShowsTheSettingsAndReportsEachChoice)
{
    TabFixture f;
    NRVSettingsService::sharedInstance()->setMapLayer("eurorad");
    f.show();
    auto popup = f.openOptions();
    ASSERT_TRUE(popup);
    EXPECT_EQ(f.root->calls.back(), "display MapOptionsViewController");
    EXPECT_FALSE(f.tab->showOptionsButton->isEnabled());
    EXPECT_EQ(f.beacons.names(), (Strings { "map:layers-button-pressed" }));
    auto& table = *popup->optionsTable;
    // The sections are, in order, the layers, the points of interest, the map types, the
    // transparency slider, the speed slider and the GPS dot; the index paths below rely on this
    // order.
    EXPECT_EQ(table.numberOfSections(), 6);
    EXPECT_EQ(table.numberOfRowsInSection(0), 8);
    EXPECT_EQ(table.numberOfRowsInSection(1), 7);
    auto accessory = [&](int section, int row) {
        return popup->tableViewCellForRowAtIndexPath(table, { section, row })->accessoryType();
    };
    using Accessory = platform::TableViewCellAccessoryType;
    EXPECT_EQ(accessory(0, 0), Accessory::Checkmark) << "the stored European radar marks the radar row";
    EXPECT_EQ(accessory(0, 1), Accessory::None);
    EXPECT_EQ(accessory(1, 0), Accessory::Checkmark);
    EXPECT_EQ(accessory(2, 0), Accessory::Checkmark);
    EXPECT_EQ(NRVSettingsService::sharedInstance()->mapLayer(), "eurorad") << "nothing chosen before a tap";

    struct Choice {
        platform::IndexPath row;
        Strings beacons;
    };
    // The rows run in sequence on one popup. Row 1 of the layers follows the clouds row on
    // purpose: it sends no beacon, and the layer is still "sat" afterwards. Tapping the row of the
    // transparency slider or the GPS dot does nothing either, since those report through their own
    // controls.
    const Choice choices[] = {
        { { 0, 2 }, { "map:layers:clouds-overlay-selected" } },
        { { 0, 1 }, {} },
        { { 1, 5 }, { "map:layers:golf-poi-selected" } },
        { { 2, 2 }, { "map:layers:hybrid-view-selected" } },
        { { 3, 0 }, {} },
        { { 5, 0 }, {} },
    };
    for (auto& choice : choices) {
        f.beacons.clear();
        table.tapRowAtIndexPath(choice.row);
        EXPECT_EQ(f.beacons.names(), choice.beacons) << choice.row.section << "," << choice.row.row;
    }
    EXPECT_EQ(f.tab->currentMapLayerName(), "sat");
    EXPECT_EQ(f.tab->currentLegendView(), f.tab->legendClouds);
    EXPECT_EQ(f.adCode(), "sat");
    EXPECT_EQ(f.tab->poiType(), 5);
    EXPECT_EQ(f.tab->mapView->mapType(), platform::MapType::Hybrid);
    EXPECT_EQ(accessory(2, 2), Accessory::Checkmark);
    // Read straight after the taps, without running the queue, so each choice has to be on disk by
    // the time its tap returns.
    auto stored = readSettingsFile();
    EXPECT_EQ(stored.optionalString(NRVSettingsService::kSettingsMapLayerKey), "sat");
    EXPECT_EQ(stored.optionalInt64(NRVSettingsService::kSettingsMapPOITypeKey), 5);

    // The sliders report when the finger lifts; the speed beacon only for a new value.
    auto slider = [&](int section) {
        auto found = popup->tableViewCellForRowAtIndexPath(table, { section, 0 })
                         ->contentView()
                         ->viewWithTag(MapOptionsViewController::kSliderTag);
        return std::dynamic_pointer_cast<platform::Slider>(found);
    };
    auto speed = slider(4);
    ASSERT_TRUE(speed);
    EXPECT_FALSE(speed->isContinuous());
    f.beacons.clear();
    // The slider reports here with its value untouched, which must send nothing; the same event
    // after the move to 0.9 sends one beacon.
    speed->sendActionsForControlEvents(platform::ControlEventValueChanged);
    EXPECT_TRUE(f.beacons.names().empty());
    speed->setValue(0.9f);
    speed->sendActionsForControlEvents(platform::ControlEventValueChanged);
    EXPECT_EQ(f.beacons.names(), (Strings { "map:layers:playback-speed-changed" }));
    EXPECT_FLOAT_EQ(f.tab->mapViewController()->animationSpeed(), 0.9f);
    auto transparency = slider(3);
    f.beacons.clear();
    transparency->setValue(0.3f);
    transparency->sendActionsForControlEvents(platform::ControlEventValueChanged);
    // Beacons of one name are rate limited, so the second report needs a later time to be counted.
    // Unlike the speed, the transparency sends its beacon again although the value is still 0.3.
    f.env.advanceClock(1);
    transparency->sendActionsForControlEvents(platform::ControlEventValueChanged);
    EXPECT_EQ(f.beacons.countOf("map:layers:transparency-changed"), 2u);
    EXPECT_FLOAT_EQ(f.tab->mapViewController()->overlayAlpha(), 0.3f);
}

TEST(MapSectionViewController, TheGPSSwitchAsksWhileTheApplicationsLocationIsOff)
{
    TabFixture f;
    f.show();
    auto popup = f.openOptions();
    ASSERT_TRUE(popup);
    // Fetches the cell anew on each call, so the checks see the switch as the popup would show it
    // now and not a control kept from before an answer. Segment 0 is on and segment 1 is off.
    auto gpsSwitch = [&] {
        auto cell = popup->tableViewCellForRowAtIndexPath(*popup->optionsTable, { 5, 0 });
        return std::dynamic_pointer_cast<platform::SegmentedControl>(cell->accessoryView());
    };
    NRVSettingsService::sharedInstance()->setAppLocationServiceEnabled(false);
    ASSERT_TRUE(gpsSwitch());
    EXPECT_EQ(gpsSwitch()->selectedSegmentIndex(), 1);
    gpsSwitch()->tapSegmentAtIndex(0);
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    // Button 0 declines and button 1 accepts. Declining has to leave the dot off in the popup and
    // on the map, and put the switch back to off.
    alerts[0]->answerWithButtonIndex(0);
    EXPECT_FALSE(popup->gpsDotOn());
    EXPECT_EQ(gpsSwitch()->selectedSegmentIndex(), 1) << "declining shows off again";
    EXPECT_FALSE(f.tab->mapView->showsUserLocation());

    gpsSwitch()->tapSegmentAtIndex(0);
    // at() throws when no alert is showing, so a missing question fails the test here. Accepting
    // turns on the application's location as well as the dot, and the choice is stored.
    platform::AlertView::visibleAlerts().at(0)->answerWithButtonIndex(1);
    EXPECT_TRUE(NRVSettingsService::sharedInstance()->isAppLocationServiceEnabled());
    EXPECT_TRUE(popup->gpsDotOn());
    EXPECT_TRUE(f.tab->mapView->showsUserLocation());
    EXPECT_TRUE(NRVSettingsService::sharedInstance()->gpsDotEnabled());
    EXPECT_EQ(f.beacons.countOf("map:layers:gps-tracking-dot-enabled"), 1u);

    gpsSwitch()->tapSegmentAtIndex(1);
    EXPECT_FALSE(f.tab->mapView->showsUserLocation());
    EXPECT_EQ(f.beacons.countOf("map:layers:gps-tracking-dot-disabled"), 1u);
}

TEST(MapSectionViewController, AClosedPopupNoLongerHearsConfigurations)
{
    TabFixture f;
    f.show();
    auto popup = f.openOptions();
    ASSERT_TRUE(popup);
    // Counted while the popup is open and still listening, so closing it must lower the number by
    // exactly one.
    auto listeners = NRVMapCache::sharedInstance()->mapConfigListeners().size();
    {
        // The popup on a screen of its own, as the root shows it.
        auto popupWindow = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
        // The close button can be tapped only in a window, so the popup gets one of its own with
        // its own driver. The block ends their lives, and the root controller is set to null
        // first, so neither keeps the popup alive for the check below.
        popupWindow->setRootViewController(popup);
        popupWindow->makeKeyAndVisible();
        f.env.runUntilIdle();
        platform::ScreenDriver popupDriver { popupWindow };
        EXPECT_TRUE(popupDriver.tapIdentifier("mapOptionsClose"));
        popupWindow->setRootViewController(nullptr);
    }
    EXPECT_EQ(f.root->calls.back(), "dismiss");
    EXPECT_EQ(NRVMapCache::sharedInstance()->mapConfigListeners().size(), listeners - 1);
    // A configuration call may still reach a popup that has been closed, and here it even carries
    // null; the popup has to bear both.
    popup->mapConfigurationChanged(nullptr);
    std::weak_ptr<MapOptionsViewController> closed = popup;
    popup = nullptr;
    // This holds only if the test's pointer was the last one, so the root, the window and the map
    // cache must all have let go of the popup.
    EXPECT_TRUE(closed.expired());
    // A configuration stored later reaches only the map.
    NRVMapCache::sharedInstance()->storeConfiguration(configuration({ layer("radar", frames("radar", 3, "z")) }));
    // The check follows a run of the queue, so the map has taken the stored configuration by then;
    // "z0" is the first frame of the new radar series.
    f.env.runUntilIdle();
    EXPECT_EQ(*f.tab->mapViewController()->mapSeries()->seriesDate(), "z0");
}

} // namespace

// Every layer's legend, whatever its scale, lies in the header between the back button (ending at
// x 88) and the refresh button (starting at x 232), so neither is covered.
TEST(MapSectionViewController, EveryLegendLiesBetweenTheHeaderButtons)
{
    TabFixture f;
    f.show();
    // Selecting goes through the delegate method, so future layers, which the popup test never
    // taps, are covered too.
    for (const char* layer : { "radar", "eurorad", "future_radar_ff", "satrad", "future_satrad_ff", "sat", "temp",
             "feelslike", "rain", "future_rain_ff", "snow", "future_snow_ff", "uv" }) {
        f.tab->layerSelectedWithName(layer);
        auto legend = f.tab->currentLegendView();
        ASSERT_TRUE(legend) << layer;
        EXPECT_EQ(legend->superview(), f.tab->legendContainer) << layer;
        // Converted to the container's coordinates, because the limits of 88 and 232 are positions
        // in the header and not within the legend.
        auto frame = legend->convertRectToView(legend->bounds(), f.tab->legendContainer.get());
        EXPECT_GE(frame.minX(), 88) << layer;
        EXPECT_LE(frame.maxX(), 232) << layer;
        EXPECT_GE(frame.minY(), 0) << layer;
        EXPECT_LE(frame.maxY(), f.tab->legendContainer->bounds().height()) << layer;
        // A legend's own frame can fit while a label inside reaches past its right edge, so the
        // direct subviews are measured against the legend's width as well.
        for (const auto& part : legend->subviews())
            EXPECT_LE(part->frame().maxX(), legend->bounds().width()) << layer;
    }
}
