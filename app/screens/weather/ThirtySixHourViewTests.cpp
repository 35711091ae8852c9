/*
 * Drives the 36-hour list in a test window and checks its rows, heights, fade, beacons, refresh
 * timing and picture. The helpers build a place from plain texts, and the fixture shows it in the
 * view's table. Time is moved by hand through the test environment, so the waits are exact and the
 * order of steps within a test matters.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVModelFactory.h"
#include "app/data/NRVNarrativeForecast.h"
#include "app/data/NRVSampleDocument.h"
#include "app/screens/weather/BaseWeatherView.h"
#include "app/screens/weather/ThirtySixHourCell.h"
#include "app/screens/weather/ThirtySixHourView.h"
#include "app/screens/weather/WeatherSectionTestSupport.h"
#include "app/services/NRVMainBundle.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/PhoneZones.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

// Reference pictures of these screens; remade as the README says.
static const std::filesystem::path kReferences = std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/weather/testdata";

namespace {

using platform::IndexPath;
using platform::TestEnvironment;

// A narrative of exactly `length` characters, in words.
std::string narrativeText(size_t length)
{
    // Each round adds 20 characters: for 118 it takes six rounds to reach 120, which is cut to 118
    // and ended with a full stop. The length must be at least 1, as the last character is
    // overwritten. The text is plain ASCII, so bytes and characters agree.
    std::string text;
    while (text.size() < length)
        text += "Cloudy with showers ";
    text.resize(length);
    text.back() = '.';
    return text;
}

std::shared_ptr<NRVLocation> place(std::vector<std::string> texts)
{
    auto location = std::make_shared<NRVLocation>();
    std::vector<std::shared_ptr<NRVNarrativeForecast>> narratives;
    const char* parts[] = { "Today", "Tonight", "Tomorrow", "Tomorrow night", "Tuesday" };
    for (size_t i = 0; i < texts.size(); ++i) {
        auto narrative = std::make_shared<NRVNarrativeForecast>();
        // Day parts repeat after five texts, and the icon index alternates between 30 for even
        // rows and 29 for odd ones.
        narrative->setDayPart(std::string(parts[i % 5]));
        narrative->setText(texts[i]);
        narrative->setWeatherIconIndex(i % 2 ? 29 : 30);
        narratives.push_back(narrative);
    }
    location->setNarrativeForecasts(narratives);
    return location;
}

// The member pointer tells the shared fixture which table of the view to work on.
struct Fixture : WeatherSectionFixture<ThirtySixHourView, &ThirtySixHourView::thirtySixHourTable> {
    explicit Fixture(double height = 400)
        : WeatherSectionFixture(height)
    {
    }
};

TEST(ThirtySixHourView, ShowsAtMostThreeNarratives)
{
    Fixture f;
    // Five texts, two more than the list shows, so the limit is really put to the test.
    f.show(place({ "Sunny.", "Clear.", "Showers.", "Storms.", "Fog." }));
    EXPECT_EQ(f.rows(), 3);
    EXPECT_EQ(f.table().tag(), 2);
    auto cell = std::dynamic_pointer_cast<ThirtySixHourCell>(
        f.table().cellForRowAtIndexPath(IndexPath::indexPathForRowInSection(1, 0)));
    // Stops the test here if the row is another kind of cell, before the labels are read through a
    // null pointer.
    ASSERT_TRUE(cell);
    // Row 1 was given "Tonight"; the capitals come from the cell.
    EXPECT_EQ(cell->timeOfDayLabel->text(), "TONIGHT");
    EXPECT_EQ(cell->weatherDetailsLabel->text(), "Clear.");

    // A record without narratives, and none at all, empty the table.
    f.show(place({}));
    EXPECT_EQ(f.rows(), 0);
    f.show(place({ "Sunny." }));
    EXPECT_EQ(f.rows(), 1);
    // With no place the view does not call reloadData, yet the rows must still go, through the new
    // data source.
    f.view->reloadForLocationForFavoritateLocation(nullptr, true);
    EXPECT_EQ(f.rows(), 0);
}

TEST(ThirtySixHourView, LongNarrativesGetRowsAsTallAsTheirText)
{
    Fixture f;
    // The two sides of the limit: 118 characters is the longest text with the fixed height, 119
    // the shortest that is measured.
    auto at118 = narrativeText(118);
    auto at119 = narrativeText(119);
    // 119 characters that need more than 119 bytes still count as 119.
    auto wide = narrativeText(117) + "\xC2\xB0.";
    f.show(place({ at118, at119, narrativeText(300) }));
    EXPECT_EQ(f.height(0), 88);
    EXPECT_EQ(f.height(1), ThirtySixHourView::heightForNarrativeText(at119));
    EXPECT_GT(f.height(1), 88);
    EXPECT_GT(f.height(2), f.height(1));
    // A height equal to its own floor is a whole number.
    EXPECT_EQ(f.height(2), std::floor(f.height(2)));
    // 116 letters, a degree sign and a full stop make 118 characters in 119 bytes. Counting bytes
    // would put this text over the limit.
    EXPECT_EQ(ThirtySixHourView::heightForNarrativeText(narrativeText(116) + "\xC2\xB0."), 88);
    EXPECT_GT(ThirtySixHourView::heightForNarrativeText(wide), 88);
    // The long text shows whole in its row.
    auto cell = std::dynamic_pointer_cast<ThirtySixHourCell>(
        f.table().cellForRowAtIndexPath(IndexPath::indexPathForRowInSection(2, 0)));
    ASSERT_TRUE(cell);
    // The label's bottom must lie at or below its top plus the height its text needs at a width of
    // 285.
    EXPECT_GE(cell->weatherDetailsLabel->frame().maxY(),
        cell->weatherDetailsLabel->frame().y() + cell->weatherDetailsLabel->sizeThatFits({ 285, 600 }).height);
}

TEST(ThirtySixHourView, TheFadeFollowsTheBottomAndScrollsAreReported)
{
    // Three short rows take 3 x 88 = 264, more than the 200 given here, so the list has somewhere
    // to scroll.
    Fixture f(200);
    f.show(place({ "Sunny.", "Clear.", "Showers." }));
    NRVBeaconRecorder beacons;
    auto& table = f.table();
    // The fade is added when the first cell is displayed, so it is there before any scrolling.
    EXPECT_TRUE(f.view->fadeAdded());
    EXPECT_TRUE(table.layer()->mask());
    // A flick to the bottom, then one back up a little; each ends decelerating.
    table.dragBy({ 0, -60 }, { 0, -400 });
    f.env.fastForwardBy(1);
    // At the bottom nothing more is hidden below, so the mask is gone; moving back up by a little
    // brings it back.
    EXPECT_FALSE(table.layer()->mask());
    table.dragBy({ 0, 30 }, { 0, 20 });
    f.env.fastForwardBy(1);
    EXPECT_TRUE(table.layer()->mask());
    // Lets pending work finish before the beacons are compared, as the list must match in full and
    // in order.
    f.env.runUntilIdle();
    EXPECT_EQ(
        beacons.names(), (std::vector<std::string> { "weather:hourly:scrolled-down", "weather:hourly:scrolled-up" }));
}

TEST(ThirtySixHourView, PullToRefreshEndsASecondAfterTheNextRecordOrAfterFiveSeconds)
{
    // One pass has a new record arrive and the other has none, each with its own fixture so that
    // no refresh carries over.
    for (bool delivered : { true, false }) {
        Fixture f;
        f.show(place({ "Sunny." }));
        NRVBeaconRecorder beacons;
        int posts = 0;
        // Counts the update requests that the pull posts. The token is held for the rest of the
        // pass.
        auto token = platform::NotificationCenter::defaultCenter()->addObserverForName(
            BaseWeatherView::kForceUpdateNotification, nullptr, [&](const platform::Notification&) { ++posts; });
        ASSERT_TRUE(f.driver.pullToRefresh(f.view->thirtySixHourTable));
        EXPECT_EQ(posts, 1);
        f.env.fastForwardBy(2);
        if (delivered) {
            f.view->reloadForLocationForFavoritateLocation(place({ "Cloudy." }), true);
            // The spinner is still turning 0.9 seconds after the record and has stopped at 1.1,
            // which brackets the one second.
            f.env.fastForwardBy(0.9);
            EXPECT_TRUE(f.view->refreshControl()->isRefreshing());
            f.env.fastForwardBy(0.2);
        } else {
            // With no record the checks fall at 2 + 2.5 = 4.5 seconds, still refreshing, and at
            // 5.1, ended, on either side of the five seconds.
            f.env.fastForwardBy(2.5);
            EXPECT_TRUE(f.view->refreshControl()->isRefreshing());
            f.env.fastForwardBy(0.6);
        }
        // The flag is printed on failure to tell which pass it was.
        EXPECT_FALSE(f.view->refreshControl()->isRefreshing()) << delivered;
        f.env.runUntilIdle();
        EXPECT_EQ(beacons.countOf("weather:36-hour:pull-to-refresh"), 1u);
    }
}

// The place's day parts wherever the phone is.
TEST(ThirtySixHourView, Screenshot)
{
    // Draws the whole screen anew for the phone zone it is given, so the pictures can be compared
    // between zones.
    auto draw = [](const platform::TimeZone& phone) {
        Fixture f;
        // The zone is set before the record is read and shown, so both happen under it.
        platform::TimeZone::setDeviceForTesting(phone);
        f.show(NRVModelFactory::sharedInstance()->modelUsingJSON(NRVSampleDocument("aggregate/USGA0028.json")));
        // Down by 100 and back by 100, then a second for the movement to settle before the picture
        // is taken.
        f.driver.scrollBy(f.view->thirtySixHourTable, { 0, 100 });
        f.driver.scrollBy(f.view->thirtySixHourTable, { 0, -100 });
        f.env.fastForwardBy(1);
        // The stored picture is compared in the test zone alone; the other zones are covered by
        // the comparison of the returned images.
        if (phone.name() == platform::TimeZone::kTestName) {
            EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "ThirtySixHourList.png"));
        }
        return platform::ScreenRenderer::renderWindowImage(*f.window, 2);
    };
    EXPECT_TRUE(platform::drawsTheSameInEveryPhoneZone("ThirtySixHourList", draw));
}

} // namespace
