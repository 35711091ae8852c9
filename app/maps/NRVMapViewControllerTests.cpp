/*
 * Runs the controller against a map view, a recording host and a fake transport, and checks what
 * the map shows, what the host hears and which requests and beacons go out. Most tests start from
 * a ControllerFixture, whose controller is loaded but has neither a place nor a configuration; a
 * test hands these over by calling the controller as the services would. Moves of the map and
 * queued work finish only when the environment's clock or queue is run, so the place of those runs
 * between a call and its check matters. Short frame dates such as "r0" or "e0" tell which layer
 * and frame an overlay carries.
 */
#include "app/maps/NRVMapViewController.h"

#include "app/beacons/NRVBeaconRecorder.h"
#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVPOIList.h"
#include "app/data/NRVPointOfInterest.h"
#include "app/maps/NRVAnimationManager.h"
#include "app/maps/NRVAnimationRenderer.h"
#include "app/maps/NRVAnnotation.h"
#include "app/maps/NRVMapCache.h"
#include "app/maps/NRVMapLayer.h"
#include "app/maps/NRVMapTestSupport.h"
#include "app/maps/NRVMapTileData.h"
#include "app/maps/NRVMapViewControllerDelegate.h"
#include "app/maps/NRVTileOverlay.h"
#include "app/screens/MKMapViewNRV.h"
#include "platform/map/MapAnnotationView.h"
#include "platform/map/MapView.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>

using namespace NRVMapTestSupport;

namespace {

// Keeps the times apart from the other calls, so a test can compare the exact order of events
// without the time stamps in between.
class RecordingMapDelegate : public NRVMapViewControllerDelegate {
public:
    void updateTimeStamp(const std::optional<std::string>& time) override { timeStamps.push_back(time); }
    void updateFrameNumber(unsigned frame) override { events.push_back("frame " + std::to_string(frame)); }
    void updateTotalFrames(unsigned count) override { events.push_back("total " + std::to_string(count)); }
    void animationLoadStarted() override { events.push_back("load started"); }
    void animationLoaded(unsigned count) override { events.push_back("loaded " + std::to_string(count)); }
    void animationLoadFinished() override { events.push_back("load finished"); }

    std::vector<std::optional<std::string>> timeStamps;
    std::vector<std::string> events;
};

// Makes a new record at each call, so two calls with the same key give equal places that are
// different objects. The key doubles as the nickname, which is the name the pin title shows.
std::shared_ptr<NRVLocation> place(
    const std::string& key, std::optional<std::string> country, double latitude = 52.5, double longitude = 13.4)
{
    auto record = std::make_shared<NRVLocation>();
    record->setKey(key);
    record->setType(NRVLocationIdentity::kTypeLocationId);
    record->setCountryCode(std::move(country));
    record->setNickname(key);
    record->setCoordinate({ latitude, longitude });
    return record;
}

// Gives "(none)" for a missing layer and for one without a type, so that a failed comparison
// prints something readable.
std::string layerName(const std::shared_ptr<NRVMapLayer>& layer)
{
    return layer && layer->layerType() ? *layer->layerType() : "(none)";
}

// A loaded controller with its map, container and host. The configuration is built but not
// delivered, so that a test can decide when it arrives or leave it out.
struct ControllerFixture {
    // Declared first, so it is set up before the controller and the views and outlives them when
    // the fixture is destroyed.
    platform::TestEnvironment env;
    std::shared_ptr<platform::MapView> map = std::make_shared<platform::MapView>(platform::Rect(0, 0, 320, 320));
    std::shared_ptr<platform::View> container = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 320));
    std::shared_ptr<RecordingMapDelegate> delegate = std::make_shared<RecordingMapDelegate>();
    std::shared_ptr<NRVMapViewController> controller = NRVMapViewController::create();
    std::shared_ptr<NRVMapTileConfig> config = configuration({ layer("radar", frames("radar", 4, "r")),
        layer("eurorad", frames("eurorad", 4, "e")), layer("sat", frames("sat", 5, "s")) });

    ControllerFixture()
    {
        // The map and the container have to be in place before mapDidLoad, which makes the
        // renderer from the one and adds it to the other.
        controller->setMapView(map);
        controller->setMapContainerView(container);
        controller->setDelegate(delegate);
        controller->mapDidLoad();
        env.runUntilIdle();
    }

    // Null when the map has no overlay, and also when its first overlay is not a tile overlay.
    std::shared_ptr<NRVTileOverlay> overlay() const
    {
        return std::dynamic_pointer_cast<NRVTileOverlay>(map->firstOverlay());
    }
    // Gives "(no frame)" both without an overlay and for an overlay without a series; a series
    // without a date gives an empty string.
    std::string overlayDate() const
    {
        auto shown = overlay();
        return shown && shown->series() ? shown->series()->seriesDate().value_or("") : "(no frame)";
    }
};

