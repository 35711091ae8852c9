/*
 * Runs the seasonal tab controller inside a window on a simulated environment and checks its
 * segments, page indexes, visible page, slot names and beacons. `configure` publishes a tab
 * configuration to the shared remote config service, and `Fixture` then loads the controller from
 * its nib and lets pending work finish. Tests act through `deliver`, which hands over a place with
 * or without marine data, and `tapSegment`, and read the result back through the fixture's query
 * methods. The tropical page comes from a process-wide factory, so a test can use a counting fake
 * or the real Storm Desk over a recording cache. Factory and configuration are shared state and
 * must be set before the controller loads.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/config/ApplicationConfigBuilder.h"
#include "app/config/NRVConfigurableApplicationSection.h"
#include "app/config/NRVConfigurableApplicationTab.h"
#include "app/config/NRVConfiguration.h"
#include "app/data/NRVBeachAndBoatForecast.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVMarineForecast.h"
#include "app/data/NRVModelFactory.h"
#include "app/data/NRVSampleDocument.h"
#include "app/data/NRVTide.h"
#include "app/data/NRVTropicalStorm.h"
#include "app/features/inseason/FluActivityViewController.h"
#include "app/features/inseason/InSeasonStormDeskPage.h"
#include "app/features/inseason/InSeasonStormPage.h"
#include "app/features/inseason/InSeasonViewController.h"
#include "app/features/inseason/PollenViewController.h"
#include "app/features/marine/MarineView.h"
#include "app/features/storms/NRVCachedImageIOS.h"
#include "app/features/storms/NRVImageGallery.h"
#include "app/features/storms/SDStormDeskCache.h"
#include "app/features/storms/SDViewToolController.h"
#include "app/services/NRVAppRemoteConfigServiceIOS.h"
#include "app/shell/NRVShellTestSupport.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/net/FakeTransport.h"
#include "platform/net/HTTPRequest.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tools/sampleservice/SampleSeasonalRoutes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

// Reference pictures of these screens; remade as the README says.
static const std::filesystem::path kReferences
    = std::filesystem::path(NRV_SOURCE_DIR) / "app/features/inseason/testdata";

namespace {

using platform::TestEnvironment;
using Strings = std::vector<std::string>;

// Takes the tropical page's place without fetching anything. Its view starts at 10 by 10, unlike
// the content area, so a test that finds the view filling that area knows the tab resized it.
class FakeStormPage : public InSeasonStormPage {
public:
    std::shared_ptr<platform::View> pageView() override { return view; }
    // Counts how often the tab asks for storm data: 2 once the fixture is up on the tropical page,
    // 3 after leaving that page and tapping back to it.
    void cacheStormDataByRegions() override { ++requests; }
    std::shared_ptr<platform::View> view = std::make_shared<platform::View>(platform::Rect { 0, 0, 10, 10 });
    int requests { 0 };
};

// The storm cache the Storm Desk asks: it records the requests; the test delivers the answers.
class RecordingStormCache : public SDStormDeskCache {
public:
    // The delegate is dropped, so no answer arrives by itself; the test calls the desk's
    // `activeStormDataUpdated` and `imageRetrieved` directly when it wants one.
    void setDelegate(std::weak_ptr<HurricaneImageCacheDelegate>) override { }
    void setTestMode(bool) override { }
    std::vector<std::string> availableImagesForType(int type) const override
    {
        // Type 0 has two image names, and other types get an empty list.
        return type == 0 ? Strings { "sat1", "sat2" } : Strings {};
    }
    // Each entry begins with a word for the kind of request. "storms" carries no argument, so the
    // test can count those entries by exact match.
    void cachedImageWithName(const std::string& name) override { requests.push_back("image " + name); }
    void requestActiveStormData() override { requests.push_back("storms"); }
    void cachedActiveStormImageWithStormIdCachedImageType(const std::string& stormId, int32_t kind) override
    {
        requests.push_back("map " + stormId + " " + std::to_string(kind));
    }
    void requestTropicalNews() override { }
    Strings requests;
};

// Publishes a configuration with one tab for the default region. A controller that is already
// loaded keeps its segments until the update notification is posted, so a test that changes the
// configuration midway must post it too.
void configure(const char* iconName, const Strings& sectionNames)
{
    auto tab = std::make_shared<NRVConfigurableApplicationTab>();
    tab->setTitle(std::string("inseason"));
    tab->setIconName(std::string(iconName));
    NRVConfigurableApplicationTab::Sections sections;
    // An empty list gives a tab without sections, which is how the tests reach the case of no
    // segments at all.
    for (auto& name : sectionNames) {
        auto section = std::make_shared<NRVConfigurableApplicationSection>();
        section->setSectionName(name);
        sections.push_back(section);
    }
    tab->setSections(std::move(sections));
    auto configuration = std::make_shared<NRVConfiguration>();
    configuration->setTabs({ tab });
    NRVAppRemoteConfigServiceIOS::sharedInstance()->setConfigurationsByRegion(
        { { ApplicationConfigBuilder::kDefaultRegion, configuration } });
}

// A place; with `marine` it has valid marine data (a forecast and a tide).
std::shared_ptr<NRVLocation> place(bool marine)
{
    // City and state matter to the tests: the marine page's label is expected to read "Miami
    // Beach, FL".
    auto location = std::make_shared<NRVLocation>();
    location->setCity(std::string("Miami Beach"));
    location->setState(std::string("FL"));
    location->setCountryCode(std::string("US"));
    location->setTimeZone(platform::TimeZone::named("America/New_York"));
    // Without marine data the forecast object is not set at all, rather than set with empty
    // arrays. With it, both arrays get one entry dated from the test clock's start, the tide 3600
    // seconds later.
    if (marine) {
        auto forecasts = std::make_shared<NRVBeachAndBoatForecast>();
        auto forecast = std::make_shared<NRVMarineForecast>();
        forecast->setDate(platform::Date(TestEnvironment::kStartDate));
        forecast->setName(std::string("Morning"));
        auto tide = std::make_shared<NRVTide>();
        tide->setDate(platform::Date(TestEnvironment::kStartDate + 3600));
        forecasts->setMarineForecastArray({ forecast });
        forecasts->setTideArray({ tide });
        location->setBeachAndBoatForecast(forecasts);
    }
    return location;
}

// One running tab with all it needs. Its default factory captures `this`, so a fixture has to stay
// where it was built and must not be copied or moved.
struct Fixture {
    Fixture(const char* iconName, const Strings& sections, InSeasonStormPage::Factory stormPage = {})
    {
        // The maps as the sample data service draws them.
        env.transport()->setResponder(
            [](const platform::HTTPRequest& request) -> std::optional<platform::FakeTransport::Answer> {
                // Only the path goes to the sample routes, always as a GET, so query, headers and
                // body have no influence on the answer. A path the routes don't know becomes a
                // 404.
                auto sample = SampleSeasonalRoutes::answerFor({ "GET", request.url().path(), "", {}, "" });
                if (!sample)
                    return platform::FakeTransport::Answer { 404, "", {}, 0, std::nullopt };
                return platform::FakeTransport::Answer { sample->statusCode, sample->body, {}, 0, std::nullopt };
            });
        // The member initializers have already run here, so `storms` exists before the factory can
        // be asked for it. The factory has to be replaced before the controller is created, or the
        // tab could pick up another page.
        InSeasonStormPage::factory() = stormPage ? std::move(stormPage) : [this] { return storms; };
        // The shared services are created and the loop drained before `configure`, so that
        // anything they queue on first use is done by then and cannot run after the test's own
        // configuration is in place.
        NRVBeaconService::sharedInstance();
        NRVAppRemoteConfigServiceIOS::sharedInstance();
        env.runUntilIdle();
        configure(iconName, sections);
        root = NRVFakeAppDelegate::install();
        tab = NRVBaseViewController::viewControllerFromNib<InSeasonViewController>();
        // Putting the controller in a visible window makes it load its view and appear. Both steps
        // ask the storm page for data when the tropical page is first.
        window->setRootViewController(tab);
        window->makeKeyAndVisible();
        env.runUntilIdle();
    }
    // The factory outlives the fixture. Left in place, the default lambda would point to a
    // destroyed object when the next controller is made.
    ~Fixture() { InSeasonStormPage::factory() = nullptr; }

    Strings titles() const
    {
        Strings all;
        for (int i = 0; i < tab->sectionButtons->numberOfSegments(); ++i)
            all.push_back(tab->sectionButtons->titleForSegmentAtIndex(i));
        return all;
    }
    std::vector<int> indexes() const
    {
        // The order is by page, not by segment: tropical, pollen, flu, marine. A page that is not
        // configured gives -1.
        return { tab->tropicalPageIndex(), tab->pollenPageIndex(), tab->fluPageIndex(), tab->marinePageIndex() };
    }
    int selected() const { return tab->sectionButtons->selectedSegmentIndex(); }
    void deliver(bool marine)
    {
        // Calls the controller directly, with no location service in between. The clock then moves
        // on half a second, because `shown` accepts a page only at full alpha.
        tab->locationDataChanged(place(marine));
        env.fastForwardBy(0.5);
    }
    void tapSegment(int index)
    {
        // The index is a position among the present segments, not a page constant, so the same
        // number can mean marine before a delivery and flu after it.
        tab->sectionButtons->tapSegmentAtIndex(index);
        env.fastForwardBy(0.5);
    }
    // Which page is on screen: "flu", "pollen", "tropical", "marine", or "" for none.
    std::string shown() const
    {
        // A page in the middle of a fade does not count, nor does one whose view is missing.
        auto visible = [](const std::shared_ptr<platform::View>& view) {
            return view && !view->isHidden() && view->alpha() == 1;
        };
        Strings on;
        if (tab->fluViewController() && visible(tab->fluViewController()->view()))
            on.push_back("flu");
        if (tab->pollenViewController() && visible(tab->pollenViewController()->view()))
            on.push_back("pollen");
        // This looks at the fake page's view, so it speaks for the default factory; the Storm Desk
        // test reads the alpha of the desk's own view instead.
        if (tab->stormDesk() && visible(storms->view))
            on.push_back("tropical");
        if (visible(tab->marineView()))
            on.push_back("marine");
        // Two visible pages give the empty string as well, so a test that expects one name also
        // proves that the others are out of sight.
        return on.size() == 1 ? on[0] : std::string();
    }
    Strings slots() const
    {
        Strings names;
        // Reads the fake root's call log, where "slot inseason.flu" becomes "inseason.flu".
        // Repeats and order are kept from the start of the fixture; clearing the beacons does not
        // shorten this list.
        for (auto& call : root->calls) {
            if (call.starts_with("slot "))
                names.push_back(call.substr(5));
        }
        return names;
    }

    // Declared first so that it is built before the window, the pages and the controller, and
    // destroyed after them.
    TestEnvironment env;
    NRVBeaconRecorder beacons;
    std::shared_ptr<FakeStormPage> storms = std::make_shared<FakeStormPage>();
    std::shared_ptr<NRVFakeRootScreen> root;
    // Screenshots are taken of this window, so a change of its size changes what the reference
    // pictures are compared with.
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    // Built from `window`, which therefore has to be declared before it.
    platform::ScreenDriver driver { window };
    std::shared_ptr<InSeasonViewController> tab;
};

TEST(InSeasonViewController, TheIconNameChoosesTheFirstPage)
{
    // The name must match exactly: the flu name with one trailing space already falls back to
    // tropical, as do an unknown name and no name.
    const std::pair<std::optional<std::string>, int> cases[] = {
        { "InSeason Hurricane Tab Icon", InSeasonViewController::Tropical },
        { "InSeason Flu Tab Icon", InSeasonViewController::Flu },
        { "InSeason Pollen Tab Icon", InSeasonViewController::Pollen },
        { "InSeason Flu Tab Icon ", InSeasonViewController::Tropical },
        { "Weather Tab Icon", InSeasonViewController::Tropical },
        { std::nullopt, InSeasonViewController::Tropical },
    };
    for (auto& [name, page] : cases)
        EXPECT_EQ(InSeasonViewController::defaultPageForIconName(name), page) << name.value_or("(none)");
}

TEST(InSeasonViewController, SegmentsStandInTheConfiguredOrderAndTheFirstPageShows)
{
    struct Case {
        const char* icon;
        Strings sections;
        Strings titles;
        // A page without a segment is -1, so { 1, 0, -1, -1 } means tropical second, pollen first,
        // and neither flu nor marine.
        std::vector<int> indexes; // tropical, pollen, flu, marine
        int selected;
        const char* shown;
    };
    const Case cases[] = {
        { "InSeason Hurricane Tab Icon", { "tropical", "pollen", "flu", "marine" },
            { "Tropical", "Pollen", "Flu", "Marine" }, { 0, 1, 2, 3 }, 0, "tropical" },
        { "InSeason Flu Tab Icon", { "tropical", "pollen", "flu", "marine" }, { "Tropical", "Pollen", "Flu", "Marine" },
            { 0, 1, 2, 3 }, 2, "flu" },
        // A section after the marine one has its own position, so pollen selects and shows itself.
        { "InSeason Pollen Tab Icon", { "marine", "pollen" }, { "Marine", "Pollen" }, { -1, 1, -1, 0 }, 1, "pollen" },
        // The flu icon without a flu section falls back to pollen; unknown sections are skipped.
        { "InSeason Flu Tab Icon", { "pollen", "surf", "tropical" }, { "Pollen", "Tropical" }, { 1, 0, -1, -1 }, 0,
            "pollen" },
        { "Something Else", { "flu", "tropical" }, { "Flu", "Tropical" }, { 1, -1, 0, -1 }, 1, "tropical" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.icon + std::string(" ") + std::to_string(c.sections.size()));
        // A new fixture for each case publishes that case's configuration and loads a new
        // controller. The previous one is gone by then, so it cannot clear the factory this one
        // sets.
        Fixture f(c.icon, c.sections);
        EXPECT_EQ(f.titles(), c.titles);
        EXPECT_EQ(f.indexes(), c.indexes);
        EXPECT_EQ(f.selected(), c.selected);
        EXPECT_EQ(f.shown(), c.shown);
    }
}

TEST(InSeasonViewController, PagesAreMadeOnFirstUseAndSwitchWithTheirBeacons)
{
    Fixture f("InSeason Hurricane Tab Icon", { "tropical", "pollen", "flu", "marine" });
    // The tropical page is first here, so the other three pages must not exist until their
    // segments are tapped.
    EXPECT_FALSE(f.tab->fluViewController());
    EXPECT_FALSE(f.tab->pollenViewController());
    EXPECT_FALSE(f.tab->marineView());
    EXPECT_EQ(f.storms->requests, 2) << "loaded on view load and again on appearing";
    EXPECT_EQ(f.storms->view->superview(), f.tab->contentView);
    EXPECT_EQ(f.storms->view->frame(), platform::Rect({ 0, 0 }, f.tab->contentView->bounds().size));
    EXPECT_TRUE(f.slots().empty()) << "no slot name before location data";

    // Drops the beacons sent while loading, so the list below holds just what the taps cause.
    f.beacons.clear();
    f.tapSegment(1);
    ASSERT_TRUE(f.tab->pollenViewController());
    EXPECT_EQ(f.tab->pollenViewController()->parentViewController(), f.tab);
    EXPECT_EQ(f.shown(), "pollen");
    f.tapSegment(2);
    ASSERT_TRUE(f.tab->fluViewController());
    EXPECT_FALSE(f.tab->fluViewController()->parentViewController()) << "the flu page is no child screen";
    EXPECT_EQ(f.shown(), "flu");
    f.tapSegment(1);
    EXPECT_EQ(f.shown(), "pollen");
    f.tapSegment(0);
    EXPECT_EQ(f.shown(), "tropical");
    EXPECT_EQ(f.storms->requests, 3);
    // Tap by tap: pollen sends its category beacon, flu sends displayed and category, pollen sends
    // category again, and tropical sends displayed and category. That makes six entries in this
    // order.
    EXPECT_EQ(f.beacons.names(),
        (Strings { "inseason:pollen-category-pressed", "inseason:flu:displayed", "inseason:flu-category-pressed",
            "inseason:pollen-category-pressed", "inseason:tropical:displayed", "inseason:tropical-category-pressed" }));

    // Slot names reach the root once each change, only with location data, with the dark glass.
    f.deliver(true);
    // The same place again must not name the slot a second time.
    f.deliver(true);
    f.tapSegment(3);
    ASSERT_TRUE(f.tab->marineView());
    EXPECT_EQ(f.shown(), "marine");
    EXPECT_EQ(f.tab->marineView()->cityStateLabel->text(), "Miami Beach, FL");
    f.tapSegment(3);
    f.tapSegment(2);
    // Five steps leave three names: the first delivery gives hurricane, the second nothing, the
    // marine tap gives bnb, its repeat nothing, and the flu tap gives flu.
    EXPECT_EQ(f.slots(), (Strings { "inseason.hurricane", "inseason.bnb", "inseason.flu" }));
    EXPECT_EQ(f.tab->lastAdSlot(), "inseason.flu");
}

TEST(InSeasonViewController, TheMarineSegmentFollowsThePlacesMarineData)
{
    // Marine is configured at 2 and flu at 3, so removing the marine segment moves a page that
    // stands behind it.
    Fixture f("InSeason Pollen Tab Icon", { "tropical", "pollen", "marine", "flu" });
    EXPECT_EQ(f.titles(), (Strings { "Tropical", "Pollen", "Marine", "Flu" }));

    // Removed once, and the flu page moves up to the marine one's place.
    f.deliver(false);
    EXPECT_EQ(f.titles(), (Strings { "Tropical", "Pollen", "Flu" }));
    // Flu moves from 3 to 2 while the marine page keeps reporting its configured position, also 2.
    // Two pages can thus share an index, and the index alone does not tell which page a segment
    // opens.
    EXPECT_EQ(f.indexes(), (std::vector<int> { 0, 1, 3 - 1, 2 }));
    // A second delivery without marine data must not take another segment away.
    f.deliver(false);
    EXPECT_EQ(f.titles(), (Strings { "Tropical", "Pollen", "Flu" }));
    // Segment 2 is both the flu segment and the marine page's remembered position; the tap has to
    // open flu.
    f.tapSegment(2);
    EXPECT_EQ(f.shown(), "flu");

    // Back at its configured position; the flu page keeps showing on its own segment.
    f.deliver(true);
    EXPECT_EQ(f.titles(), (Strings { "Tropical", "Pollen", "Marine", "Flu" }));
    EXPECT_EQ(f.indexes(), (std::vector<int> { 0, 1, 3, 2 }));
    // Flu was selected at 2. The marine segment returns at 2 and pushes it to 3, and the selection
    // has to follow the page rather than stay on the number.
    EXPECT_EQ(f.selected(), 3);
    EXPECT_EQ(f.shown(), "flu");

    // Gone while selected: the default page first, then the segment goes.
    f.tapSegment(2);
    EXPECT_EQ(f.shown(), "marine");
    f.deliver(false);
    EXPECT_EQ(f.titles(), (Strings { "Tropical", "Pollen", "Flu" }));
    // The pollen icon makes pollen the default page, so the selection lands on its segment, 1, and
    // the slot name changes with it.
    EXPECT_EQ(f.selected(), 1);
    EXPECT_EQ(f.shown(), "pollen");
    EXPECT_EQ(f.slots().back(), "inseason.pollen");
}

// A configuration that lists "marine" twice has one marine segment, which goes and comes back with
// the place's marine data as often as it changes.
TEST(InSeasonViewController, ASectionListedTwiceHasOneSegment)
{
    Fixture f("InSeason Hurricane Tab Icon", { "tropical", "marine", "pollen", "marine" });
    EXPECT_EQ(f.titles(), (Strings { "Tropical", "Marine", "Pollen" }));
    // The first "marine" decides the position: tropical 0, marine 1, pollen 2, and flu absent. The
    // second one adds nothing and shifts nothing.
    EXPECT_EQ(f.indexes(), (std::vector<int> { 0, 2, -1, 1 }));
    // The segment is present at the start, so the sequence covers removing it, adding it back and
    // removing it again, each followed by a delivery that changes nothing.
    for (bool marine : { false, false, true, true, false, false }) {
        EXPECT_NO_THROW(f.deliver(marine)) << marine;
        EXPECT_EQ(f.titles(), marine ? (Strings { "Tropical", "Marine", "Pollen" }) : (Strings { "Tropical", "Pollen" }))
            << marine;
    }
    // The last delivery had no marine data, so segment 1 is now pollen although the marine page is
    // configured at 1.
    f.tapSegment(1);
    EXPECT_EQ(f.shown(), "pollen");
    EXPECT_EQ(f.slots().back(), "inseason.pollen");
}

// With the marine segment out, the pollen segment configured after it stands at the marine page's
// position: it keeps the pollen page's slot, also when location data reloads it.
TEST(InSeasonViewController, APageAfterTheMissingMarineSegmentKeepsItsOwnSlot)
{
    Fixture f("InSeason Pollen Tab Icon", { "marine", "pollen" });
    f.deliver(false);
    EXPECT_EQ(f.titles(), (Strings { "Pollen" }));
    // Pollen has moved from 1 to 0, the position the marine page still reports, so both pages give
    // 0.
    EXPECT_EQ(f.indexes(), (std::vector<int> { -1, 0, -1, 0 }));
    EXPECT_EQ(f.selected(), 0);
    f.deliver(false);
    f.tapSegment(0);
    EXPECT_EQ(f.shown(), "pollen");
    // Two deliveries and a tap on the selected segment leave a single entry; a marine slot here
    // would mean the shared index 0 was taken for the marine page.
    EXPECT_EQ(f.slots(), (Strings { "inseason.pollen" }));

    f.deliver(true);
    EXPECT_EQ(f.titles(), (Strings { "Marine", "Pollen" }));
    EXPECT_EQ(f.indexes(), (std::vector<int> { -1, 1, -1, 0 }));
    // Marine comes back at 0, so pollen and the selection move to 1. The page on screen stays the
    // same, and so no new slot name is sent.
    EXPECT_EQ(f.selected(), 1);
    EXPECT_EQ(f.shown(), "pollen");
    EXPECT_EQ(f.slots(), (Strings { "inseason.pollen" }));
}

TEST(InSeasonViewController, TheNotificationRebuildsTheSegments)
{
    Fixture f("InSeason Hurricane Tab Icon", { "tropical", "pollen" });
    configure("InSeason Hurricane Tab Icon", { "flu", "pollen", "tropical" });
    // Publishing alone changes nothing on screen; the controller rebuilds when it hears the
    // notification.
    EXPECT_EQ(f.titles(), (Strings { "Tropical", "Pollen" }));
    platform::NotificationCenter::defaultCenter()->postNotificationName(InSeasonViewController::kUpdateSegmentNotification);
    f.env.runUntilIdle();
    EXPECT_EQ(f.titles(), (Strings { "Flu", "Pollen", "Tropical" }));
    EXPECT_EQ(f.indexes(), (std::vector<int> { 2, 1, 0, -1 }));
    EXPECT_EQ(f.selected(), -1) << "no segment is selected after a rebuild";

    // A configuration without the tab keeps the segments.
    configure("InSeason Hurricane Tab Icon", {});
    // `configure` with an empty list still publishes the tab, just without sections, and the
    // rebuild then leaves the three segments alone.
    platform::NotificationCenter::defaultCenter()->postNotificationName(InSeasonViewController::kUpdateSegmentNotification);
    f.env.runUntilIdle();
    EXPECT_EQ(f.titles(), (Strings { "Flu", "Pollen", "Tropical" }));
}

TEST(InSeasonViewController, WithoutAConfiguredTabThereAreNoSegments)
{
    Fixture f("InSeason Hurricane Tab Icon", {});
    EXPECT_TRUE(f.titles().empty());
    // With no segments there is nothing to select, yet a page still shows, so `shown` and
    // `selected` have to be checked separately.
    EXPECT_EQ(f.selected(), -1);
    EXPECT_TRUE(f.env.log().contains("---> Error: tab inseason has no section"));
    // The pollen page is the fallback; with no selection a delivery loads no page but still names
    // the pollen slot.
    f.deliver(false);
    EXPECT_EQ(f.shown(), "pollen");
    EXPECT_EQ(f.slots(), Strings { "inseason.pollen" });
}

std::shared_ptr<NRVCachedImageIOS> stormMap(const std::string& stormId, int32_t kind)
{
    // Draws a plain 60 by 40 picture and encodes it as PNG, because the cached image carries
    // encoded bytes and not a ready picture.
    platform::BitmapContext context({ 60, 40 }, 1);
    context.setFillColor(platform::Color::fromBytes(40, 120, 200));
    context.fillRect({ 0, 0, 60, 40 });
    auto image = std::make_shared<NRVCachedImageIOS>();
    image->setImageData(context.makeImage()->pngData());
    image->setStormId(stormId);
    image->setActiveStormType(kind);
    return image;
}

// The tropical segment holds the Storm Desk itself: its view fills the content area, every visit
// asks the storm cache again, and the storms it is given show on the page as its reference shows.
TEST(InSeasonViewController, TheTropicalSegmentShowsTheStormDesk)
{
    // These locals are captured by reference in the factory, so they are declared before the
    // fixture and outlive it.
    auto cache = std::make_shared<RecordingStormCache>();
    std::shared_ptr<InSeasonStormDeskPage> made;
    int pagesMade = 0;
    Fixture f("InSeason Hurricane Tab Icon", { "tropical", "pollen", "flu" }, [&] {
        ++pagesMade;
        made = std::make_shared<InSeasonStormDeskPage>(cache);
        return made;
    });
    ASSERT_TRUE(made);
    auto desk = made->stormDesk();
    ASSERT_TRUE(desk);
    EXPECT_EQ(f.tab->stormDesk(), made);
    EXPECT_EQ(desk->view()->superview(), f.tab->contentView);
    EXPECT_EQ(desk->view()->frame(), platform::Rect({ 0, 0 }, f.tab->contentView->bounds().size));
    EXPECT_EQ(desk->view()->alpha(), 1);
    EXPECT_EQ(desk->requestIndex(), 1);
    // Asked by the page's own load, then by the tab's load and its appearing; the second pair of
    // page beacons falls within their rate limit.
    EXPECT_EQ(std::count(cache->requests.begin(), cache->requests.end(), "storms"), 3);
    EXPECT_EQ(f.beacons.names(),
        (Strings { "inseason:tropical:displayed", "inseason:tropical-category-pressed", "inseason:displayed" }));

    // The storms arrive and their first map lands in the Atlantic list.
    auto alpha = std::make_shared<NRVTropicalStorm>();
    alpha->setStormId("AL012026");
    alpha->setStormName("Alpha");
    alpha->setLatitude(24);
    alpha->setLongitude(-76);
    alpha->setCategory("HU");
    // The storms go in before the map: the storm alone already makes an Atlantic group, and the
    // gallery is checked once the map for the same storm id has arrived.
    desk->activeStormDataUpdated(SDViewToolController::Storms { alpha });
    f.env.runUntilIdle();
    ASSERT_TRUE(desk->hasAtlanticStorm());
    EXPECT_EQ(desk->selectedStormGroupIndex(), 0);
    desk->imageRetrieved(stormMap("AL012026", 0));
    f.env.runUntilIdle();
    ASSERT_EQ(desk->activeAtlanticStormGalleryArray().size(), 1u);
    // Lays the table out first, so that the row's height is read from current geometry.
    desk->sdTableView->layoutIfNeeded();
    EXPECT_EQ(desk->sdTableView->numberOfRowsInSection(0), 1);
    EXPECT_EQ(desk->sdTableView->rectForRowAtIndexPath({ 0, 0 }).size.height, SDViewToolController::kGalleryRowHeight);

    // Away and back: the same page, asked again, shown alone.
    f.tapSegment(1);
    EXPECT_EQ(desk->view()->alpha(), 0);
    // Moves the clock on so that the rate limit no longer holds the page beacons back; both are
    // expected again after the return.
    f.env.fastForwardBy(2);
    f.beacons.clear();
    f.tapSegment(0);
    // The factory ran once for the whole test, so coming back reuses the page and the storm it
    // already holds.
    EXPECT_EQ(pagesMade, 1);
    EXPECT_EQ(desk->view()->alpha(), 1);
    // Three requests from loading and one for this visit.
    EXPECT_EQ(std::count(cache->requests.begin(), cache->requests.end(), "storms"), 4);
    EXPECT_EQ(f.beacons.names(), (Strings { "inseason:tropical:displayed", "inseason:tropical-category-pressed" }));

    EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "InSeasonTropical.png"));
}

// The tab as it looks, against its reference.
TEST(InSeasonViewController, Screenshot)
{
    Fixture f("InSeason Pollen Tab Icon", { "tropical", "pollen", "flu", "marine" });
    // The sample Atlanta document: pollen levels, and no marine data, so no marine segment.
    auto atlanta = NRVModelFactory::sharedInstance()->modelUsingJSON(NRVSampleDocument("aggregate/USGA0028.json"));
    // Stops here if the document does not parse, since the checks below need its data.
    ASSERT_TRUE(atlanta);
    f.tab->locationDataChanged(atlanta);
    // The delivery animates the pollen bars, so time has to pass before the picture is compared.
    f.env.fastForwardBy(1);
    EXPECT_EQ(f.titles(), (Strings { "Tropical", "Pollen", "Flu" }));
    EXPECT_EQ(f.shown(), "pollen");
    EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "InSeasonTab.png"));
}

} // namespace
