#include "app/tour/NRVTourGuide.h"

#include "app/maps/MapOptionsViewController.h"
#include "app/maps/NRVMapCache.h"
#include "app/tour/NRVTourTestSupport.h"
#include "platform/net/FakeTransport.h"
#include "platform/base/Progress.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr const char* kSeriesListPath = "/TileServer/serieslist.do";
constexpr const char* kSeriesList = "<tiles><seriesInfo><radar><series date=\"R1\" unixDate=\"0\"/></radar>"
                                    "<sat><series date=\"S1\" unixDate=\"0\"/></sat></seriesInfo></tiles>";
constexpr const char* kLayersOnTheirWay = "the map options' weather layers";
constexpr const char* kSatelliteRow = "the row of the layer sat in the map options";

// The map options popup open in the fixture's window on a home without a fresh map configuration:
// it asks for the series list, which the test answers when it likes.
struct MapOptionsTourFixture : TourFixture {
    MapOptionsTourFixture()
    {
        popup->view()->setFrame(window->bounds());
        window->addSubview(popup->view());
        env.runUntilIdle();
    }

    std::optional<uint64_t> seriesListRequest() const
    {
        for (auto& request : env.transport()->pendingRequests()) {
            if (request.request.url().path() == kSeriesListPath)
                return request.identifier;
        }
        return std::nullopt;
    }

    bool tapSatelliteRow()
    {
        return guide.tapRow(popup->optionsTable,
            platform::IndexPath::indexPathForRowInSection(1, MapOptionsViewController::LayerSection), kSatelliteRow);
    }

    std::shared_ptr<MapOptionsViewController> popup
        = NRVBaseViewController::viewControllerFromNib<MapOptionsViewController>();
};

} // namespace

// The layer rows come with the series list: until it comes the popup's layer section is content the
// screen waits for, and the tour waits for the row it taps.
TEST(NRVTourGuide, ALayerRowThatComesLateIsWaitedForAndTapped)
{
    MapOptionsTourFixture f;
    auto request = f.seriesListRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(f.popup->optionsTable->numberOfRowsInSection(MapOptionsViewController::LayerSection), 0);
    EXPECT_EQ(platform::PendingContent::itemsShownOn(*f.window), std::vector<std::string> { kLayersOnTheirWay });

    platform::FakeTransport::Answer late;
    late.body = kSeriesList;
    late.delay = 1;
    ASSERT_TRUE(f.env.transport()->respond(*request, late));
    EXPECT_TRUE(f.tapSatelliteRow());
    EXPECT_EQ(f.popup->selectedLayerName(), "sat");
    EXPECT_TRUE(f.said(std::string("tapped ") + kSatelliteRow));
    EXPECT_TRUE(platform::PendingContent::itemsShownOn(*f.window).empty());
}

// A series list that never comes stops the step, and the log names the row it waited for.
TEST(NRVTourGuide, ALayerRowThatNeverComesStopsTheStepAndIsNamed)
{
    MapOptionsTourFixture f;
    auto request = f.seriesListRequest();
    ASSERT_TRUE(request);
    ASSERT_TRUE(f.env.transport()->fail(*request));
    EXPECT_FALSE(f.tapSatelliteRow());
    EXPECT_EQ(f.steps, std::vector<std::string> { std::string("waited for ") + kSatelliteRow + "; gave up" });
    EXPECT_FALSE(f.guide.succeeded());
    EXPECT_EQ(f.popup->selectedLayerName(), "radar");
}

// The map configuration is asked for by the step that first opened a map, and a tour's later step
// waits for it: that wait hears the request. One that fails ends it at once, and its line says so;
// a late answer is its move.
TEST(NRVTourGuide, TheWaitForTheMapConfigurationHearsTheRequestAnEarlierStepMade)
{
    struct Case {
        const char* name;
        bool fails;
    };
    for (auto c : { Case { "fails at once", true }, Case { "comes late", false } }) {
        SCOPED_TRACE(c.name);
        TourFixture f;
        auto cache = NRVMapCache::sharedInstance();
        {
            platform::Progress::Activity earlier;
            platform::Progress::Scope step(earlier.identifier());
            cache->startListeningForMapConfigWithDelegate(nullptr);
            f.env.runUntilIdle();
        }
        f.context.beginStage();
        std::vector<uint64_t> requests;
        for (auto& request : f.env.transport()->pendingRequests()) {
            if (request.request.url().path() == kSeriesListPath)
                requests.push_back(request.identifier);
        }
        ASSERT_FALSE(requests.empty());
        double started = f.env.clock().monotonicNow();
        constexpr double kLate = 20;
        for (auto request : requests) {
            if (c.fails) {
                ASSERT_TRUE(f.env.transport()->fail(request));
            } else {
                platform::FakeTransport::Answer late;
                late.body = kSeriesList;
                late.delay = kLate;
                ASSERT_TRUE(f.env.transport()->respond(request, late));
            }
        }
        bool isMet = f.guide.waitFor("the map configuration", [&] { return cache->currentTileConfig() != nullptr; },
            { cache->configurationWork() });
        EXPECT_EQ(isMet, !c.fails);
        if (c.fails) {
            ASSERT_EQ(f.waited.size(), 1u);
            EXPECT_LT(f.waited[0], 1);
            EXPECT_EQ(f.steps,
                std::vector<std::string> { "waited for the map configuration, which ended without success (its request "
                                           "failed) with nothing of it on its way any more; gave up" });
        } else {
            EXPECT_GE(platform::Progress::lastMovedAt(cache->configurationWork()), started + kLate);
        }
    }
}

// Each tour is a step of its own: what the tour before it left going (a request still trickling, a
// retry) and that fails meanwhile is not what its waits hear.
TEST(NRVTourGuide, ATourDoesNotHearWhatTheTourBeforeItLeftGoing)
{
    TourFixture f;
    // The tour before, in a stage of its own.
    f.context.beginStage();
    auto leftover = platform::Progress::Work::begin();
    ASSERT_EQ(platform::Progress::heard(platform::Progress::current()).onItsWay, 1u);
    NRVTourGuide next(f.context);
    leftover.failed();
    double started = f.env.clock().monotonicNow();
    constexpr double kShownAfter = 5;
    EXPECT_TRUE(next.waitFor(
        "the next screen", [&] { return f.env.clock().monotonicNow() >= started + kShownAfter; }));
    EXPECT_TRUE(f.steps.empty());
}