TEST(NRVMapViewController, ChoosesRadarOrEuropeanRadarByThePlacesCountry)
{
    struct Case {
        std::optional<std::string> country; // "-" for no place at all
        std::string requested;
        std::string shown;
        std::string frame;
    };
    // The rows cover a swap in each direction, a name that already fits, no place, a place without
    // a country code, a layer that is not radar and a name the configuration lacks.
    const Case cases[] = {
        { "DE", "radar", "eurorad", "e0" },
        { "US", "eurorad", "radar", "r0" },
        { "US", "radar", "radar", "r0" },
        { "-", "radar", "radar", "r0" },
        { std::nullopt, "radar", "eurorad", "e0" },
        { "CA", "sat", "sat", "s0" },
        { "DE", "snow", "(none)", "(no frame)" },
    };
    for (auto& c : cases) {
        // A new fixture for each row, so that the layer chosen in one does not carry over to the
        // next.
        ControllerFixture f;
        // An empty country also differs from "-", so that row still gets a place, only one without
        // a code.
        if (c.country != "-")
            f.controller->locationDataChanged(place("p", c.country));
        // This already picks "radar" or its counterpart; the call after it asks for the row's own
        // layer.
        f.controller->mapConfigurationChanged(f.config);
        f.controller->updateMapLayerWithName(c.requested);
        std::string where = c.country.value_or("no code") + " " + c.requested;
        EXPECT_EQ(layerName(f.controller->mapLayer()), c.shown) << where;
        // A layer the configuration lacks still gets an overlay, which draws nothing.
        ASSERT_EQ(f.map->overlays().size(), 1u) << where;
        EXPECT_EQ(f.overlayDate(), c.frame) << where;
        // The host gets a time exactly when the row expects a frame; for the unknown layer the
        // last stamp is empty.
        EXPECT_EQ(f.delegate->timeStamps.back().has_value(), c.frame != "(no frame)") << where;
    }

    // Without a configuration there is neither a layer nor an overlay.
    ControllerFixture f;
    // The fixture has loaded the controller but delivered no configuration, so the name cannot be
    // looked up.
    f.controller->updateMapLayerWithName("radar");
    EXPECT_FALSE(f.controller->mapLayer());
    EXPECT_TRUE(f.map->overlays().empty());
}

