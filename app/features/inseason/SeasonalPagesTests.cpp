/*
 * Tests the level bar on its own and then the pollen and flu pages inside a window, with a fake
 * transport and a controlled clock. A shared fixture answers the map requests, records them and
 * shows the page; a test then hands the page a location directly and moves the clock on so that
 * animations finish. Bar lengths are compared with fractions of the track, and requests, beacons
 * and log lines with expected lists and texts. Failures must be chosen before the page is shown,
 * because showing it already requests the maps. The last tests cover device time zones, the page's
 * lifetime and reference pictures.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVFluActivityEntry.h"
#include "app/data/NRVFluActivityForecast.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVModelFactory.h"
#include "app/data/NRVPollenInformation.h"
#include "app/data/NRVSampleDocument.h"
#include "app/features/inseason/AnimateBarView.h"
#include "app/features/inseason/FluActivityViewController.h"
#include "app/features/inseason/PollenViewController.h"
#include "app/services/NRVFormattingService.h"
#include "app/shell/NRVShellTestSupport.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PixelBuffer.h"
#include "platform/intl/TimeZone.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/PhoneZones.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "tools/sampleservice/SampleSeasonalRoutes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

// Reference pictures of these screens; remade as the README says.
static const std::filesystem::path kReferences
    = std::filesystem::path(NRV_SOURCE_DIR) / "app/features/inseason/testdata";

namespace {

using platform::FakeTransport;
using platform::TestEnvironment;
using Strings = std::vector<std::string>;

constexpr double kDay = 86400;

// Rounds to hundredths, so that a product such as 294 * 0.842 = 247.548 can be compared with
// 247.55.
double round2(double value) { return std::round(value * 100) / 100; }

// The length a bar shows is the width of its clipping gradient view; the coloured run inside it
// stays at full length.
double shownLength(const AnimateBarView& bar) { return bar.gradientView()->frame().size.width; }

// Encodes a real PNG, since the page decodes the body it receives and would treat made-up bytes as
// a missing map. At 44 by 30 it is easily told from the sample service's maps of 440 by 297.
std::string mapPicture()
{
    platform::PixelBuffer pixels(44, 30);
    auto bytes = platform::Image::imageWithPixels(std::move(pixels))->pngData();
    return std::string(bytes.begin(), bytes.end());
}

TEST(AnimateBarView, TakesItsDefaultsAndSplitsCaptionAndTrack)
{
    TestEnvironment env;
    // Zeros for length share and font size select the defaults checked below; a track of 0.82 on a
    // width of 200 is 164 long.
    auto defaults = AnimateBarView::create(platform::Rect(0, 0, 200, 10), 0, 0, 0);
    EXPECT_DOUBLE_EQ(defaults->barLengthPercent(), 0.82);
    EXPECT_DOUBLE_EQ(defaults->fontSize(), 12);
    EXPECT_DOUBLE_EQ(defaults->barLength(), 164);

    auto barView = AnimateBarView::create(platform::Rect(0, 0, 294, 9.5), 0.842, 1, 10);
    auto& bar = *barView;
    // The caption takes what the track leaves: 294 * 0.158 = 46.452. The track starts there and is
    // 294 * 0.842 = 247.548 long.
    EXPECT_EQ(round2(bar.label()->frame().size.width), 46.45);
    EXPECT_EQ(round2(bar.backgroundView()->frame().origin.x), 46.45);
    EXPECT_EQ(round2(bar.backgroundView()->frame().size.width), 247.55);
    // The inset keeps the track off the top and bottom.
    EXPECT_DOUBLE_EQ(bar.backgroundView()->frame().origin.y, 2);
    EXPECT_DOUBLE_EQ(bar.backgroundView()->frame().size.height, 6.5);
    // Full length before any animation, so the gradient covers the track exactly.
    EXPECT_EQ(bar.gradientView()->frame(), bar.backgroundView()->frame());
    ASSERT_EQ(bar.subviews().size(), 3u);
    EXPECT_EQ(bar.subviews()[0], bar.label());
    EXPECT_EQ(bar.label()->baselineAdjustment(), platform::BaselineAdjustment::AlignBaselines);
    EXPECT_TRUE(bar.gradientView()->clipsToBounds());
    // A new bar shows the whole run until its first animation.
    EXPECT_EQ(round2(shownLength(bar)), 247.55);

    bar.animateGradientViewToPercent(0.5);
    // One second is enough for the animation to end, so the width read next is the final one:
    // 247.548 / 2 = 123.774.
    env.fastForwardBy(1.0);
    EXPECT_EQ(round2(shownLength(bar)), 123.77);
    // The run inside keeps the full length: a half bar shows the first half of the colours.
    EXPECT_EQ(round2(bar.gradientView()->subviews()[0]->frame().size.width), 247.55);
    bar.setText("Today");
    EXPECT_EQ(bar.label()->text(), "Today");
}

// A place with three pollen days (tree, weed, grass levels) from the test's start date.
std::shared_ptr<NRVLocation> place(const std::string& country, const std::string& zone,
    std::vector<std::array<uint32_t, 3>> days = { { 0, 1, 3 }, { 2, 2, 3 }, { 4, 3, 3 } })
{
    // Any country code other than US gives the Canadian texts, yet the pollen days are added
    // either way. A test can thus show that the country alone decides against a report.
    auto location = std::make_shared<NRVLocation>();
    location->setCountryCode(country);
    location->setCity(std::string(country == "US" ? "Atlanta" : "Toronto"));
    location->setState(std::string(country == "US" ? "GA" : "ON"));
    location->setCountry(std::string(country == "US" ? "United States" : "Canada"));
    location->setTimeZone(platform::TimeZone::named(zone));
    auto pollen = std::make_shared<NRVPollenInformation>();
    // The first entry of `days` falls on the start date and the following ones a day later each.
    double day = TestEnvironment::kStartDate;
    for (auto& levels : days) {
        platform::Date date(day);
        // The three types of one entry share a date, so together they make one forecast day.
        pollen->addPollenValueDescriptionTypeForDate(levels[0], "", "TREEPOLLEN", date);
        pollen->addPollenValueDescriptionTypeForDate(levels[1], "", "WEEDPOLLEN", date);
        pollen->addPollenValueDescriptionTypeForDate(levels[2], "", "GRASSPOLLEN", date);
        day += kDay;
    }
    location->setPollenData(pollen);
    return location;
}

// Sets up one page of either kind with its transport, beacon recorder and window. Construction
// only prepares the answers, so a test can still change them, and show() then puts the page on
// screen.
template <typename Page> struct PageFixture {
    explicit PageFixture(platform::TimeInterval start = TestEnvironment::kStartDate)
        : env(start)
    {
        // Runs for each request and reads the fixture's sets at that moment, so changing them
        // later affects later requests. It holds the fixture's address, which is why the fixture
        // has to stay where it was made.
        env.transport()->setResponder([this](const platform::HTTPRequest& request) -> std::optional<FakeTransport::Answer> {
            auto path = request.url().path();
            // Requests other than maps get an empty 204 and are not recorded, which keeps
            // `requested` a plain list of map paths.
            if (!path.starts_with("/images/"))
                return FakeTransport::Answer { 204, "", {}, 0, std::nullopt };
            // Recorded before the outcome is chosen, so a map that fails still counts as
            // requested.
            requested.push_back(path);
            if (failing.contains(path))
                return FakeTransport::Answer::failure(-1004);
            // A successful status with a body that is no picture, which reaches the decoding step
            // rather than the failure callback.
            if (notPictures.contains(path))
                return FakeTransport::Answer { 200, "<html>maintenance</html>", {}, 0, std::nullopt };
            if (sampleMaps) {
                // A path the sample service does not know becomes a 404, so a wrong map path shows
                // up as a missing map.
                auto sample = SampleSeasonalRoutes::answerFor({ "GET", path, "", {}, "" });
                if (!sample)
                    return FakeTransport::Answer { 404, "", {}, 0, std::nullopt };
                return FakeTransport::Answer { sample->statusCode, sample->body, {}, 0, std::nullopt };
            }
            return FakeTransport::Answer { 200, picture, {}, 0, std::nullopt };
        });
    }

    void show()
    {
        // The beacon service reads its configuration at its first turn.
        NRVBeaconService::sharedInstance();
        // Lets that first turn pass before the page appears, so the beacon of the page's first
        // display finds the configuration in place.
        env.runUntilIdle();
        // Installed before the page exists, so that the calls the page makes to the root screen
        // are recorded from the start.
        root = NRVFakeAppDelegate::install();
        page = NRVBaseViewController::viewControllerFromNib<Page>();
        window->setRootViewController(page);
        window->makeKeyAndVisible();
        // Delivers the answers to the map requests, so tests begin with the maps loaded or failed.
        env.runUntilIdle();
    }

    std::shared_ptr<AnimateBarView> bar(size_t i) const { return page->barImageView()[i]; }

    // Declared first and so destroyed last: the page, the window and the recorder go while the
    // environment still exists.
    TestEnvironment env;
    NRVBeaconRecorder beacons;
    // Paths for which the connection fails. A path in both sets fails, because this set is looked
    // up first.
    std::set<std::string> failing;
    std::set<std::string> notPictures;
    Strings requested;
    std::string picture { mapPicture() };
    // Answers with the sample data service's drawn maps instead of `picture`.
    bool sampleMaps { false };
    std::shared_ptr<NRVFakeRootScreen> root;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    platform::ScreenDriver driver { window };
    std::shared_ptr<Page> page;
};

using PollenFixture = PageFixture<PollenViewController>;
using FluFixture = PageFixture<FluActivityViewController>;

// Covers the first display, a repeated load and a place abroad in sequence, each step building on
// the page left by the one before.
TEST(PollenViewController, LoadsItsMapsAndBarsAndShowsTheNoReportViewOutsideTheUnitedStates)
{
    PollenFixture f;
    f.show();
    // The order matters here too: tree, weed and then grass, as the pages stand.
    EXPECT_EQ(f.requested, (Strings { "/images/maps/pt_BR/health/tree_pol_440x297.jpg",
                               "/images/maps/pt_BR/health/rag_pol_440x297.jpg",
                               "/images/maps/pt_BR/health/grass_pol_440x297.jpg" }));
    EXPECT_TRUE(f.page->treeImageView->image() && f.page->weedImageView->image() && f.page->grassImageView->image());
    EXPECT_TRUE(f.page->activityIndicator->isHidden());
    // Three pages of 300 make the 900; the height is that of one page.
    EXPECT_EQ(f.page->reportScrollView->contentSize(), (platform::Size { 900, 328 }));
    EXPECT_EQ(f.page->scrollView->contentSize(), (platform::Size { 320, 620 }));
    // The bars start at y 31, 48.5 and 66, and they must be children of the graph view whose width
    // sets theirs.
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(f.bar(i));
        EXPECT_EQ(f.bar(i)->superview(), f.page->graphView);
        EXPECT_EQ(f.bar(i)->frame(),
            platform::Rect(13, 31 + 17.5 * double(i), f.page->graphView->frame().size.width - 26, 9.5));
    }
    EXPECT_EQ(f.beacons.names(), Strings { "inseason:pollen:displayed" });

    // Loading again asks only for missing maps, and with none missing the spinner stays still.
    f.page->loadImages();
    // Checked before the loop runs again, because a spinner started by mistake could already be
    // stopped once the loop is idle.
    EXPECT_FALSE(f.page->activityIndicator->isAnimating());
    f.env.runUntilIdle();
    EXPECT_EQ(f.requested.size(), 3u);
    EXPECT_TRUE(f.page->activityIndicator->isHidden());

    // This place has three days of pollen data like the American one, so it is the country that
    // brings up the no-report view.
    f.page->locationDataChanged(place("CA", "America/Toronto"));
    EXPECT_FALSE(f.page->noReportView->isHidden());
    EXPECT_TRUE(f.page->pollenView->isHidden());
    EXPECT_TRUE(f.page->pageControl->isHidden());
    // Abroad the country follows the city, while a place in the United States is shown with its
    // state.
    EXPECT_EQ(f.page->locationLabel->text(), "Toronto, Canada");
}

// The default tree levels 0, 2 and 4 test the two ends and the middle of the scale: an empty bar,
// half a track and a full one.
TEST(PollenViewController, FillsThreeDaysOfTheTreeLevels)
{
    PollenFixture f;
    f.show();
    f.page->locationDataChanged(place("US", "America/New_York"));
    // The bars animate to their lengths, so the clock has to move before they are measured.
    f.env.fastForwardBy(1);
    EXPECT_TRUE(f.page->noReportView->isHidden());
    EXPECT_FALSE(f.page->pollenView->isHidden());
    EXPECT_FALSE(f.page->pageControl->isHidden());
    EXPECT_EQ(f.page->locationLabel->text(), "Atlanta, GA");
    EXPECT_EQ(f.page->nationalLabel->text(), "Tree Pollen");
    // 08:00 in New York is not evening.
    EXPECT_EQ(f.bar(0)->text(), "Today");
    EXPECT_EQ(f.bar(1)->text(), NRVFormattingService::formatTimeDateMonth(platform::Date(TestEnvironment::kStartDate + kDay)));
    // The track length is read from the bar, so the expectations hold for whatever width the graph
    // view has.
    double track = f.bar(0)->barLength();
    EXPECT_DOUBLE_EQ(shownLength(*f.bar(0)), 0);
    EXPECT_DOUBLE_EQ(shownLength(*f.bar(1)), track / 2);
    EXPECT_DOUBLE_EQ(shownLength(*f.bar(2)), track);
}

TEST(PollenViewController, CaptionsEveningsFewDaysAndOddLevels)
{
    // 20:00 UTC is 16:00 in New York.
    PollenFixture f(TestEnvironment::kStartDate + 8 * 3600);
    f.show();
    // A single day whose tree level 9 lies outside 0 to 4: the first bar keeps its caption but has
    // no length, and the other two have no day at all.
    f.page->locationDataChanged(place("US", "America/New_York", { { 9, 1, 1 } }));
    f.env.fastForwardBy(1);
    EXPECT_EQ(f.bar(0)->text(), "Tonight");
    EXPECT_TRUE(f.env.log().contains("Unexpected Value for Pollen Activity"));
    // Days the forecast lacks stay empty and without caption.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(shownLength(*f.bar(i)), 0) << i;
    // An empty caption separates a day without forecast from a day with level 0, which has the
    // same length but keeps its name.
    EXPECT_EQ(f.bar(1)->text(), "");
    EXPECT_EQ(f.bar(2)->text(), "");
}

TEST(PollenViewController, PagingChoosesThePollenTypeAndShowsTheErrorOfAMissingMap)
{
    PollenFixture f;
    // Set before show(), which is when the maps are requested for the first time.
    f.failing.insert("/images/maps/pt_BR/health/grass_pol_440x297.jpg");
    f.show();
    EXPECT_FALSE(f.page->grassImageView->image());
    // The tree map loaded: no error on page 0.
    EXPECT_DOUBLE_EQ(f.page->errorLabel->alpha(), 0);
    f.page->locationDataChanged(place("US", "America/New_York"));
    f.env.fastForwardBy(1);
    // Drops the calls made while the page appeared and got its place, so that the later check sees
    // just those of the swipe.
    f.root->calls.clear();

    // Remembers how many beacons there were, so that `paged` holds those sent by the first swipe
    // and nothing earlier.
    auto before = f.beacons.names().size();
    f.driver.swipeScrollViewToPage(f.page->reportScrollView, 1);
    f.env.fastForwardBy(1);
    auto names = f.beacons.names();
    Strings paged(names.begin() + long(before), names.end());
    // The configuration names the swipe to the left and the weed beacon (its rules keep one firing).
    ASSERT_FALSE(paged.empty());
    EXPECT_EQ(paged.front(), "inseason:pollen:swipe-left");
    // Looked up anywhere in the list, since other beacons may follow the swipe; the one for the
    // swipe itself must come first.
    EXPECT_NE(std::find(paged.begin(), paged.end(), "inseason:pollen:weed:displayed"), paged.end());
    EXPECT_EQ(f.page->currentPollenType(), 1);
    EXPECT_EQ(f.page->pageControl->currentPage(), 1);
    EXPECT_EQ(f.page->nationalLabel->text(), "Weed Pollen");
    double track = f.bar(0)->barLength();
    // The weed levels are 1, 2 and 3, so the first bar drops to a quarter and the last to three
    // quarters without a new location being delivered.
    EXPECT_DOUBLE_EQ(shownLength(*f.bar(0)), track / 4);
    EXPECT_DOUBLE_EQ(shownLength(*f.bar(2)), track * 3 / 4);
    // One swipe refreshes the slot once; the exact comparison also catches a second refresh.
    EXPECT_EQ(f.root->calls, Strings { "slot inseason.pollen refresh" });

    f.driver.swipeScrollViewToPage(f.page->reportScrollView, 2);
    // 0.1 s is the length of the error label's fade, so its alpha has just reached the end value.
    f.env.fastForwardBy(0.1);
    EXPECT_DOUBLE_EQ(f.page->errorLabel->alpha(), 1);
    // Returning to a page whose map did load has to hide the error again: the label belongs to the
    // page in view, not to the load as a whole.
    f.driver.swipeScrollViewToPage(f.page->reportScrollView, 0);
    f.env.fastForwardBy(0.1);
    EXPECT_DOUBLE_EQ(f.page->errorLabel->alpha(), 0);
    EXPECT_EQ(f.page->nationalLabel->text(), "Tree Pollen");

    // The next appearance asks again for the missing map only.
    f.requested.clear();
    // The failed map still has no picture and is therefore requested again, while the two loaded
    // ones are left alone.
    f.page->loadImages();
    f.env.runUntilIdle();
    EXPECT_EQ(f.requested, Strings { "/images/maps/pt_BR/health/grass_pol_440x297.jpg" });
}

TEST(PollenViewController, AZeroWidthPagerGivesTheFirstPage)
{
    PollenFixture f;
    f.show();
    // With no width an offset cannot be divided into pages, so the page must fall back to the
    // first one.
    f.page->reportScrollView->setFrame(platform::Rect(10, 152, 0, 328));
    // Called directly, because a pager without width cannot be swiped.
    f.page->scrollViewDidEndDecelerating(*f.page->reportScrollView);
    EXPECT_EQ(f.page->currentPollenType(), 0);
    EXPECT_EQ(f.page->pageControl->currentPage(), 0);
}

// A flu report of the given level texts, one a week back from the start date.
std::shared_ptr<NRVLocation> fluPlace(const Strings& levels)
{
    // Brings pollen data along as well; the flu page is given its own report on top.
    auto location = place("US", "America/New_York");
    auto forecast = std::make_shared<NRVFluActivityForecast>();
    // Index 0 is the newest report, dated on the start date, index 1 is seven days older, and so
    // on.
    for (size_t i = 0; i < levels.size(); ++i)
        forecast->addFluForecastEntry(std::make_shared<NRVFluActivityEntry>(
            platform::Date(TestEnvironment::kStartDate - 7 * kDay * double(i)), levels[i]));
    location->setFluForecast(forecast);
    return location;
}

TEST(FluActivityViewController, ShowsTheNoReportViewWithoutAForecastAndFillsItsBarsWithOne)
{
    FluFixture f;
    f.show();
    // The flu page has a single map and so makes one request, where the pollen page makes three.
    EXPECT_EQ(f.requested, Strings { "/images/maps/health/map_flu_ltst_4namus_enus_600x405.jpg" });
    EXPECT_TRUE(f.page->fluReportImageView->image());
    EXPECT_EQ(f.beacons.names(), Strings { "inseason:flu:displayed" });
    for (size_t i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(f.bar(i)->frame().origin.y, 31 + 17.5 * double(i));
    EXPECT_TRUE(f.page->shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft));

    // Being in the United States is not enough here: without a flu forecast the no-report view
    // appears and the content shrinks to a height of 317.
    f.page->locationDataChanged(place("US", "America/New_York"));
    EXPECT_FALSE(f.page->noReportView->isHidden());
    EXPECT_TRUE(f.page->fluView->isHidden());
    EXPECT_DOUBLE_EQ(f.page->scrollView->contentSize().height, 317);

    // Four reports for six bars, with "Pandemic" as a level the page does not know. This tests an
    // unknown text and missing weeks together.
    f.page->locationDataChanged(fluPlace({ "Regional", "Sporadic", "Pandemic", "Widespread" }));
    f.env.fastForwardBy(1);
    EXPECT_TRUE(f.page->noReportView->isHidden());
    EXPECT_DOUBLE_EQ(f.page->scrollView->contentSize().height, 850);
    double track = f.bar(0)->barLength();
    // Regional is three quarters, Sporadic one quarter and Widespread the whole track. The unknown
    // level gives 0, as do the two bars without a report.
    const double expected[] = { track * 3 / 4, track / 4, 0, track, 0, 0 };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(shownLength(*f.bar(i)), expected[i]) << i;
    EXPECT_EQ(f.bar(0)->text(), NRVFormattingService::formatTimeDateMonth(platform::Date(TestEnvironment::kStartDate)));
    EXPECT_EQ(f.bar(4)->text(), "");
    EXPECT_TRUE(f.env.log().contains("Unexpected Value for Flu Activity"));
    // One log line for each of the four reports, the unknown level included.
    EXPECT_EQ(f.env.log().count("flu forecast: "), 4u);
}

// The bars stand under the place's days wherever the phone is: pollen days dated 07:00 at the place
// fall on the next day at UTC+14, flu reports dated 03:00 at the place on the day before at UTC-11.
TEST(SeasonalPages, BarsNameThePlacesDaysWhereverThePhoneIs)
{
    // The start date is 08:00 in New York, or 12:00 UTC. An hour earlier is 11:00 UTC, which is
    // already 01:00 on the next day at UTC+14.
    constexpr double kSevenAtThePlace = TestEnvironment::kStartDate - 3600;
    // 03:00 in New York is 07:00 UTC, which is still 20:00 on the day before at UTC-11.
    constexpr double kThreeAtThePlace = TestEnvironment::kStartDate - 5 * 3600;
    auto pollen = [&](const platform::TimeZone& phone) -> std::shared_ptr<platform::Image> {
        SCOPED_TRACE(phone.name());
        PollenFixture f;
        // Set once the fixture exists and before the page is shown, so that the page is built and
        // filled under the phone's zone.
        platform::TimeZone::setDeviceForTesting(phone);
        f.show();
        auto location = place("US", "America/New_York");
        // Replaces the days that place() added, whose 08:00 dates are not the hour wanted here.
        // Tree levels 1 to 3 give three bars of different lengths.
        auto data = std::make_shared<NRVPollenInformation>();
        for (uint32_t day = 0; day < 3; ++day)
            data->addPollenValueDescriptionTypeForDate(
                day + 1, "", "TREEPOLLEN", platform::Date(kSevenAtThePlace + kDay * day));
        location->setPollenData(data);
        f.page->locationDataChanged(location);
        f.env.fastForwardBy(1);
        // The captions are fixed texts on purpose: computing them with the formatting service
        // could repeat the very zone mistake the test looks for.
        EXPECT_EQ((Strings { f.bar(0)->text(), f.bar(1)->text(), f.bar(2)->text() }),
            (Strings { "Today", "Jun 16", "Jun 17" }));
        // The whole window is drawn, so a difference between zones is caught anywhere on the page
        // and not just in the captions.
        return platform::ScreenRenderer::renderWindowImage(*f.window, 2);
    };
    EXPECT_TRUE(platform::drawsTheSameInEveryPhoneZone("PollenPage", pollen));

    auto flu = [&](const platform::TimeZone& phone) -> std::shared_ptr<platform::Image> {
        SCOPED_TRACE(phone.name());
        FluFixture f;
        platform::TimeZone::setDeviceForTesting(phone);
        f.show();
        auto location = place("US", "America/New_York");
        auto report = std::make_shared<NRVFluActivityForecast>();
        // Weeks run backwards from Jun 15, giving Jun 8 and Jun 1; a formatter using the phone's
        // zone at UTC-11 would show Jun 14 instead.
        for (int week = 0; week < 3; ++week)
            report->addFluForecastEntry(
                std::make_shared<NRVFluActivityEntry>(platform::Date(kThreeAtThePlace - 7 * kDay * week), "Regional"));
        location->setFluForecast(report);
        f.page->locationDataChanged(location);
        f.env.fastForwardBy(1);
        EXPECT_EQ((Strings { f.bar(0)->text(), f.bar(1)->text(), f.bar(2)->text() }),
            (Strings { "Jun 15", "Jun 8", "Jun 1" }));
        return platform::ScreenRenderer::renderWindowImage(*f.window, 2);
    };
    EXPECT_TRUE(platform::drawsTheSameInEveryPhoneZone("FluPage", flu));
}

TEST(FluActivityViewController, AFailedOrNonPictureMapShowsTheErrorLabel)
{
    // The first round breaks the connection and the second answers 200 with a page of text. Both
    // must end alike: no picture, the error shown and the spinner hidden.
    for (bool failed : { true, false }) {
        FluFixture f;
        (failed ? f.failing : f.notPictures).insert(FluActivityViewController::kMapPath);
        f.show();
        f.env.fastForwardBy(0.1);
        EXPECT_FALSE(f.page->fluReportImageView->image()) << failed;
        EXPECT_DOUBLE_EQ(f.page->errorLabel->alpha(), 1) << failed;
        EXPECT_TRUE(f.page->activityIndicator->isHidden()) << failed;
    }
}

TEST(SeasonalPages, AFinishedPageIsNotKeptAliveByItsMapRequestOrItsListening)
{
    PollenFixture f;
    // Replaces the fixture's answers before show(), so the map requests get no answer and are
    // still open when the page is let go.
    f.env.transport()->setResponder(
        [](const platform::HTTPRequest&) -> std::optional<FakeTransport::Answer> { return std::nullopt; });
    f.show();
    // The window and the fixture hold the page. Once both let go, a strong reference in a request
    // callback or in the location listening would keep this pointer from expiring.
    std::weak_ptr<PollenViewController> weak = f.page;
    f.window->setRootViewController(nullptr);
    f.page = nullptr;
    // Gives work already queued a turn to finish and release what it holds before the check.
    f.env.runUntilIdle();
    EXPECT_TRUE(weak.expired());
}

// The pages as they look, against their references.
TEST(SeasonalPages, Screenshots)
{
    {
        // The sample service's Atlanta document and maps.
        PollenFixture f;
        // Set before show(), since the maps are fetched then and are not requested again once they
        // have loaded.
        f.sampleMaps = true;
        f.show();
        auto atlanta = NRVModelFactory::sharedInstance()->modelUsingJSON(NRVSampleDocument("aggregate/USGA0028.json"));
        // Stops here when the document cannot be read, because the page would otherwise be given
        // no place at all.
        ASSERT_TRUE(atlanta);
        f.page->locationDataChanged(atlanta);
        f.env.fastForwardBy(1);
        EXPECT_TRUE(f.page->noReportView->isHidden());
        // The size proves that the sample service's map arrived and not the small default picture
        // of 44 by 30.
        EXPECT_EQ(f.page->treeImageView->image()->size(), (platform::Size { 440, 297 }));
        // Tree levels 3, 2 and 4 of the document.
        double track = f.bar(0)->barLength();
        // The lengths are checked before the picture, so a wrong level is reported as a number and
        // not just as a differing image.
        EXPECT_DOUBLE_EQ(shownLength(*f.bar(0)), track * 3 / 4);
        EXPECT_DOUBLE_EQ(shownLength(*f.bar(1)), track / 2);
        EXPECT_DOUBLE_EQ(shownLength(*f.bar(2)), track);
        EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "PollenPage.png"));
    }
    {
        // A fixture of its own, so nothing from the pollen page carries over. Its map is the
        // default picture, as sampleMaps stays false.
        FluFixture f;
        f.show();
        f.page->locationDataChanged(
            fluPlace({ "Widespread", "Regional", "Local Activity", "Sporadic", "No Activity" }));
        // The reference shows the bars at rest, so the animation has to end before the comparison;
        // with five reports, the sixth bar stays empty.
        f.env.fastForwardBy(1);
        EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "FluPage.png"));
    }
}

} // namespace
