/*
 * Drives the hourly list through a test screen and checks its rows, its state and the batches its
 * table records. Places are made from two separate series, quarter-hour records and hourly ones,
 * so a test can choose how far they overlap and how long the resulting list is. Showing a place
 * fills the view, taps open and close hours, and the accessors and cells are then compared with
 * the expected result. Time moves when a test advances the environment, which is how fades and
 * refresh delays are checked at exact moments. The last test compares a whole drawn screen across
 * phone zones.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVFineGridHourlyForecast.h"
#include "app/data/NRVHourlyForecast.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVModelFactory.h"
#include "app/data/NRVSampleDocument.h"
#include "app/screens/weather/BaseWeatherView.h"
#include "app/screens/weather/HourlyCell.h"
#include "app/screens/weather/HourlyDataSource.h"
#include "app/screens/weather/HourlyDetailCell.h"
#include "app/screens/weather/HourlyView.h"
#include "app/screens/weather/WeatherSectionTestSupport.h"
#include "app/services/NRVMainBundle.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/TimeZone.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/PhoneZones.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ImageView.h"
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

using platform::TestEnvironment;

// Dates here are counted in seconds: the sixth fine record, with i = 5, lies 5 * 15 * 60 = 4500
// seconds after 10:00, at 11:15.
constexpr double kMinute = 60;
// 10:00 in New York on the test's day.
constexpr double kTen = TestEnvironment::kStartDate + 2 * 3600;

// Fine-grid records every 15 minutes from 10:00 (`quarters` of them) and `hours` hourly records
// from `hourlyStart` hours after 10:00.
std::shared_ptr<NRVLocation> place(
    int quarters, int hours = 12, int hourlyStart = 0, const char* zone = "America/New_York")
{
    auto location = std::make_shared<NRVLocation>();
    location->setTimeZone(platform::TimeZone::named(zone));
    std::vector<std::shared_ptr<NRVFineGridHourlyForecast>> fine;
    for (int i = 0; i < quarters; ++i) {
        auto record = std::make_shared<NRVFineGridHourlyForecast>();
        record->setDate(platform::Date(kTen + i * 15 * kMinute));
        record->setTemperature(60 + i);
        record->setWeatherIconIndex(i < 8 ? 32 : 30);
        record->setWindSpeed(5 + i % 3);
        record->setWindDirectionDescription(std::string("NE"));
        record->setChanceOfPrecipitation(i * 5);
        fine.push_back(record);
    }
    location->setFineGridHourlyForecasts(fine);
    std::vector<std::shared_ptr<NRVHourlyForecast>> hourly;
    for (int i = 0; i < hours; ++i) {
        auto record = std::make_shared<NRVHourlyForecast>();
        record->setDate(platform::Date(kTen + (hourlyStart + i) * 60 * kMinute));
        record->setTemperature(70 + i);
        record->setWeatherIconIndex(i % 2 ? 11 : 30);
        record->setWindDirectionDescription(std::string("SW"));
        record->setWindSpeed(8);
        hourly.push_back(record);
    }
    location->setHourlyForecasts(hourly);
    return location;
}

// Reads the time in New York whatever zone the device is set to, so expected times stay the same
// when a test changes it. A null record or one without a date becomes "?", which shows up as a
// mismatch in the compared list instead of stopping the test.
std::string clock(const std::shared_ptr<NRVHourlyForecast>& record)
{
    platform::DateFormatter formatter;
    formatter.setDateFormat("HH:mm");
    formatter.setTimeZone(*platform::TimeZone::named("America/New_York"));
    return record && record->date() ? formatter.stringFromDate(*record->date()) : "?";
}

std::vector<std::string> clocks(const HourlyView::Records& records)
{
    std::vector<std::string> list;
    for (const auto& record : records)
        list.push_back(clock(record));
    return list;
}

// The second template argument is a pointer to a member, which tells the shared fixture which of
// the view's tables it works on.
struct Fixture : WeatherSectionFixture<HourlyView, &HourlyView::hourlyTable> {
    Fixture()
        : WeatherSectionFixture(400)
    {
    }
};

TEST(HourlyView, FullHoursOfTheFineGridComeFirstWithTheirQuarterHours)
{
    // The expandable count and the sizes in details are separate expectations, because an hour can
    // be known to the fine grid and still have nothing to open.
    struct Case {
        const char* what;
        std::shared_ptr<NRVLocation> location;
        const char* deviceZone;
        std::vector<std::string> firstRows;
        int expandable;
        std::vector<size_t> details;
    };
    // Six records run from 10:00 to 11:15, so 10:00 gets three quarter-hours and 11:00 gets one.
    // Five records stop at 11:00, which then has an empty list and does not count as expandable.
    // In the last case the hourly series starts at 11:00, and the list still has twelve rows: the
    // two fine hours stand in the places of its first two records, 11:00 and 12:00, so 13:00 comes
    // next.
    const Case cases[] = {
        { "10:00 to 11:15 with twelve hours", place(6), "America/New_York", { "10:00", "11:00", "12:00", "13:00" }, 2,
            { 3, 1 } },
        { "a list ending on a full hour", place(5), "America/New_York", { "10:00", "11:00", "12:00" }, 1, { 3, 0 } },
        { "a device in a +05:30 zone", place(6), "Asia/Kolkata", { "10:00", "11:00", "12:00" }, 2, { 3, 1 } },
        { "hourly records an hour later", place(6, 12, 1), "America/New_York", { "10:00", "11:00", "13:00" }, 2,
            { 3, 1 } },
    };
    for (const auto& c : cases) {
        Fixture f;
        // The zone has to be in place before the location is shown, since the rows are formed
        // then. A half-hour offset matters: a full hour in New York is half past in Kolkata, so
        // picking full hours by the device's clock would choose the wrong records.
        platform::TimeZone::setDeviceForTesting(*platform::TimeZone::named(c.deviceZone));
        f.show(c.location);
        auto rows = clocks(f.view->fineGridHourlyData());
        // The size is checked before the resize below, which would hide a wrong count by cutting
        // the list or padding it with empty strings.
        EXPECT_EQ(rows.size(), 12u) << c.what;
        rows.resize(c.firstRows.size());
        EXPECT_EQ(rows, c.firstRows) << c.what;
        EXPECT_EQ(f.view->numberOfFineGridHourlyData(), c.expandable) << c.what;
        std::vector<size_t> details;
        // The map runs in ascending date order, so the sizes come out hour by hour as the cases
        // list them.
        for (const auto& [date, records] : f.view->fineGridWorkingData())
            details.push_back(records.size());
        EXPECT_EQ(details, c.details) << c.what;
        // Expandable rows use their own layout.
        auto second = f.view->hourlyTable->cellForRowAtIndexPath(platform::IndexPath::indexPathForRowInSection(1, 0));
        ASSERT_TRUE(second) << c.what;
        EXPECT_EQ(second->reuseIdentifier(), c.expandable == 2 ? "HourlyCell-Expandable" : "HourlyCell") << c.what;
    }
}

TEST(HourlyView, RowsOpenAndCloseInsideOneBatch)
{
    Fixture f;
    // Five full hours, each with three quarter-hours.
    f.show(place(20));
    ASSERT_EQ(f.view->numberOfFineGridHourlyData(), 5);
    auto& table = *f.view->hourlyTable;
    EXPECT_EQ(f.rows(), 12);

    f.tap(2);
    EXPECT_EQ(f.view->indexOfExpandedRow(), 2);
    // Twelve hours plus the three quarter-hours of 12:00.
    EXPECT_EQ(f.rows(), 15);
    EXPECT_EQ(clocks(f.view->hourlyDetailData()), (std::vector<std::string> { "12:15", "12:30", "12:45" }));
    EXPECT_EQ(table.recordedUpdates().back().kind, platform::TableView::RecordedUpdate::Kind::InsertRows);
    EXPECT_EQ(table.recordedUpdates().back().indexPaths.size(), 3u);
    // The new rows start directly under the open row, at 2 + 1.
    EXPECT_EQ(table.recordedUpdates().back().indexPaths.front().row, 3);
    EXPECT_EQ(table.recordedUpdates().back().animation, platform::TableViewRowAnimation::Fade);
    // Rows 3 to 5 are the quarter-hours, so row 6 is the next hour and has the full height again.
    EXPECT_EQ((std::vector<double> { f.height(2), f.height(3), f.height(5), f.height(6) }),
        (std::vector<double> { 50, 45, 45, 50 }));
    auto detail = std::dynamic_pointer_cast<HourlyDetailCell>(
        table.cellForRowAtIndexPath(platform::IndexPath::indexPathForRowInSection(3, 0)));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->labels.timeLabel->text(), "12:15 PM");
    auto open = std::dynamic_pointer_cast<HourlyCell>(
        table.cellForRowAtIndexPath(platform::IndexPath::indexPathForRowInSection(2, 0)));
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->cellExpanded());
    EXPECT_FALSE(open->arrowImageView->isHidden());
    // Once the marks' fades are over, only the open row shows the open look, whatever cells the
    // table reused meanwhile.
    f.env.fastForwardBy(1);
    for (int row = 0; row < f.rows(); ++row) {
        auto cell = std::dynamic_pointer_cast<HourlyCell>(
            table.cellForRowAtIndexPath(platform::IndexPath::indexPathForRowInSection(row, 0)));
        // The cast gives null for the quarter-hour rows, which have another cell class, and for a
        // row without a cell; those are passed over.
        if (cell) {
            EXPECT_EQ(cell->cellExpanded(), row == 2) << row;
            EXPECT_EQ(cell->arrowImageView->isHidden(), row != 2) << row;
        }
    }

    // Row 7 below the open one: row 2 closes, and the tapped hour opens as row 4.
    f.tap(7);
    // The three rows between the open hour and the tapped one go away with the closing, so the
    // tapped hour is 7 - 3 = 4, counted from 10:00, which is 14:00. The total stays 15 because
    // three rows leave and three arrive.
    EXPECT_EQ(f.view->indexOfExpandedRow(), 4);
    EXPECT_EQ(f.rows(), 15);
    EXPECT_EQ(clocks(f.view->hourlyDetailData()), (std::vector<std::string> { "14:15", "14:30", "14:45" }));

    // A detail row of the open one only closes.
    f.tap(5);
    // Row 5 is the first quarter-hour under row 4. It belongs to the open hour, so the tap must
    // not be taken for a tap on the hour that moves up into its place.
    EXPECT_EQ(f.view->indexOfExpandedRow(), -1);
    EXPECT_EQ(f.rows(), 12);
    for (int row = 0; row < 12; ++row)
        EXPECT_EQ(f.height(row), 50) << row;

    // Above an open row; then the open row itself closes it.
    f.tap(3);
    f.tap(1);
    // The tapped row lies above the rows being removed, so its index needs no correction.
    EXPECT_EQ(f.view->indexOfExpandedRow(), 1);
    f.tap(1);
    EXPECT_EQ(f.view->indexOfExpandedRow(), -1);

    // A row past the fine-grid hours opens with no quarter-hours.
    f.tap(9);
    // The index alone tells that a row is open here: no rows were inserted, so the row count looks
    // the same as when the list is closed.
    EXPECT_EQ(f.view->indexOfExpandedRow(), 9);
    EXPECT_EQ(f.rows(), 12);

    // Closing from outside.
    f.tap(9);
    // The second tap on row 9 has already closed it, so this call meets a list with nothing open
    // and must leave the row count alone.
    f.view->collapseRows();
    EXPECT_EQ(f.rows(), 12);
    f.tap(0);
    f.view->collapseRows();
    EXPECT_EQ(f.view->indexOfExpandedRow(), -1);
    EXPECT_EQ(f.rows(), 12);
    // Closing from outside uses a different animation from the fade recorded when a tap opened a
    // row.
    EXPECT_EQ(table.recordedUpdates().back().animation, platform::TableViewRowAnimation::Bottom);
}

// A record with fewer hours than reach the open row closes it; one that still reaches it keeps it
// open. Either way the next section change, tap or reload finds a table that agrees with its rows.
TEST(HourlyView, AShorterRecordClosesAnOpenRowItNoLongerLists)
{
    // The row counts include the quarter-hours that are still open, so a row that stays open adds
    // three to the hours.
    struct Case {
        const char* what;
        int openRow;
        int hours;
        int expandedAfter;
        int rowsAfter;
    };
    // The fine grid has five full hours in each case, yet the list is no longer than the hourly
    // series. With two hours, row 4 has gone and must close, while row 1 stays open and gives 2 +
    // 3 = 5 rows.
    const Case cases[] = {
        { "no hours", 4, 0, -1, 0 },
        { "two hours, open row past them", 4, 2, -1, 2 },
        { "two hours, open row inside them", 1, 2, 1, 5 },
    };
    for (const auto& c : cases) {
        Fixture f;
        f.show(place(20));
        f.tap(c.openRow);
        // Without three open rows before the shorter record arrives, the case would pass without
        // testing the change.
        ASSERT_EQ(f.view->numberOfExpandedRow(), 3) << c.what;
        f.show(place(20, c.hours));
        EXPECT_EQ(f.view->indexOfExpandedRow(), c.expandedAfter) << c.what;
        EXPECT_EQ(f.rows(), c.rowsAfter) << c.what;
        // Closing is tried even where the reload has already closed the row; what must remain is
        // exactly the hours of the shorter record.
        EXPECT_NO_THROW(f.view->collapseRows()) << c.what;
        EXPECT_EQ(f.rows(), c.hours) << c.what;
        // With no hours there is no row 0 to tap.
        if (c.hours > 0) {
            EXPECT_NO_THROW(f.tap(0)) << c.what;
            EXPECT_EQ(f.view->indexOfExpandedRow(), 0) << c.what;
        }
        // Where row 0 was opened just before, the longer record arrives over an open row, and the
        // closing after it must still bring the list to its twelve hours.
        EXPECT_NO_THROW(f.show(place(20))) << c.what;
        EXPECT_NO_THROW(f.view->collapseRows()) << c.what;
        EXPECT_EQ(f.rows(), 12) << c.what;
    }
}

TEST(HourlyView, TheFadeFollowsTheBottomAndScrollsAreReported)
{
    Fixture f;
    f.show(place(20, 24));
    NRVBeaconRecorder beacons;
    auto& table = *f.view->hourlyTable;
    EXPECT_TRUE(table.layer()->mask());
    // Content height less visible height is the furthest regular offset, so the last row is fully
    // in view and the fade has to go.
    table.setContentOffset({ 0, table.contentSize().height - table.bounds().height() });
    f.view->scrollViewDidScroll(table);
    EXPECT_FALSE(table.layer()->mask());
    f.view->scrollViewDidEndDecelerating(table);
    // An offset of 100 is above the bottom again, so the mask must come back, and the next report
    // is a scroll up.
    table.setContentOffset({ 0, 100 });
    f.view->scrollViewDidScroll(table);
    EXPECT_TRUE(table.layer()->mask());
    f.view->scrollViewDidEndDecelerating(table);
    // Ends a scroll at the same offset as the call before. Nothing has moved, so the three calls
    // give two beacons.
    f.view->scrollViewDidEndDecelerating(table);
    f.env.runUntilIdle();
    EXPECT_EQ(
        beacons.names(), (std::vector<std::string> { "weather:hourly:scrolled-down", "weather:hourly:scrolled-up" }));
    EXPECT_EQ(f.view->contentOffsety(), 100);
}

TEST(HourlyView, PullToRefreshEndsASecondAfterTheNextRecordOrAfterFiveSeconds)
{
    // The first pass delivers a record 2 seconds after the pull and expects the end at 3 seconds,
    // checked at 2.9 and 3.1. The second delivers none and expects the end at 5 seconds, checked
    // at 4.5 and 5.1.
    for (bool delivered : { true, false }) {
        Fixture f;
        f.show(place(8));
        NRVBeaconRecorder beacons;
        int posts = 0;
        auto token = platform::NotificationCenter::defaultCenter()->addObserverForName(
            BaseWeatherView::kForceUpdateNotification, nullptr, [&](const platform::Notification&) { ++posts; });
        ASSERT_TRUE(f.driver.pullToRefresh(f.view->hourlyTable));
        EXPECT_EQ(posts, 1);
        EXPECT_TRUE(f.view->refreshControl()->isRefreshing());
        f.env.fastForwardBy(2);
        if (delivered) {
            // Stands for the answer to the forced update; its arrival, not the pull, starts the
            // one-second wait.
            f.view->reloadForLocationForFavoritateLocation(place(8), true);
            f.env.fastForwardBy(0.9);
            EXPECT_TRUE(f.view->refreshControl()->isRefreshing());
            f.env.fastForwardBy(0.2);
            EXPECT_FALSE(f.view->refreshControl()->isRefreshing());
        } else {
            f.env.fastForwardBy(2.5);
            EXPECT_TRUE(f.view->refreshControl()->isRefreshing());
            f.env.fastForwardBy(0.6);
            EXPECT_FALSE(f.view->refreshControl()->isRefreshing());
        }
        f.env.runUntilIdle();
        EXPECT_EQ(beacons.countOf("weather:hourly:pull-to-refresh"), 1u);
    }
}

// The sample service's Atlanta document, with its second hour opened into its quarter-hours: the
// place's hours wherever the phone is.
TEST(HourlyView, Screenshot)
{
    // Draws the screen for one phone zone and returns null when the document cannot be read or the
    // hour does not open as expected, so a failed setup gives no picture to compare.
    auto draw = [](const platform::TimeZone& phone) -> std::shared_ptr<platform::Image> {
        SCOPED_TRACE(phone.name());
        Fixture f;
        platform::TimeZone::setDeviceForTesting(phone);
        // The phone's zone is set before the document is read, so both reading and layout run
        // under it.
        auto atlanta = NRVModelFactory::sharedInstance()->modelUsingJSON(NRVSampleDocument("aggregate/USGA0028.json"));
        if (!atlanta)
            return nullptr;
        f.show(atlanta);
        // Six full hours, each opening into three quarter-hours, then the hourly forecast.
        EXPECT_EQ(48, f.rows());
        f.tap(1);
        f.env.fastForwardBy(1);
        // Opening adds three rows to 48. Stopping here on another total keeps the indexing of the
        // three quarter-hours below within the list.
        if (f.rows() != 51)
            return nullptr;
        EXPECT_EQ((std::vector<std::string> { "10:00", "10:15", "10:30", "10:45" }),
            clocks({ f.view->fineGridHourlyData()[1], f.view->hourlyDetailData()[0], f.view->hourlyDetailData()[1],
                f.view->hourlyDetailData()[2] }));
        // The stored picture is compared in one zone; the other zones are covered by comparing the
        // drawings with one another.
        if (phone.name() == platform::TimeZone::kTestName) {
            EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "HourlyRowOpen.png"));
        }
        return platform::ScreenRenderer::renderWindowImage(*f.window, 2);
    };
    EXPECT_TRUE(platform::drawsTheSameInEveryPhoneZone("HourlyRowOpen", draw));
}

} // namespace
