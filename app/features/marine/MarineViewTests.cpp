#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVBeachAndBoatForecast.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVMarineForecast.h"
#include "app/data/NRVModelFactory.h"
#include "app/data/NRVSampleDocument.h"
#include "app/data/NRVTide.h"
#include "app/features/marine/MarineCell.h"
#include "app/features/marine/MarineDataSource.h"
#include "app/features/marine/MarineView.h"
#include "app/services/NRVAsOfLabel.h"
#include "app/services/NRVFormattingService.h"
#include "app/services/NRVMainBundle.h"
#include "platform/graphics/Image.h"
#include "platform/intl/TimeZone.h"
#include "platform/testing/PhoneZones.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// Reference pictures of these screens; remade as the README says.
static const std::filesystem::path kReferences = std::filesystem::path(NRV_SOURCE_DIR) / "app/features/marine/testdata";

namespace {

using platform::Date;
using platform::TestEnvironment;
using Strings = std::vector<std::string>;

// Midnight of 12 June 2025 in New York, in seconds since 1970.
constexpr double kJune12 = 1749700800;
constexpr double kHour = 3600;

std::shared_ptr<NRVMarineForecast> forecast(double at, const char* part, int seaTemp = 82)
{
    auto record = std::make_shared<NRVMarineForecast>();
    record->setDate(Date(at));
    record->setName(std::string(part));
    record->setSeaTemp(seaTemp);
    record->setSeaDescription(std::string("Light chop"));
    record->setWaveDescription(std::string("Seas 2 to 4 ft"));
    record->setWind(std::string("E winds 10 to 15 kt"));
    record->setWindSpeed(12);
    record->setWindDirection(90);
    return record;
}

std::shared_ptr<NRVTide> tide(double at, bool low, const char* height)
{
    auto record = std::make_shared<NRVTide>();
    record->setDate(Date(at));
    record->setLow(low);
    record->setHeight(platform::Decimal::fromString(height));
    return record;
}

// A beach in New York's zone: 12 June afternoon and evening, 13 June morning; a low tide on the
// afternoon of the 12th, a night tide that matches no forecast, and two on the morning of the 13th.
std::shared_ptr<NRVLocation> beach(std::optional<std::string> state = std::string("FL"))
{
    auto location = std::make_shared<NRVLocation>();
    location->setCity(std::string("Miami Beach"));
    location->setState(std::move(state));
    location->setTimeZone(platform::TimeZone::named("America/New_York"));
    auto marine = std::make_shared<NRVBeachAndBoatForecast>();
    marine->setMarineForecastArray({ forecast(kJune12 + 14 * kHour, "Afternoon"),
        forecast(kJune12 + 20 * kHour, "Evening", 81), forecast(kJune12 + 32 * kHour, "Morning", 80) });
    marine->setTideArray({ tide(kJune12 + 15 * kHour + 20 * 60, true, "0.11"), tide(kJune12 + 3 * kHour, false, "2.60"),
        tide(kJune12 + 33 * kHour, false, "2.40"), tide(kJune12 + 35 * kHour + 30 * 60, true, "0.30") });
    location->setBeachAndBoatForecast(marine);
    return location;
}

struct Fixture {
    explicit Fixture(double windowHeight = 480, platform::Rect frame = { 0, 20, 320, 400 })
        : window(std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, windowHeight }))
    {
        NRVMainBundle::folder();
        view = NRVView::viewFromNIB<MarineView>();
        view->setFrame(frame);
        window->setBackgroundColor(platform::Color::fromBytes(20, 70, 120));
        window->addSubview(view);
        window->makeKeyAndVisible();
        NRVBeaconService::sharedInstance();
        env.runUntilIdle();
    }
    void show(const std::shared_ptr<NRVLocation>& location)
    {
        view->updateForLocation(location);
        env.runUntilIdle();
        window->layoutIfNeeded();
    }
    int rows() const { return view->marineTable->numberOfRowsInSection(0); }
    double height(int row)
    {
        return *view->tableViewHeightForRowAtIndexPath(
            *view->marineTable, platform::IndexPath::indexPathForRowInSection(row, 0));
    }
    std::shared_ptr<MarineCell> cell(int row)
    {
        return std::dynamic_pointer_cast<MarineCell>(view->marineDataSource()->tableViewCellForRowAtIndexPath(
            *view->marineTable, platform::IndexPath::indexPathForRowInSection(row, 0)));
    }
    static Strings tideTexts(const MarineCell& cell)
    {
        return { cell.tideTypeLabel->text(), cell.tideTime->text(), cell.tideHeight->text() };
    }

    TestEnvironment env;
    NRVBeaconRecorder beacons;
    std::shared_ptr<platform::Window> window;
    platform::ScreenDriver driver { window };
    std::shared_ptr<MarineView> view;
};