TEST(NRVMapViewController, ANewPlaceCentresTheMapAndPutsItsPinOnce)
{
    ControllerFixture f;
    auto berlin = place("berlin", "DE");
    auto conditions = std::make_shared<NRVCurrentConditions>();
    conditions->setTemperature(72);
    // Set before the place is delivered, because the title is put together when the pin is made.
    berlin->setCurrentConditions(conditions);
    f.controller->locationDataChanged(berlin);
    EXPECT_NEAR(f.map->centerCoordinate().latitude, 52.5, 0.01);
    // Zoom level 6 corresponds to a scale of 2^(6-20), that is 2^-14 or about 0.000061, hence the
    // tight tolerance.
    EXPECT_NEAR(MKMapViewNRV::zoomScale(*f.map), std::ldexp(1.0, 6 - 20), 1e-9);
    auto pin = f.controller->currentLocationAnnotation();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->title(), "berlin (72°F)");
    // A first pin has no hidden predecessor, so it is selected at once.
    EXPECT_EQ(f.map->selectedAnnotations(), (std::vector<std::shared_ptr<platform::MapAnnotation>> { pin }));

    auto view = f.map->viewForAnnotation(pin);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->reuseIdentifier(), "currentloc");
    EXPECT_TRUE(view->image());
    EXPECT_EQ(view->centerOffset(), platform::Point(5, -14));
    EXPECT_EQ(view->calloutOffset(), platform::Point(-7, 0));
    EXPECT_TRUE(view->canShowCallout());

    // The same place again leaves a map the user has moved where it is.
    f.map->userPanBy({ 80, 0 });
    // Lets the pan come to rest before the visible area is recorded.
    f.env.fastForwardBy(1);
    auto moved = f.map->visibleMapRect();
    // An equal place in a new object and without conditions: it is dropped as a whole, so the pin
    // keeps its old title too.
    f.controller->locationDataChanged(place("berlin", "DE"));
    f.env.runUntilIdle();
    EXPECT_EQ(f.map->visibleMapRect(), moved);
    EXPECT_EQ(f.controller->currentLocationAnnotation(), pin);

    // A new place takes every annotation off the map before its pin goes on.
    f.controller->locationDataChanged(place("paris", "FR", 48.8, 2.3));
    EXPECT_NE(f.controller->currentLocationAnnotation(), pin);
    EXPECT_EQ(f.map->annotations().size(), 1u);

    // The pin put back on appearing keeps its callout only when the old pin's view was shown.
    f.map->viewForAnnotation(f.controller->currentLocationAnnotation())->setHidden(true);
    f.controller->mapWillAppear();
    EXPECT_TRUE(f.map->selectedAnnotations().empty());
    EXPECT_EQ(f.map->annotations().size(), 1u);
    // The pin added by the call before has a view that is not hidden, so this call selects its
    // successor. The hidden state lasts for one replacement only.
    f.controller->mapWillAppear();
    EXPECT_EQ(f.map->selectedAnnotations().size(), 1u);
}

// No place is delivered, so mapWillAppear falls back to the default coordinate and an empty title.
TEST(NRVMapViewController, WithoutAPlaceThePinStandsAtZeroWithoutATitle)
{
    ControllerFixture f;
    f.controller->mapWillAppear();
    auto pin = f.controller->currentLocationAnnotation();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->coordinate().latitude, 0);
    EXPECT_EQ(pin->coordinate().longitude, 0);
    EXPECT_EQ(pin->title(), "");
}

TEST(NRVMapViewController, OpacityReplacesTheOverlayOrReachesThePlayingLoop)
{
    ControllerFixture f;
    f.controller->mapConfigurationChanged(f.config);
    auto first = f.overlay();
    ASSERT_TRUE(first);
    std::vector<std::string> notices;
    int observer = 0;
    // The address of a local serves as the observer's identity. The callback refers to the vector
    // above, so it is removed at the end of the test while both still exist.
    f.controller->propertyObservers().add(
        &observer, [&](const std::string& key, bool prior) { notices.push_back(key + (prior ? " will" : " did")); });
    // Equal to the default that the controller already has, so the call returns before any notice.
    f.controller->setOverlayAlpha(0.75f);
    EXPECT_TRUE(notices.empty()) << "the same value changes nothing";
    f.controller->setOverlayAlpha(0.4f);
    EXPECT_EQ(notices, (std::vector<std::string> { "overlayAlpha will", "overlayAlpha did" }));
    ASSERT_EQ(f.map->overlays().size(), 1u);
    // The overlay gets its alpha when it is made, so a change shows as a different overlay with
    // the same frame.
    EXPECT_NE(f.overlay(), first);
    EXPECT_EQ(f.overlayDate(), "r0");
    // The renderer is told as well, although no loop is playing.
    EXPECT_FLOAT_EQ(f.controller->animationRenderer()->overlayAlpha(), 0.4f);

    f.controller->startAnimations();
    f.controller->setOverlayAlpha(0.9f);
    // The loop has taken the overlays off, and the change of alpha must not bring one back.
    EXPECT_TRUE(f.map->overlays().empty());
    EXPECT_FLOAT_EQ(f.controller->animationRenderer()->overlayAlpha(), 0.9f);

    f.controller->setAnimationSpeed(0.8f);
    EXPECT_FLOAT_EQ(f.controller->animationManager()->animationSpeed(), 0.8f);
    EXPECT_EQ(notices.back(), "animationRate did");
    f.controller->propertyObservers().remove(&observer);
}

