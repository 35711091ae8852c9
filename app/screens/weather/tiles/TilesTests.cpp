/*
 * Loads the tiles from their layouts into a window and checks what they show and do. TileFixture
 * supplies the environment, the window and a driver for taps, while the free functions build
 * places holding just the facts a test depends on. Steps inside a test build on each other,
 * because a tile keeps its state between set-ups and the map cache, the video service and the
 * application cache are shared instances. Moving a step can therefore change what later ones
 * should expect.
 */
#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVModelFactory.h"
#include "app/data/NRVPollenInformation.h"
#include "app/data/NRVPrecipitationForecast.h"
#include "app/maps/NRVAnimationRenderer.h"
#include "app/maps/NRVMapCache.h"
#include "app/maps/NRVMapViewController.h"
#include "app/screens/weather/tiles/InSeasonTile.h"
#include "app/screens/weather/tiles/MapTile.h"
#include "app/screens/weather/tiles/RainSSTile.h"
#include "app/screens/weather/tiles/VideoTile.h"
#include "app/services/NRVMainBundle.h"
#include "app/video/NRVMustSeeVideoService.h"
#include "platform/base/Exception.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/map/MapView.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using platform::TestEnvironment;

// Reads the sample file named after the key from the source tree and hands its text to the model
// factory. A file that cannot be opened gives an empty text here, so the mistake shows up only in
// what the factory answers.
std::shared_ptr<NRVLocation> samplePlace(const std::string& key)
{
    std::ifstream file(std::string(NRV_SOURCE_DIR) + "/resources/sample-data/aggregate/" + key + ".json");
    std::stringstream text;
    text << file.rdbuf();
    return NRVModelFactory::sharedInstance()->modelUsingJSON(text.str());
}

// Builds a place in memory with no pollen data, phrase or forecasts; a test adds what it needs.
// The country code matters to the in-season tile, the key and coordinate to the map tile.
std::shared_ptr<NRVLocation> place(
    const std::string& key, const std::string& country, double latitude = 0, double longitude = 0)
{
    auto location = std::make_shared<NRVLocation>();
    location->setKey(key);
    location->setType(NRVLocationIdentity::kTypeLocationId);
    location->setCountryCode(country);
    location->setCoordinate({ latitude, longitude });
    return location;
}

// Changes the place it is given and returns the same object, so calls can be nested inside a table
// of cases.
std::shared_ptr<NRVLocation> withPollen(
    std::shared_ptr<NRVLocation> location, std::shared_ptr<NRVPollenInformation> pollen)
{
    location->setPollenData(std::move(pollen));
    return location;
}

// Tree pollen at the level on the first date and "Very High" on the next.
std::shared_ptr<NRVLocation> withTreePollen(std::shared_ptr<NRVLocation> location, const std::string& level)
{
    auto pollen = std::make_shared<NRVPollenInformation>();
    pollen->addPollenValueDescriptionTypeForDate(2, level, "TREEPOLLEN", platform::Date(1000));
    // The second date is a decoy: a tile that read any date but the front one would show "Very
    // High" instead of the level asked for.
    pollen->addPollenValueDescriptionTypeForDate(4, "Very High", "TREEPOLLEN", platform::Date(90000));
    return withPollen(std::move(location), std::move(pollen));
}

// A view without a picture gives an empty name, so a missing picture fails a comparison instead of
// crashing the test.
std::string imageName(const platform::ImageView& view) { return view.image() ? view.image()->name() : ""; }

// Members are built in the order they are declared and destroyed in reverse: the environment
// exists before the window and outlives it, and the driver is built from a window that is already
// there.
struct TileFixture {
    TileFixture()
    {
        NRVMainBundle::folder();
        window->makeKeyAndVisible();
    }

    // A tile from its layout, on screen at the top left.
    template <typename Tile> std::shared_ptr<Tile> load()
    {
        // A layout that fails to load gives null, which is passed on for the test to assert on.
        auto tile = NRVView::viewFromNIB<Tile>();
        if (tile)
            window->addSubview(tile);
        return tile;
    }

    TestEnvironment env;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    platform::ScreenDriver driver { window };
};