TEST(MarineView, EachForecastShowsTheTideOfItsPartOfTheDay)
{
    Fixture f;
    auto place = beach();
    f.show(place);
    ASSERT_EQ(3, f.rows());
    EXPECT_EQ(f.view->cityStateLabel->text(), "Miami Beach, FL");
    EXPECT_FALSE(f.view->timeStampLabel->text().empty());
    auto zone = *platform::TimeZone::named("America/New_York");

    struct Case {
        const char* what;
        double height;
        Strings tide;
    };
    const Case cases[] = {
        { "12 June afternoon, low tide at 15:20", 97,
            { "Low Tide", NRVFormattingService::formatTimeWithTimeZone(Date(kJune12 + 15 * kHour + 20 * 60), zone),
                NRVFormattingService::formatShortDecimalDistance(0.11) } },
        { "12 June evening, no tide", 76, { "", "", "" } },
        { "13 June morning, two tides: the later of the list", 97,
            { "Low Tide", NRVFormattingService::formatTimeWithTimeZone(Date(kJune12 + 35 * kHour + 30 * 60), zone),
                NRVFormattingService::formatShortDecimalDistance(0.30) } },
    };
    for (int row = 0; row < 3; ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.height(row), c.height);
        auto cell = f.cell(row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(Fixture::tideTexts(*cell), c.tide);
    }
    EXPECT_EQ(f.cell(0)->tideTime->text(), "3:20 PM");
    EXPECT_EQ(place->beachAndBoatForecast()->tideArray()[1]->name(), "Night") << "tides are named in the place's zone";

    auto first = f.cell(0);
    EXPECT_EQ(first->dateLabel->text(), NRVFormattingService::formatTimeDayMonth(Date(kJune12 + 14 * kHour)));
    EXPECT_EQ(first->relativeTimeLabel->text(), "Afternoon");
    EXPECT_EQ(first->seaTempAndState->text(), NRVFormattingService::formatTemperature(82) + ", Light chop");
    EXPECT_EQ(first->waves->text(), "Seas 2 to 4 ft");
    EXPECT_EQ(first->windDesc->text(), "E winds 10 to 15 kt, " + NRVFormattingService::formatWindSpeedDirection(12, "E"));

    // A cell taken again for another row shows nothing of the row before.
    auto reused = f.cell(0);
    reused->updateUsingForecastAndTidesAndTimeZone(*place->beachAndBoatForecast()->marineForecastArray()[1],
        place->beachAndBoatForecast()->tideArray(), zone);
    EXPECT_EQ(Fixture::tideTexts(*reused), (Strings { "", "", "" }));
}