// An overlay put in place of another, for another layer or opacity or for the loop, withdraws the
// tile requests that the one it replaces still waited for; the new one's go on.
TEST(NRVMapViewController, ANewOverlayCancelsTheTileRequestsOfTheOneItReplaces)
{
    struct Case {
        const char* name;
        std::function<void(NRVMapViewController&)> replace;
    } cases[] = {
        { "another layer", [](NRVMapViewController& controller) { controller.updateMapLayerWithName("sat"); } },
        { "another opacity", [](NRVMapViewController& controller) { controller.setOverlayAlpha(0.4f); } },
        { "the loop", [](NRVMapViewController& controller) { controller.startAnimations(); } },
    };
    // Returns copies of the tile requests as they stand at the moment of the call, so it has to be
    // called again to see which were cancelled since.
    auto tileRequests = [](ControllerFixture& f) {
        std::vector<platform::FakeTransport::RecordedRequest> tiles;
        for (auto& request : f.env.transport()->requests()) {
            if (request.request.url().path().starts_with("/TileServer/imgs/"))
                tiles.push_back(request);
        }
        return tiles;
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        ControllerFixture f;
        auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 320, 320));
        window->addSubview(f.map);
        platform::MapViewZoomLevel::setCenterCoordinateZoomLevelAnimated(*f.map, { 0, 0 }, 6, false);
        f.controller->mapConfigurationChanged(f.config);
        f.env.runUntilIdle();
        auto old = tileRequests(f);
        // Without an outstanding request there would be nothing to cancel, and the checks below
        // would pass without proving anything.
        ASSERT_FALSE(old.empty());

        test.replace(*f.controller);
        f.env.runUntilIdle();
        auto now = tileRequests(f);
        // The transport lists requests in the order they were made, so the first old.size()
        // entries are still those of the replaced overlay. With 4 before and 7 after, entries 0 to
        // 3 must be cancelled.
        for (size_t index = 0; index < old.size(); ++index)
            EXPECT_TRUE(now[index].isCancelled) << now[index].url();
        // Looks past the old entries: at least one request made by the replacement must still be
        // running, which shows that the cancelling did not reach the new tiles.
        EXPECT_TRUE(std::any_of(now.begin() + static_cast<std::ptrdiff_t>(old.size()), now.end(),
            [](const auto& request) { return !request.isCancelled; }));
    }
}