TEST(Tiles, LoadWithTheirLookAndRunTheirActionWhenTapped)
{
    TileFixture f;
    // The braces evaluate from left to right, so the order of loading is fixed and index 3 is the
    // rain-or-snow tile checked at the end. All four stay in the window together.
    std::vector<std::shared_ptr<BaseTile>> tiles { f.load<MapTile>(), f.load<VideoTile>(), f.load<InSeasonTile>(),
        f.load<RainSSTile>() };
    for (auto& tile : tiles) {
        ASSERT_TRUE(tile);
        SCOPED_TRACE(tile->className());
        EXPECT_NEAR(tile->frame().width(), 100, 5);
        EXPECT_TRUE(tile->titleLabels && tile->titleImage && tile->backgroundImage && tile->activityIndicator);
        ASSERT_TRUE(tile->selectionButton);
        auto& layer = *tile->layer();
        EXPECT_FLOAT_EQ(layer.shadowOpacity(), 0.8F);
        EXPECT_DOUBLE_EQ(layer.shadowRadius(), 1);
        EXPECT_EQ(layer.shadowOffset(), (platform::Size { -1, 1 }));
        // Returning normally is the failure here. None of the four tiles overrides containedView,
        // so each must reach the base version that raises.
        try {
            tile->containedView();
            ADD_FAILURE() << "containedView answered";
        } catch (const platform::Exception& exception) {
            EXPECT_EQ(exception.name(), "Message not implemented");
            EXPECT_EQ(exception.reason(),
                "Message 'containedView' not implemented by derived class or derived class called 'super'.");
        }

        // A tap before the tab gave the tile its action does nothing; afterwards it runs the action.
        tile->superview()->bringSubviewToFront(tile);
        EXPECT_TRUE(f.driver.tapView(tile->selectionButton));
        int taps = 0;
        // The block refers to a counter local to this pass of the loop, so the tile must not be
        // tapped once the pass is over.
        tile->setCustomBlock([&taps] { ++taps; });
        EXPECT_TRUE(f.driver.tapView(tile->selectionButton));
        // Two taps but a count of 1: the first came before the block was set and must not be made
        // up for later.
        EXPECT_EQ(taps, 1);
    }
    // The rain-or-snow tile may draw outside its bounds.
    EXPECT_FALSE(tiles[3]->layer()->masksToBounds());
}

// Comparing controller pointers tells a rebuilt controller from a kept one. The counts of
// renderers and listeners then show that the replaced controller has withdrawn, since one left
// behind would raise them to 2.
TEST(Tiles, TheMapTileRebuildsItsControllerOnlyForAnotherPlace)
{
    TileFixture f;
    auto tile = f.load<MapTile>();
    ASSERT_TRUE(tile && tile->mapView && tile->mapsAreaView);
    // Counts the animation renderers among the direct subviews of the map area, whichever
    // controller put them there.
    auto renderers = [&] {
        size_t count = 0;
        for (auto& view : tile->mapsAreaView->subviews())
            count += std::dynamic_pointer_cast<NRVAnimationRenderer>(view) ? 1 : 0;
        return count;
    };
    auto configListeners = [] { return NRVMapCache::sharedInstance()->mapConfigListeners().size(); };

    // Without a place the map shows 0, 0; a second set-up without one keeps it.
    tile->setupForLocation(nullptr);
    // Holding the shared pointer keeps this controller alive after the tile drops it. A new one
    // therefore cannot get the same address, and the comparisons below mean what they say.
    auto first = tile->mapViewController();
    ASSERT_TRUE(first);
    EXPECT_EQ(tile->titleLabels->text(), "Maps");
    EXPECT_NEAR(tile->mapView->centerCoordinate().latitude, 0, 0.01);
    EXPECT_NEAR(tile->mapView->centerCoordinate().longitude, 0, 0.01);
    EXPECT_EQ(tile->mapView->mapType(), platform::MapType::Standard);
    tile->setupForLocation(nullptr);
    EXPECT_EQ(tile->mapViewController(), first);

    // Two deliveries for one place build one controller.
    tile->setupForLocation(place("USGA0028", "US", 33.749, -84.388));
    auto atlanta = tile->mapViewController();
    EXPECT_NE(atlanta, first);
    // This is a second object with the same key and coordinate, so the tile has to compare places
    // by value; comparing pointers would rebuild the controller.
    tile->setupForLocation(place("USGA0028", "US", 33.749, -84.388));
    EXPECT_EQ(tile->mapViewController(), atlanta);
    EXPECT_EQ(tile->location()->key(), "USGA0028");
    EXPECT_NEAR(tile->mapView->centerCoordinate().latitude, 33.749, 0.05);
    EXPECT_NEAR(tile->mapView->centerCoordinate().longitude, -84.388, 0.05);
    EXPECT_EQ(renderers(), 1U);
    // Two controllers have been built by now, the one without a place and the one for Atlanta, yet
    // only the current one may still be registered.
    EXPECT_EQ(configListeners(), 1U);

    // Another place: a new controller centred there; the old one stops listening and drawing.
    tile->setupForLocation(place("UKXX0085", "GB", 51.507, -0.128));
    auto london = tile->mapViewController();
    EXPECT_NE(london, atlanta);
    // The tile gives the new place to the old controller before unloading it, which is why the
    // Atlanta controller ends up holding the London key.
    EXPECT_EQ(atlanta->currentLocation()->key(), "UKXX0085");
    EXPECT_FALSE(atlanta->animationRenderer());
    EXPECT_EQ(london->mapView(), tile->mapView);
    EXPECT_EQ(london->animationRenderer()->superview(), tile->mapsAreaView);
    EXPECT_EQ(renderers(), 1U);
    EXPECT_EQ(configListeners(), 1U);
    f.env.runUntilIdle();
    EXPECT_EQ(ApplicationCacheFactory::sharedInstance()->cache()->currentLocationListeners().size(), 1U);
    EXPECT_NEAR(tile->mapView->centerCoordinate().latitude, 51.507, 0.05);
    EXPECT_NEAR(tile->mapView->centerCoordinate().longitude, -0.128, 0.05);
}

