/*
 * Checks the ten-day list from single cells up to the whole table: row heights, snow lines, the
 * today or tonight choice, opening and closing of the detail, refreshing and a drawn picture. The
 * helpers build a place whose days differ in temperature and whose day and night halves differ in
 * text, icon and precipitation, so an assertion can tell which day and which half a row shows. The
 * table tests go through a Fixture, whose table records its updates and scrolls for comparison.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVDailyForecast.h"
#include "app/data/NRVDayPartForecast.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVModelFactory.h"
#include "app/data/NRVSampleDocument.h"
#include "app/data/NRVSunriseSunset.h"
#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"
#include "app/screens/weather/BaseWeatherView.h"
#include "app/screens/weather/TenDayCell.h"
#include "app/screens/weather/TenDayDetailCell.h"
#include "app/screens/weather/TenDayView.h"
#include "app/screens/weather/WeatherSectionTestSupport.h"
#include "app/services/NRVFormattingService.h"
#include "app/services/NRVMainBundle.h"
#include "platform/intl/Screen.h"
#include "platform/intl/TimeZone.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/PhoneZones.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

using platform::IndexPath;
using platform::TableView;
using platform::TableViewScrollPosition;
using platform::TestEnvironment;

constexpr double kHour = 3600;
// 07:00 in New York on the test's day: the date the service gives the first day.
constexpr double kFirstDay = TestEnvironment::kStartDate - kHour;
// The two halves have different icons so that a test can see which one was chosen.
constexpr int kDayIcon = 32;
constexpr int kNightIcon = 31;

// Wind is the same for both halves, while humidity follows precipitation: 10 gives 50 and 30 gives
// 70.
std::shared_ptr<NRVDayPartForecast> part(const char* text, int icon, int precipitation, const char* snow = nullptr)
{
    auto forecast = std::make_shared<NRVDayPartForecast>();
    forecast->setText(std::string(text));
    forecast->setWeatherIconIndex(icon);
    forecast->setChanceOfPrecipitation(precipitation);
    forecast->setWindSpeed(7);
    forecast->setWindDirectionDescription(std::string("NW"));
    forecast->setHumidity(precipitation + 40);
    if (snow)
        forecast->setSnowAccumulationPhrase(std::string(snow));
    return forecast;
}

// Temperatures rise with the index, so day 4 has 84 and 64. Dates lie 24 hours apart, which keeps
// each day at 07:00 in New York as no clock change falls in these June days.
std::shared_ptr<NRVDailyForecast> day(int index, const char* daySnow = nullptr, const char* nightSnow = nullptr)
{
    auto record = std::make_shared<NRVDailyForecast>();
    record->setDate(platform::Date(kFirstDay + index * 24 * kHour));
    record->setHighTemperature(80 + index);
    record->setLowTemperature(60 + index);
    record->setDayForecast(part("Sunny skies.", kDayIcon, 10, daySnow));
    record->setNightForecast(part("Clear and calm.", kNightIcon, 30, nightSnow));
    return record;
}

// The place has a single sun record, with sunrise at 06:00 and sunset at 20:00 on the first day.
std::shared_ptr<NRVLocation> place(int days = 10)
{
    auto location = std::make_shared<NRVLocation>();
    location->setTimeZone(platform::TimeZone::named("America/New_York"));
    std::vector<std::shared_ptr<NRVDailyForecast>> records;
    for (int i = 0; i < days; ++i)
        records.push_back(day(i));
    location->setDailyForecasts(records);
    auto sun = std::make_shared<NRVSunriseSunset>();
    sun->setSunrise(platform::Date(kFirstDay - kHour));
    sun->setSunset(platform::Date(kFirstDay + 13 * kHour));
    location->setSunriseSunsets({ sun });
    return location;
}

struct Fixture : WeatherSectionFixture<TenDayView, &TenDayView::tenDayTable> {
    // The starting time can be chosen because the first day's row depends on it. The default is
    // 08:00 in New York, one hour after the first day's date, so the first row shows tonight.
    explicit Fixture(double now = TestEnvironment::kStartDate)
        : WeatherSectionFixture(460, now)
    {
    }
};

TEST(TenDayView, RowHeightsFollowTheSnowPhrases)
{
    // "Night: " and "Day: " count with the phrase; a text longer than 50 characters takes two lines,
    // and its row grows by the second line.
    const std::string night43(43, 'n'), night44(44, 'n'), day45(45, 'd'), day46(46, 'd');
    // 43 characters, more than 50 bytes: characters are counted, not bytes.
    std::string wide;
    // 22 one-byte and 21 two-byte characters make 64 bytes. With "Night: " that is 50 characters
    // but 71 bytes, so counting bytes would wrap the line and give 79 instead of 60.
    for (int i = 0; i < 43; ++i)
        wide += i % 2 ? "\xC2\xBD" : "x";
    struct Case {
        const char* daySnow;
        const char* nightSnow;
        double height;
    };
    // The lengths sit on either side of the limit of 51: 7 + 43 and 5 + 45 stay on one line, 7 +
    // 44 and 5 + 46 wrap. The last four cases have both phrases and give 60 + 20, 60 + 60, 79 + 20
    // and 79 + 60.
    const Case cases[] = {
        { nullptr, nullptr, 50 },
        { "", "", 50 },
        { nullptr, "1 to 2 inches of snow", 60 },
        { nullptr, night43.c_str(), 60 },
        { nullptr, night44.c_str(), 79 },
        { nullptr, wide.c_str(), 60 },
        { "Around an inch.", nullptr, 63 },
        { day45.c_str(), nullptr, 63 },
        { day46.c_str(), nullptr, 82 },
        { "20 characters of day", "20 chars of nighttim", 80 },
        { day46.c_str(), "20 chars of nighttim", 120 },
        { "20 characters of day", night44.c_str(), 99 },
        { day46.c_str(), night44.c_str(), 139 },
    };
    {
        // This environment ends with its block, before the Fixture further down brings its own.
        TestEnvironment env;
        NRVMainBundle::folder();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.daySnow ? c.daySnow : "-") + " / " + (c.nightSnow ? c.nightSnow : "-"));
            auto record = day(1, c.daySnow, c.nightSnow);
            EXPECT_EQ(TenDayCell::heightForDay(record), c.height);
            // Every snow line lies inside its row.
            auto cell = TenDayCell::cellFromTableView(nullptr);
            ASSERT_TRUE(cell);
            cell->setDataForRowForLocation(record, 1, place());
            // The night alone is the tightest fit: its label ends at 44 + 15 = 59 in a row of 60,
            // or at 44 + 34 = 78 in a row of 79. With both phrases long, the night's label starts
            // at 77 and ends at 111 in a row of 139.
            for (const auto& subview : cell->subviews()) {
                if (subview->tag() == TenDayCell::kSnowLabelTag) {
                    EXPECT_LE(subview->frame().maxY(), c.height);
                }
            }
        }
    }

    // In the table: the open row's detail is 90, the days below it move down by one.
    Fixture f;
    auto location = place();
    // The long phrase marks day 3, so its height of 79 shows where that day goes when a detail
    // opens above it.
    location->dailyForecasts()[3]->nightForecast()->setSnowAccumulationPhrase(night44);
    f.show(location);
    EXPECT_EQ(f.height(3), 79);
    f.tap(1);
    EXPECT_EQ((std::vector<double> { f.height(1), f.height(2), f.height(3), f.height(4) }),
        (std::vector<double> { 50, 90, 50, 79 }));
    // Without forecasts every row is plain.
    f.show(std::make_shared<NRVLocation>());
    // Day 1 was still open when the empty place arrived; the reload forgets it, so no detail row
    // is counted.
    EXPECT_EQ(f.rows(), 0);
    EXPECT_EQ(f.height(4), 50);
}

TEST(TenDayView, RowsOfASectionOutOfTheWindowAreMadeWhenItIsShown)
{
    Fixture f;
    f.show(place());
    // Makes sure that rows were on screen before the view is taken away.
    ASSERT_EQ(f.table().visibleCells().size(), 9u);

    // Out of sight, a reload makes no rows; shown again, the rows are those of the latest reload.
    f.view->removeFromSuperview();
    // Three days instead of ten, so rows left over from the first reload would show up in the
    // counts below.
    f.view->reloadForLocationForFavoritateLocation(place(3), true);
    f.env.runUntilIdle();
    f.view->layoutIfNeeded();
    EXPECT_TRUE(f.table().visibleCells().empty());

    f.window->addSubview(f.view);
    f.env.runUntilIdle();
    EXPECT_EQ(f.rows(), 3);
    auto cells = f.table().visibleCells();
    ASSERT_EQ(cells.size(), 3u);
    for (auto& cell : cells) {
        EXPECT_TRUE(std::dynamic_pointer_cast<TenDayCell>(cell));
        // The new rows must also have been laid out to the table's width, not just created.
        EXPECT_EQ(cell->frame().width(), f.table().bounds().width());
    }
}

TEST(TenDayView, SnowLinesSitUnderTheDayInOneOrTwoLines)
{
    // The tag separates the snow lines from the cell's other subviews. They come in the order they
    // were added, so the day's line is first.
    auto snowLabels = [](TenDayCell& cell) {
        std::vector<std::shared_ptr<platform::Label>> labels;
        for (const auto& subview : cell.subviews()) {
            if (subview->tag() == TenDayCell::kSnowLabelTag)
                labels.push_back(std::dynamic_pointer_cast<platform::Label>(subview));
        }
        return labels;
    };
    TestEnvironment env;
    NRVMainBundle::folder();
    auto location = place();

    // A night phrase that makes 52 characters, alone.
    auto cell = TenDayCell::cellFromTableView(nullptr);
    ASSERT_TRUE(cell);
    cell->setDataForRowForLocation(day(2, nullptr, "Snow accumulations of 3 to 5 inches overnight"), 2, location);
    auto labels = snowLabels(*cell);
    ASSERT_EQ(labels.size(), 1u);
    // The label is 15 + 19 = 34 high, and the cell grows by the same 19, from 50 to 69.
    EXPECT_EQ(labels[0]->frame(), (platform::Rect { 10, 44, 300, 34 }));
    EXPECT_EQ(labels[0]->numberOfLines(), 2);
    EXPECT_EQ(labels[0]->text(), "Night: Snow accumulations of 3 to 5 inches overnight");
    EXPECT_EQ(cell->frame().height(), 69);

    // Two short phrases: the night line follows the day line.
    cell = TenDayCell::cellFromTableView(nullptr);
    cell->setDataForRowForLocation(day(2, "Less than one inch.", "Around an inch more."), 2, location);
    labels = snowLabels(*cell);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->frame(), (platform::Rect { 10, 44, 300, 15 }));
    EXPECT_EQ(labels[0]->text(), "Day: Less than one inch.");
    // The night line starts at 44 + 14 = 58. The cell's own frame stays at 50 because neither line
    // wraps; the table takes the row's height of 80 from heightForDay instead.
    EXPECT_EQ(labels[1]->frame(), (platform::Rect { 10, 58, 300, 15 }));
    EXPECT_EQ(labels[1]->numberOfLines(), 1);
    EXPECT_EQ(cell->frame().height(), 50);
}

TEST(TenDayView, TheFirstDayIsTodayOrTonightByThePlacesClock)
{
    struct Case {
        const char* when;
        double now;
        const char* weekday;
        bool showsHigh;
        int icon;
        const char* precipitation;
        const char* detail;
    };
    // The second and fourth cases keep the high although they say tonight: the date has passed but
    // the place is not in its evening. In the third case the evening hides the high.
    const Case cases[] = {
        { "06:00, before the day's date", kFirstDay - kHour, "TODAY", true, kDayIcon, "10%", "Sunny skies." },
        { "10:00, the date passed", kFirstDay + 3 * kHour, "TONIGHT", true, kNightIcon, "30%", "Clear and calm." },
        { "15:00, evening", kFirstDay + 8 * kHour, "TONIGHT", false, kNightIcon, "30%", "Clear and calm." },
        { "00:30 the next night", kFirstDay + 17.5 * kHour, "TONIGHT", true, kNightIcon, "30%", "Clear and calm." },
    };
    for (const auto& c : cases) {
        // A fixture per case, as the time has to be set before the rows are made.
        Fixture f(c.now);
        f.show(place());
        auto first = f.cell<TenDayCell>(0);
        ASSERT_TRUE(first) << c.when;
        EXPECT_EQ(first->dayOfWeekLabel->text(), c.weekday) << c.when;
        // The date comes from the record and not from the clock, so it holds even at 00:30 the
        // next night.
        EXPECT_EQ(first->dayOfMonthLabel->text(), "Jun 15") << c.when;
        // Formatted inside the test's environment, whose settings it reads.
        auto high = c.showsHigh ? NRVFormattingService::formatTemperatureSuppressUOM(80, true) : "-- ";
        EXPECT_EQ(first->hiTempLabel->text(), high) << c.when;
        EXPECT_EQ(first->loTempLabel->text(), NRVFormattingService::formatTemperatureSuppressUOM(60, false)) << c.when;
        EXPECT_EQ(first->precipitationLabel->text(), c.precipitation) << c.when;
        EXPECT_EQ(first->kzIconView->image(), NRVWeatherThemeServiceIOS::sharedInstance()->iconForKZIndex(c.icon))
            << c.when;
        // The second day shows its day half at all four times, since the choice of night is made
        // for the first day alone.
        auto second = f.cell<TenDayCell>(1);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->dayOfWeekLabel->text(), "MONDAY") << c.when;
        EXPECT_EQ(second->precipitationLabel->text(), "10%") << c.when;

        // The first day's detail tells the same half of the day as its row.
        NRVBeaconRecorder beacons;
        // The first day opens at row 0, which puts its detail at row 1, the row the detail cell
        // treats as the first day's.
        f.tap(0);
        auto detail = f.cell<TenDayDetailCell>(1);
        ASSERT_TRUE(detail) << c.when;
        EXPECT_EQ(detail->weatherConditionLabel->text(), c.detail) << c.when;
        EXPECT_EQ(detail->sunriseLabel->text(),
            NRVFormattingService::formatTimeWithTimeZone(
                platform::Date(kFirstDay - kHour), *platform::TimeZone::named("America/New_York")))
            << c.when;
        f.env.runUntilIdle();
        // At least one rather than exactly one, because the detail reports each time it is filled
        // and the table may make the row again.
        EXPECT_GE(beacons.countOf("weather-10-day-detail-opened"), 1u) << c.when;
    }
}

TEST(TenDayView, TapsOpenAndCloseOneDetailRowInsideOneBatch)
{
    using Kind = TableView::RecordedUpdate::Kind;
    // Takes the last `count` updates, or all of them if there are fewer, as pairs of kind and
    // first row.
    auto lastUpdates = [](TableView& table, size_t count) {
        std::vector<std::pair<Kind, int>> updates;
        auto& all = table.recordedUpdates();
        for (size_t i = all.size() >= count ? all.size() - count : 0; i < all.size(); ++i)
            updates.push_back({ all[i].kind, all[i].indexPaths.front().row });
        return updates;
    };
    // `during` tells a scroll made inside the table update from one made after it ended.
    auto scroll = [](int row, TableViewScrollPosition position, bool animated, bool during) {
        return TableView::RecordedScroll { IndexPath::indexPathForRowInSection(row, 0), position, animated, during };
    };

    {
        // Row 2 open, then row 5: the day that was row 5 opens as row 4.
        Fixture f;
        f.show(place());
        // Opening day 2 inserts its detail at row 3, which makes 11 rows of 10 days.
        f.tap(2);
        EXPECT_EQ(f.view->indexOfExpandedRow(), 2);
        EXPECT_EQ(f.rows(), 11);
        EXPECT_EQ(lastUpdates(f.table(), 1), (std::vector<std::pair<Kind, int>> { { Kind::InsertRows, 3 } }));
        EXPECT_TRUE(f.cell<TenDayDetailCell>(3));
        f.tap(5);
        EXPECT_EQ(f.view->indexOfExpandedRow(), 4);
        EXPECT_EQ(f.view->tappedIndex(), 4);
        // One detail goes and another comes, so the count stays at 11.
        EXPECT_EQ(f.rows(), 11);
        EXPECT_EQ(lastUpdates(f.table(), 2),
            (std::vector<std::pair<Kind, int>> { { Kind::DeleteRows, 3 }, { Kind::InsertRows, 5 } }));
        EXPECT_EQ(f.table().recordedScrolls().back(), scroll(4, TableViewScrollPosition::Middle, true, true));
        auto open = f.cell<TenDayCell>(4);
        ASSERT_TRUE(open);
        EXPECT_TRUE(open->cellExpanded());
        // The first day is a Sunday, so day 4 is a Thursday; this proves that day 4 and not day 5
        // was opened.
        EXPECT_EQ(open->dayOfWeekLabel->text(), "THURSDAY");
        // Its detail row closes only.
        f.tap(5);
        EXPECT_EQ(f.view->indexOfExpandedRow(), -1);
        // The touched row was 5, but the view keeps the day above it, 5 - 1 = 4.
        EXPECT_EQ(f.view->tappedIndex(), 4);
        EXPECT_EQ(f.rows(), 10);
        // With the detail gone no row is 90 high, and as no day has snow they are all plain.
        for (int row = 0; row < 10; ++row)
            EXPECT_EQ(f.height(row), 50) << row;
    }
    {
        // On a 960-pixel screen, row 9 tapped again closes and scrolls row 5 into view, once.
        Fixture f;
        platform::Screen::setBoundsForTesting({ 320, 480 });
        f.show(place());
        // Row 9 lies beyond kLastRowScrolledOnce, so opening it scrolls twice: once inside the
        // update and once after it.
        f.tap(9);
        EXPECT_EQ(f.table().recordedScrolls(),
            (std::vector<TableView::RecordedScroll> { scroll(9, TableViewScrollPosition::Middle, true, true),
                scroll(9, TableViewScrollPosition::Middle, true, false) }));
        // Remembers where the scrolls of the opening end, so that those of the closing can be
        // compared alone.
        auto before = f.table().recordedScrolls().size();
        // 9 is past the threshold of 7 for this screen, so closing scrolls to row 5. The flag is
        // cleared at once, and no second scroll follows.
        f.tap(9);
        EXPECT_EQ(f.view->indexOfExpandedRow(), -1);
        EXPECT_FALSE(f.view->needsSecondAnimation());
        EXPECT_EQ(std::vector(f.table().recordedScrolls().begin() + static_cast<long>(before),
                      f.table().recordedScrolls().end()),
            (std::vector<TableView::RecordedScroll> { scroll(5, TableViewScrollPosition::None, false, true) }));
    }
    {
        // A taller screen scrolls row 3 back, and only past row 6.
        Fixture f;
        f.show(place());
        f.tap(7);
        // Row 8 is the detail of day 7. The touched row counts, and 8 is greater than 6, so the
        // list scrolls.
        f.tap(8);
        EXPECT_EQ(f.view->indexOfExpandedRow(), -1);
        EXPECT_EQ(f.table().recordedScrolls().back(), scroll(3, TableViewScrollPosition::None, false, true));
        // 6 is not greater than 6, so closing adds no scroll and the last one recorded is still
        // that of the opening.
        f.tap(6);
        f.tap(6);
        EXPECT_EQ(f.table().recordedScrolls().back(), scroll(6, TableViewScrollPosition::Middle, true, true));
    }
}

TEST(TenDayView, CollapseRowsClosesWithoutAnimation)
{
    Fixture f;
    f.show(place());
    // With nothing open, collapseRows must leave the table alone, so the number of updates stays
    // the same.
    auto updates = f.table().recordedUpdates().size();
    f.view->collapseRows();
    EXPECT_EQ(f.table().recordedUpdates().size(), updates);

    f.tap(2);
    f.view->collapseRows();
    EXPECT_EQ(f.view->indexOfExpandedRow(), -1);
    EXPECT_EQ(f.view->numberOfExpandedRow(), 0);
    EXPECT_EQ(f.rows(), 10);
    // The detail is removed as a row of its own, without animation, and the list then returns to
    // its top row.
    EXPECT_EQ(f.table().recordedUpdates().back().kind, TableView::RecordedUpdate::Kind::DeleteRows);
    EXPECT_EQ(f.table().recordedUpdates().back().animation, platform::TableViewRowAnimation::None);
    EXPECT_EQ(f.table().recordedScrolls().back().indexPath.row, 0);
    // The cell on screen must have the closed look as well, not just the view's state.
    auto cell = f.cell<TenDayCell>(2);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->cellExpanded());

    // A new record with fewer days than the open row forgets it instead of leaving a detail row
    // that cannot be deleted.
    f.tap(8);
    f.show(place(3));
    EXPECT_EQ(f.rows(), 3);
    EXPECT_NO_THROW(f.view->collapseRows());
    EXPECT_NO_THROW(f.tap(1));
    EXPECT_EQ(f.rows(), 4);
}

TEST(TenDayView, PullToRefreshAsksForTheRecordAgain)
{
    Fixture f;
    f.show(place());
    NRVBeaconRecorder beacons;
    // Counts the requests for a new record; the reload that follows must not send another one.
    int posts = 0;
    auto token = platform::NotificationCenter::defaultCenter()->addObserverForName(
        BaseWeatherView::kForceUpdateNotification, nullptr, [&](const platform::Notification&) { ++posts; });
    ASSERT_TRUE(f.driver.pullToRefresh(f.view->tenDayTable));
    f.env.fastForwardBy(1);
    // Plays the part of the new record arriving: the reload is what ends the refreshing, which is
    // checked 1.1 seconds later.
    f.show(place());
    f.env.fastForwardBy(1.1);
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(f.view->refreshControl()->isRefreshing());
    EXPECT_EQ(beacons.countOf("weather:10-day:pull-to-refresh"), 1u);
}

TEST(TenDayView, Screenshot)
{
    // The default sample place, with the day whose night snow phrase takes two lines open: the
    // place's days, and the opened day's sun times, wherever the phone is.
    auto draw = [](const platform::TimeZone& phone) {
        Fixture f;
        // The zone is changed before the place is loaded and shown, so the texts drawn are made
        // under the phone's new zone.
        platform::TimeZone::setDeviceForTesting(phone);
        f.show(NRVModelFactory::sharedInstance()->modelUsingJSON(NRVSampleDocument("aggregate/USGA0028.json")));
        f.tap(3);
        f.driver.scrollBy(f.view->tenDayTable, { 0, 400 });
        f.driver.scrollBy(f.view->tenDayTable, { 0, -400 });
        f.env.fastForwardBy(1);
        // One zone is compared with the stored picture. The image returned for the others lets
        // drawsTheSameInEveryPhoneZone compare them with each other.
        if (phone.name() == platform::TimeZone::kTestName) {
            EXPECT_TRUE(platform::screenMatchesReference(
                f.driver, std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/weather/testdata/TenDayRowOpen.png"));
        }
        return platform::ScreenRenderer::renderWindowImage(*f.window, 2);
    };
    EXPECT_TRUE(platform::drawsTheSameInEveryPhoneZone("TenDayRowOpen", draw));
}

} // namespace