TEST(NRVMapViewController, StartingAndStoppingTheLoop)
{
    ControllerFixture f;
    f.controller->mapConfigurationChanged(f.config);
    EXPECT_EQ(f.controller->animationRenderer()->superview(), f.container);
    // Drops whatever was recorded during the set-up, so the list compared below begins with the
    // start of the loop.
    f.delegate->events.clear();
    f.controller->startAnimations();
    EXPECT_TRUE(f.controller->isAnimating());
    EXPECT_TRUE(f.map->overlays().empty());
    // The manager plays the very layer object that the controller holds.
    EXPECT_EQ(f.controller->animationManager()->mapLayer(), f.controller->mapLayer());
    unsigned total = f.controller->animationManager()->totalFrames();
    EXPECT_GT(total, 0u);
    // The total comes second because the controller reads it after the manager has started and
    // reported its load.
    EXPECT_EQ(f.delegate->events, (std::vector<std::string> { "load started", "total " + std::to_string(total) }));

    // Leaving the foreground stops it and puts the latest frame back.
    size_t stamps = f.delegate->timeStamps.size();
    // The checks follow without running the queue, so the loop has to stop during the post itself.
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationWillResignActiveNotification);
    EXPECT_FALSE(f.controller->isAnimating());
    EXPECT_TRUE(f.controller->animationRenderer()->isHidden());
    EXPECT_EQ(f.overlayDate(), "r0");
    // One stop sends one time: that of the static frame now back on the map.
    EXPECT_EQ(f.delegate->timeStamps.size(), stamps + 1);

    // The observation ended with the stop: a later notice does nothing to a restarted loop's run.
    f.controller->startAnimations();
    // A full stop and start in between shows that the loop can be played again after its
    // observation has been dropped and renewed.
    f.controller->stopAnimations();
    f.controller->startAnimations();
    EXPECT_TRUE(f.controller->isAnimating());
    f.controller->mapWillDisappear();
    EXPECT_FALSE(f.controller->isAnimating());
    // Exactly one static overlay after several runs, so repeated stops do not pile them up.
    EXPECT_EQ(f.map->overlays().size(), 1u);
}

TEST(NRVMapViewController, TheLoopsAnswersReachTheHost)
{
    ControllerFixture f;
    auto& loop = *f.controller->animationManager();
    f.controller->animationOverlayDisplayedFrameWithTimeStamp(loop, 3, "10:05 AM");
    // The counts lie on both sides of the threshold of six: 1 and 5 report progress only, 6 and 7
    // also report the finish.
    for (unsigned count : { 1u, 5u, 6u, 7u })
        f.controller->loadedFrame(count);
    f.controller->allFramesLoaded();
    // The finish appears three times, for counts 6 and 7 and for allFramesLoaded, since the
    // controller does not hold back repeats.
    EXPECT_EQ(f.delegate->events,
        (std::vector<std::string> { "frame 3", "loaded 1", "loaded 5", "loaded 6", "load finished", "loaded 7",
            "load finished", "load finished" }));
    EXPECT_EQ(f.delegate->timeStamps.back(), "10:05 AM");

    // A host that answers nothing hears nothing, and a controller without a host is fine.
    f.controller->setDelegate({});
    // There is no host left to record this; the test only needs the call to return.
    f.controller->loadedFrame(8);
    f.controller->animationStopped(loop);
    EXPECT_TRUE(f.controller->animationRenderer()->isHidden());
}

TEST(NRVMapViewController, APanWhilePlayingRestartsTheLoopOverTheNewArea)
{
    ControllerFixture f;
    f.controller->mapConfigurationChanged(f.config);
    // Gives the map a real region to pan from. The run after it lets that first move finish before
    // the loop starts.
    f.controller->locationDataChanged(place("atlanta", "US", 33.7, -84.4));
    f.env.runUntilIdle();
    f.controller->startAnimations();
    auto before = f.controller->animationManager()->mapRect();
    f.map->userPanBy({ 100, 40 });
    EXPECT_FALSE(f.controller->isAnimating()) << "the loop stops when the move starts";
    // The flag is what carries the wish to play on from the start of the move to its end.
    EXPECT_TRUE(f.controller->restartAnimations());
    // The static overlay fills in during the move, and the end of the move is handled only when
    // the map has one.
    EXPECT_EQ(f.map->overlays().size(), 1u);
    // Finishes the move, which is when the controller starts the loop again.
    f.env.fastForwardBy(1);
    EXPECT_TRUE(f.controller->isAnimating());
    EXPECT_FALSE(f.controller->restartAnimations());
    EXPECT_TRUE(f.map->overlays().empty());
    // The restarted loop must cover the area now visible, not the one it was first started over.
    EXPECT_EQ(f.controller->animationManager()->mapRect(), f.map->visibleMapRect());
    EXPECT_NE(f.controller->animationManager()->mapRect(), before);
}