// A beach in New York's zone whose days start and end near the phone's midnight in other zones: the
// evening of Thursday 12 June, with a high tide at 21:10; the morning of Friday 13 June, with a low
// tide at 11:30 (past midnight in Tokyo and Sydney); and the evening of the 13th, whose low tide at
// 00:40 falls on the 12th in Los Angeles.
std::shared_ptr<NRVLocation> beachNearMidnight()
{
    auto location = beach();
    auto marine = location->beachAndBoatForecast();
    marine->setMarineForecastArray({ forecast(kJune12 + 19 * kHour, "Evening"),
        forecast(kJune12 + 31 * kHour, "Morning"), forecast(kJune12 + 43 * kHour, "Evening") });
    marine->setTideArray({ tide(kJune12 + 21 * kHour + 10 * 60, false, "2.10"),
        tide(kJune12 + 24 * kHour + 40 * 60, true, "0.20"), tide(kJune12 + 35 * kHour + 30 * 60, true, "0.40") });
    return location;
}

// The page reads the place's days and times wherever the phone is: the rows, their heights and the
// picture below the status bar (whose clock shows the phone's time) are those of a phone in the
// place's zone.
TEST(MarineView, DaysTimesAndTidesFollowThePlacesZoneWhereverThePhoneIs)
{
    // The place's zone, 13 and 14 hours east, the earliest and the latest zones, 3 hours west.
    const char* const zones[] = { "America/New_York", "Asia/Tokyo", "Australia/Sydney", "Pacific/Kiritimati",
        "Pacific/Pago_Pago", "America/Los_Angeles" };
    auto draw = [&](const platform::TimeZone& phone) -> std::shared_ptr<platform::Image> {
        SCOPED_TRACE(phone.name());
        Fixture f;
        // Formatted inside the test's environment, whose settings it reads.
        const std::vector<Strings> expected {
            { "Thu 12", "Evening", "High Tide", "9:10 PM", NRVFormattingService::formatShortDecimalDistance(2.1) },
            { "Fri 13", "Morning", "Low Tide", "11:30 AM", NRVFormattingService::formatShortDecimalDistance(0.4) },
            { "Fri 13", "Evening", "Low Tide", "12:40 AM", NRVFormattingService::formatShortDecimalDistance(0.2) },
        };
        platform::TimeZone::setDeviceForTesting(phone);
        f.show(beachNearMidnight());
        std::vector<Strings> rows;
        for (int row = 0; row < f.rows(); ++row) {
            EXPECT_EQ(f.height(row), MarineView::kRowWithTideHeight) << row;
            // The cell the table drew.
            auto cell = std::dynamic_pointer_cast<MarineCell>(
                f.view->marineTable->cellForRowAtIndexPath(platform::IndexPath::indexPathForRowInSection(row, 0)));
            if (!cell)
                return nullptr;
            rows.push_back({ cell->dateLabel->text(), cell->relativeTimeLabel->text(), cell->tideTypeLabel->text(),
                cell->tideTime->text(), cell->tideHeight->text() });
        }
        EXPECT_EQ(rows, expected);
        return platform::ScreenRenderer::renderWindowImage(*f.window, 2);
    };
    EXPECT_TRUE(platform::drawsTheSameInEveryPhoneZone("MarinePage", draw, zones));
}

TEST(MarineView, PlacesWithoutMarineDataOrWithoutAPlace)
{
    Fixture f;
    f.show(beach(std::nullopt));
    EXPECT_EQ(f.view->cityStateLabel->text(), "Miami Beach, ") << "an absent state is empty text";

    auto inland = std::make_shared<NRVLocation>();
    inland->setCity(std::string("Atlanta"));
    inland->setState(std::string("GA"));
    f.show(inland);
    EXPECT_EQ(0, f.rows());
    EXPECT_TRUE(f.view->marineForecast().empty());

    // No place: the labels stay, the table reloads from a fresh data source.
    f.show(beach());
    auto before = f.view->marineDataSource();
    f.show(nullptr);
    EXPECT_EQ(f.view->cityStateLabel->text(), "Miami Beach, FL");
    EXPECT_NE(before, f.view->marineDataSource());
    EXPECT_EQ(0, f.rows());
    EXPECT_EQ(f.height(0), MarineView::kRowWithTideHeight) << "the rows measured keep the last place";
}