// Writes the must-see feed with one clip of that thumbnail address and loads it.
void loadMustSee(TestEnvironment& env, const std::string& thumbnail)
{
    // The stream is a temporary that closes at the end of its statement, so the whole feed is on
    // disk before loadFromCache reads it.
    auto service = NRVMustSeeVideoService::sharedInstance();
    std::ofstream(service->fullyQualifiedPathToCachedFile(), std::ios::binary | std::ios::trunc)
        << "<?xml version=\"1.0\"?>\n<feed><video><videoURL>http://127.0.0.1/od/clip.m3u8</videoURL>"
           "<clipid>clip</clipid><thumbnailURL>"
        << thumbnail << "</thumbnailURL></video></feed>";
    service->loadFromCache(service->fullyQualifiedPathToCachedFile());
    env.runUntilIdle();
}

// Follows one tile through an empty list, a fetched thumbnail, addresses that must not be fetched
// and an answer that comes too late. The place is null throughout because the video tile does not
// use it.
TEST(Tiles, TheVideoTileShowsTheFirstMustSeeThumbnailOrThePlaceholder)
{
    TileFixture f;
    // The first load publishes nothing, so the list starts empty.
    NRVMustSeeVideoService::sharedInstance()->setMaxVideos(0);
    f.env.runUntilIdle();
    ASSERT_TRUE(NRVMustSeeVideoService::sharedInstance()->availableVideos().empty());
    auto tile = f.load<VideoTile>();
    ASSERT_TRUE(tile);
    // The thumbnail fetches, in order; the feeds' own downloads are left unanswered.
    auto thumbnailRequests = [&] {
        // The list is rebuilt from the transport's full record at each call, so answered requests
        // stay in it and indexes do not shift: 0 is the first thumbnail, 1 the second.
        std::vector<uint64_t> found;
        for (auto& request : f.env.transport()->requests()) {
            if (request.request.url().path().starts_with("/thumbs/"))
                found.push_back(request.identifier);
        }
        return found;
    };
    // The 8 by 6 size is how the fetched picture is recognized further down.
    platform::PixelBuffer pixels(8, 6);
    auto png = platform::encodePNG(pixels);
    auto answer = [&](uint64_t request) {
        f.env.transport()->respond(request, 200, std::string(png.begin(), png.end()));
        f.env.runUntilIdle();
    };
    tile->setupForLocation(nullptr);
    EXPECT_EQ(tile->titleLabels->text(), "Video");
    EXPECT_EQ(imageName(*tile->backgroundImage), "nothumb");

    NRVMustSeeVideoService::sharedInstance()->setMaxVideos(10);
    // An http address is fetched behind the placeholder and its picture replaces it.
    loadMustSee(f.env, "http://127.0.0.1:8080/thumbs/first.png");
    // The tile reads the list of videos only during set-up, so a newly loaded feed needs another
    // call before it can show.
    tile->setupForLocation(nullptr);
    EXPECT_EQ(imageName(*tile->backgroundImage), "nothumb");
    ASSERT_EQ(thumbnailRequests().size(), 1U);
    answer(thumbnailRequests()[0]);
    ASSERT_TRUE(tile->backgroundImage->image());
    EXPECT_EQ(tile->backgroundImage->image()->size(), (platform::Size { 8, 6 }));

    // Any other address is not fetched, and a fetch still on its way does not replace the placeholder.
    loadMustSee(f.env, "http://127.0.0.1:8080/thumbs/second.png");
    // This starts the second fetch and leaves it unanswered, so it is still open when the loop
    // moves on to other addresses.
    tile->setupForLocation(nullptr);
    // The ftp path also begins with /thumbs/, so a request for it would be counted and the total
    // of 2 below would not hold.
    for (const char* address : { "file:///etc/hosts", "ftp://127.0.0.1/thumbs/third.png" }) {
        SCOPED_TRACE(address);
        loadMustSee(f.env, address);
        tile->setupForLocation(nullptr);
        EXPECT_EQ(imageName(*tile->backgroundImage), "nothumb");
    }
    ASSERT_EQ(thumbnailRequests().size(), 2U);
    // Answers the second thumbnail only now, after the tile has cancelled that load; the
    // placeholder must survive a valid picture.
    answer(thumbnailRequests()[1]);
    EXPECT_EQ(imageName(*tile->backgroundImage), "nothumb");
}