TEST(NRVMapViewController, MapMovesEmitPanAndZoomBeacons)
{
    ControllerFixture f;
    NRVBeaconRecorder beacons;
    f.controller->mapConfigurationChanged(f.config);
    f.controller->locationDataChanged(place("atlanta", "US", 33.7, -84.4));
    // The map's first region emits a beacon of its own; the first move comes past its rate limit.
    f.env.fastForwardBy(3);
    beacons.clear();

    f.map->userPanBy({ 30, 0 });
    f.env.fastForwardBy(3);
    // The scale has stayed the same since the place was centred, so only the pan is reported.
    EXPECT_EQ(beacons.names(), (std::vector<std::string> { "map:panned" })) << "no zoom beacon at the first move";
    beacons.clear();
    f.map->userZoomBy(2);
    f.env.fastForwardBy(3);
    // After doubling, a factor of 0.25 leaves half the first scale. The controller compares with
    // the scale of the move before, so this counts as zooming out. Either zoom also sends the pan
    // beacon, which goes out before the scales are compared.
    f.map->userZoomBy(0.25);
    f.env.fastForwardBy(3);
    EXPECT_EQ(
        beacons.names(), (std::vector<std::string> { "map:panned", "map:zoom-in", "map:panned", "map:zoom-out" }));

    // Without an overlay a move is not counted.
    f.map->removeAllOverlays();
    beacons.clear();
    f.map->userPanBy({ 30, 0 });
    f.env.fastForwardBy(3);
    EXPECT_TRUE(beacons.names().empty());
}

TEST(NRVMapViewController, AConfigurationWhilePlayingRestartsTheLoopWithTheNewLayer)
{
    ControllerFixture f;
    f.controller->mapConfigurationChanged(f.config);
    f.controller->startAnimations();
    // Has only a radar layer, with six frames under another prefix, so the new frames cannot be
    // mistaken for the old.
    auto newer = configuration({ layer("radar", frames("radar", 6, "n")) });
    f.controller->mapConfigurationChanged(newer);
    EXPECT_TRUE(f.controller->isAnimating());
    // Compares with the layer of the new configuration itself: a loop that kept running would
    // still hold the old layer of the same name.
    EXPECT_EQ(f.controller->animationManager()->mapLayer(), newer->tileSeriesForLayer("radar"));
    EXPECT_TRUE(f.map->overlays().empty());
    f.controller->stopAnimations();
    // Stopping shows the static overlay again, now with the newer configuration's latest frame.
    EXPECT_EQ(f.overlayDate(), "n0");
}

// Builds a list from latitude and longitude pairs. The coordinates are narrowed to float, so a
// test should compare areas rather than exact positions.
std::shared_ptr<NRVPOIList> pointList(const std::vector<std::pair<double, double>>& where)
{
    auto list = std::make_shared<NRVPOIList>();
    std::vector<std::shared_ptr<NRVPointOfInterest>> points;
    for (auto [latitude, longitude] : where) {
        auto point = std::make_shared<NRVPointOfInterest>();
        point->setDnam("point");
        point->setLatitude(static_cast<float>(latitude));
        point->setLongitude(static_cast<float>(longitude));
        points.push_back(point);
    }
    list->setPoiLocations(points);
    return list;
}

