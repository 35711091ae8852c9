/*
 * Runs the shared map cache against a started sample service, with the clock set one minute after
 * a radar frame. The configuration has to arrive first, because its latest radar series names the
 * frame whose tiles are then asked for. The listener and the collector just keep what they are
 * handed, so the test can turn the run loop until the expected state appears and then compare
 * bytes and cache lookups.
 */
#include "app/maps/NRVMapCache.h"
#include "app/maps/NRVMapCacheDelegate.h"
#include "app/maps/NRVMapConfigurationChangedDelegate.h"
#include "app/maps/NRVMapLayer.h"
#include "app/maps/NRVMapTileConfig.h"
#include "app/maps/NRVMapTileData.h"
#include "app/services/NRVMainBundle.h"
#include "app/startup/NRVSampleServiceTestSupport.h"
#include "app/startup/NRVStartupBundle.h"
#include "platform/net/CurlTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "tools/maptiles/MapTileGenerator.h"
#include "tools/sampleservice/SampleDataService.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// 2025-06-15 12:00:00 UTC.
constexpr platform::TimeInterval kFrameTime = 1749988800;

} // namespace

namespace {

class ConfigurationListener : public NRVMapConfigurationChangedDelegate {
public:
    void mapConfigurationChanged(const std::shared_ptr<NRVMapTileConfig>& config) override { last = config; }
    std::shared_ptr<NRVMapTileConfig> last;
};

class TileCollector : public NRVMapCacheDelegate {
public:
    void mapTileReceived(const std::shared_ptr<NRVMapTileData>& tile) override { tiles.push_back(tile); }
    std::vector<std::shared_ptr<NRVMapTileData>> tiles;
};

} // namespace

// The map cache against the sample service: the series list, then a 2 x 2 block of the latest
// radar frame, fetched, written and read back.
TEST(NRVMapCacheIntegration, FetchesTheSeriesListAndTilesOfTheSampleService)
{
    platform::TestEnvironment env(kFrameTime + 60);
    SampleDataService service;
    ASSERT_NO_FATAL_FAILURE(startSampleServiceWithBundle(env, service));

    auto cache = NRVMapCache::sharedInstance();
    auto listener = std::make_shared<ConfigurationListener>();
    cache->startListeningForMapConfigWithDelegate(listener);
    // The configuration arrives through the run loop, so the test turns it until the listener
    // holds one, for at most 30 seconds.
    ASSERT_TRUE(env.runUntil([&] { return listener->last != nullptr; }, 30));
    auto latest = listener->last->latestSeriesForLayer("radar");
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->seriesDate(), "202506151200");

    double side = std::ldexp(1.0, 22);
    // A level 6 tile is 2^22 points wide. Starting at column 17 and row 21, 1.5 tiles reach into
    // columns 17 and 18 and rows 21 and 22, which makes four tiles.
    auto rect = NRVMapRectMake(side * 17, side * 21, side * 1.5, side * 1.5);
    float scale = std::ldexp(1.0f, -14);
    auto missing = cache->tilesToCacheForSeriesMapRectZoomScale(latest, rect, scale);
    ASSERT_EQ(missing.size(), 4u);
    auto collector = std::make_shared<TileCollector>();
    cache->cacheTilesForSeriesDelegate(missing, latest, collector);
    ASSERT_TRUE(env.runUntil([&] { return collector->tiles.size() == 4; }, 30));
    for (auto& tile : collector->tiles) {
        // A failed fetch is delivered too, without bytes, so four deliveries alone do not prove
        // success.
        ASSERT_TRUE(tile->tileImageData()) << tile->description();
        // The reference is generated for this tile's own quad key and frame time, so a PNG of
        // different content fails the comparison.
        auto expected = MapTileGenerator::tilePNG("radar", kFrameTime, *tile->quadKey());
        EXPECT_EQ(*tile->tileImageData(), platform::Value::Data(expected->begin(), expected->end()));
    }
    EXPECT_TRUE(cache->tilesToCacheForSeriesMapRectZoomScale(latest, rect, scale).empty());
    EXPECT_EQ(cache->alreadyCachedTilesSeriesMapRectZoomScale(latest, rect, scale).size(), 4u);
    service.stop();
}