TEST(MarineView, ScrollingFadesTheLowestFifthAndSendsItsBeacons)
{
    Fixture f;
    auto place = beach();
    // Enough days to scroll.
    auto marine = place->beachAndBoatForecast();
    auto list = marine->marineForecastArray();
    for (int day = 2; day < 8; ++day)
        list.push_back(forecast(kJune12 + (24 * day + 14) * kHour, "Afternoon"));
    marine->setMarineForecastArray(list);
    f.show(place);
    EXPECT_FALSE(f.view->tableViewFade->layer()->mask());

    f.driver.scrollBy(f.view->marineTable, { 0, 200 });
    auto mask = f.view->tableViewFade->layer()->mask();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->frame(), f.view->tableViewFade->bounds());
    // A flick comes to rest further down, further down again, then higher up; the beacons are
    // rate-limited to one in two seconds.
    auto& table = *f.view->marineTable;
    for (double offset : { 200.0, 300.0, 300.0, 150.0 }) {
        table.setContentOffset({ 0, offset });
        f.view->scrollViewDidEndDecelerating(table);
        f.env.fastForwardBy(3);
    }
    EXPECT_EQ(f.beacons.names(),
        (Strings { "inseason:marine:scrolled-down", "inseason:marine:scrolled-down", "inseason:marine:scrolled-up" }));
}

TEST(MarineView, TheSampleBeachHasTidesInItsFirstTwoDays)
{
    Fixture f;
    auto place = beach();
    place->setBeachAndBoatForecast(
        NRVModelFactory::sharedInstance()->beachAndBoatForecastFromJSON(NRVSampleDocument("marine/USFL0481.json")));
    ASSERT_TRUE(place->beachAndBoatForecast());
    f.show(place);
    ASSERT_EQ(6, f.rows());
    std::vector<double> heights;
    for (int row = 0; row < 6; ++row)
        heights.push_back(f.height(row));
    EXPECT_EQ(heights, (std::vector<double> { 97, 97, 97, 97, 76, 76 }));
}

// On each phone the page fills the seasonal tab's content area, under the status bar, the header
// and the section buttons; its list reaches the screen's bottom and scrolls to its last forecast whole.
TEST(MarineView, TheListFillsThePageAndScrollsToItsLastRowOnBothPhones)
{
    struct Phone {
        double height;
        const char* reference;
    };
    constexpr double kContentTop = 20 + 44 + 42;
    for (auto phone : { Phone { 568, "MarinePageEnd568.png" }, Phone { 480, "MarinePageEnd480.png" } }) {
        SCOPED_TRACE(phone.height);
        Fixture f(phone.height, { 0, kContentTop, 320, phone.height - kContentTop });
        auto place = beach();
        place->setBeachAndBoatForecast(
            NRVModelFactory::sharedInstance()->beachAndBoatForecastFromJSON(NRVSampleDocument("marine/USFL0481.json")));
        f.show(place);
        auto& table = *f.view->marineTable;
        auto list = table.convertRectToView(table.bounds(), nullptr);
        EXPECT_DOUBLE_EQ(list.maxY(), phone.height);
        auto last = platform::IndexPath::indexPathForRowInSection(f.rows() - 1, 0);
        f.driver.scrollTableToRow(f.view->marineTable, last);
        f.env.fastForwardBy(1);
        auto row = table.convertRectToView(table.rectForRowAtIndexPath(last), nullptr);
        EXPECT_LE(row.maxY(), list.maxY() + 0.01) << "the last forecast shows whole";
        EXPECT_GE(row.y(), list.y());
        EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / phone.reference));
    }
}

// The page as it looks, against its reference.
TEST(MarineView, Screenshot)
{
    Fixture f;
    f.show(beach());
    EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "MarinePage.png"));
}

} // namespace