// One tile goes through all the cases in turn, so each also checks that the texts of the case
// before are gone.
TEST(Tiles, TheInSeasonTileShowsTheTreePollenOfUSPlaces)
{
    TileFixture f;
    auto tile = f.load<InSeasonTile>();
    ASSERT_TRUE(tile);
    struct Case {
        const char* name;
        std::shared_ptr<NRVLocation> location;
        // This field decides three labels: when it is empty, the tree label must be empty too and
        // the no-data text must show.
        std::string phrase; // empty: no data
        std::string image; // the picture after the case; empty: hidden
    };
    // The order matters: "Extreme" has no picture of its own and expects "moderate" only because
    // the case before it set that. The empty pollen object expects the no-data text, so
    // hasPollenData has to answer false for an object without entries.
    std::vector<Case> cases {
        { "no place", nullptr, "", "" },
        { "moderate", withTreePollen(place("A", "US"), "Moderate"), "Moderate", "moderate" },
        { "a text outside the five keeps the picture", withTreePollen(place("A", "US"), "Extreme"), "Extreme",
            "moderate" },
        { "outside the US", withTreePollen(place("B", "GB"), "High"), "", "" },
        { "no pollen data", place("C", "US"), "", "" },
        { "empty pollen data", withPollen(place("D", "US"), std::make_shared<NRVPollenInformation>()), "", "" },
        { "the sample's default place", samplePlace("USGA0028"), "High", "high" },
        { "the sample outside the US", samplePlace("UKXX0085"), "", "" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        tile->setupForLocation(test.location);
        EXPECT_EQ(tile->titleLabels->text(), "In Season");
        EXPECT_EQ(tile->pollenPhrase->text(), test.phrase);
        EXPECT_EQ(tile->treeLabel->text(), test.phrase.empty() ? "" : "Tree Pollen");
        EXPECT_EQ(tile->nodataLabel->text(), test.phrase.empty() ? "No data available" : "");
        EXPECT_EQ(tile->treeImage->isHidden(), test.image.empty());
        // A hidden picture keeps its old image, so the name is compared only where the picture
        // should be visible.
        if (!test.image.empty()) {
            EXPECT_EQ(imageName(*tile->treeImage), test.image);
        }
    }
}

TEST(Tiles, TheRainOrSnowTileNamesTheFirstEventNotOver)
{
    TileFixture f;
    auto tile = f.load<RainSSTile>();
    ASSERT_TRUE(tile);
    auto now = platform::Date::now();
    // Times are seconds from the one reading of the clock above, negative for the past: -7200 to
    // -3600 is a rain that ended an hour ago. They stay fixed while the clock advances, which is
    // how later steps make events run out.
    auto event = [&](int32_t type, double startsIn, double endsIn) {
        auto forecast = std::make_shared<NRVPrecipitationForecast>();
        forecast->setEventType(type);
        forecast->setStartTime(now.dateByAddingTimeInterval(startsIn));
        forecast->setEndTime(now.dateByAddingTimeInterval(endsIn));
        return forecast;
    };
    auto location = place("A", "US");
    location->setBluntPhrase(std::string("Snow in 2 hours"));
    // A past rain and an empty event are passed over; the snow after them names the tile.
    location->setPrecipForecasts(
        { event(1, -7200, -3600), event(0, 0, 3600), event(2, 7200, 10800), event(1, 14400, 18000) });

    tile->setupForLocation(location);
    EXPECT_EQ(tile->titleLabels->text(), "Snow");
    EXPECT_EQ(tile->offsetPhrase->text(), "Snow in 2 hours");
    EXPECT_FALSE(tile->titleImage->isHidden());
    EXPECT_EQ(imageName(*tile->titleImage), "snowflake");

    // Once the snow is over, the rain after it.
    f.env.advanceClock(11000);
    tile->setupForLocation(location);
    EXPECT_EQ(tile->titleLabels->text(), "Rain");
    EXPECT_EQ(imageName(*tile->titleImage), "raindrop");

    // Every event over: the title stays the tile's own and the mark is hidden.
    f.env.advanceClock(8000);
    tile->setupForLocation(location);
    EXPECT_EQ(tile->titleLabels->text(), "Rain & Snow");
    EXPECT_TRUE(tile->titleImage->isHidden());

    // Without a place the tile returns before looking at events, but it must already have cleared
    // the phrase of the place before.
    tile->setupForLocation(nullptr);
    EXPECT_EQ(tile->offsetPhrase->text(), "");
}

} // namespace