TEST(NRVMapViewController, PointsOfInterestByTileLandOnTheMainThread)
{
    ControllerFixture f;
    f.controller->mapConfigurationChanged(f.config);
    f.controller->locationDataChanged(place("atlanta", "US", 33.7, -84.4));
    f.env.runUntilIdle();

    // Each tile of the visible area is asked for; the cache answers the tile it holds at once.
    auto tiles = NRVMapCache::tilesInMapRectZoomScale(f.map->visibleMapRect(), MKMapViewNRV::zoomScale(*f.map));
    ASSERT_FALSE(tiles.empty());
    auto stored = pointList({ { 33.8, -84.3 } });
    // Stored under the tile's quadkey and type 1, matching the request below; another type or key
    // would not be found by it.
    ApplicationCacheFactory::sharedInstance()->cache()->storePOIListWithUserInfo(stored->poiLocations(),
        platform::Value::makeDictionary(
            { { ApplicationCache::kPOIQuadKeyKey, *tiles[0]->quadKey() }, { ApplicationCache::kPOITypeKey, 1 } }));
    f.controller->requestPOIsForType(1);
    f.env.runUntilIdle();
    ASSERT_EQ(f.controller->POIs().size(), 1u);
    auto pointView = f.map->viewForAnnotation(f.controller->POIs()[0]);
    // The purple pin is the controller's view for points of interest; the place's own pin is not
    // of this class.
    auto pin = std::dynamic_pointer_cast<platform::MapPinAnnotationView>(pointView);
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->pinColor(), platform::MapPinColor::Purple);
    EXPECT_EQ(pin->reuseIdentifier(), "currentloc");

    // An answer on a worker thread is handed to the main thread; a point far outside the visible
    // area goes when the next list is plotted, together with the pin.
    f.map->addAnnotation(pointList({ { -40, 100 } })->poiLocations()[0]);
    size_t before = f.map->annotations().size();
    // Waiting for the worker makes sure that plotPOIs has returned before the count is taken. The
    // main queue has not run yet, so an unchanged count shows that the worker left the map alone.
    std::async(std::launch::async, [&] {
        f.controller->plotPOIs(pointList({ { 33.6, -84.5 }, { 33.7, -84.2 } }));
    }).wait();
    EXPECT_EQ(f.map->annotations().size(), before);
    // Runs the plotting that the worker handed over.
    f.env.runUntilIdle();
    EXPECT_EQ(f.controller->POIs().size(), 2u);
    for (auto& annotation : f.map->annotations())
        EXPECT_TRUE(f.map->visibleMapRect().contains(platform::mapPointForCoordinate(annotation->coordinate())));

    // Type 0 asks nothing and leaves the points on the map.
    size_t shown = f.map->annotations().size();
    f.controller->requestPOIsForType(0);
    f.env.runUntilIdle();
    EXPECT_EQ(f.map->annotations().size(), shown);
}

// Takes both ways out: an explicit unload, and letting the last reference go without one.
TEST(NRVMapViewController, UnloadingOrLettingGoEndsBothRegistrations)
{
    {
        // Has a scope of its own, so this fixture and its controller are gone before the second
        // one registers.
        ControllerFixture f;
        EXPECT_EQ(NRVMapCache::sharedInstance()->mapConfigListeners().size(), 1u);
        f.controller->mapConfigurationChanged(f.config);
        // The loop is left playing on purpose, to show that unloading stops it too.
        f.controller->startAnimations();
        f.controller->mapDidUnload();
        EXPECT_FALSE(f.controller->isAnimating());
        EXPECT_TRUE(NRVMapCache::sharedInstance()->mapConfigListeners().empty());
        EXPECT_FALSE(f.controller->animationRenderer());
        // The map lives on in the fixture, so its link to the controller has to be cut explicitly.
        EXPECT_FALSE(f.map->delegate());
    }
    ControllerFixture f;
    std::weak_ptr<NRVMapViewController> gone = f.controller;
    // The fixture holds the only strong reference. Here mapDidUnload is not called, so it is the
    // destructor that withdraws the registrations.
    f.controller = nullptr;
    EXPECT_TRUE(gone.expired()) << "the caches do not keep the controller alive";
    EXPECT_TRUE(NRVMapCache::sharedInstance()->mapConfigListeners().empty());
}

} // namespace
