/*
 * Checks the sample tile service and the tile generator against what the application expects of
 * them. The integration tests start the service, fetch its series list and tiles through the
 * shared HTTP client and a real transport, and read the list with the application's own builder.
 * The generator tests draw tiles directly, without a server. A fixed frame time drives both, so
 * frame dates, forecast runs and colours can be written down as constants.
 */
#include "app/maps/MapSeriesBuilder.h"
#include "app/maps/NRVMapLayer.h"
#include "app/maps/NRVMapTestSupport.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/HTTPClient.h"
#include "platform/testing/TestEnvironment.h"
#include "tools/maptiles/MapTileGenerator.h"
#include "tools/sampleservice/SampleDataService.h"
#include "tools/sampleservice/SampleTileRoutes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

using NRVMapTestSupport::dates;

namespace {

platform::HTTPResult get(platform::TestEnvironment& env, const std::string& address)
{
    // The answer arrives in a callback, so the environment's loop is run until it lands or the
    // limit of 30 is reached. A request without an answer fails the expectation and yields a
    // default result.
    std::optional<platform::HTTPResult> result;
    platform::HTTPClient::shared()->send(platform::HTTPRequest(*platform::URL::create(address)),
        [&](const platform::HTTPResult& answer) { result = answer; });
    EXPECT_TRUE(env.runUntil([&] { return result.has_value(); }, 30)) << address;
    return result.value_or(platform::HTTPResult {});
}

std::optional<platform::PixelBuffer> decode(const std::string& bytes)
{
    return platform::decodePNG(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// 2025-06-15 12:00:00 UTC.
constexpr platform::TimeInterval kFrameTime = 1749988800;

} // namespace

// The sample tile server's series list, read by the application's reader: layers, frames every five
// minutes up to now, and one forecast run per forecast layer.
TEST(MapSampleTilesIntegration, SeriesListOfTheSampleServiceFollowsTheClock)
{
    // The clock stands at 12:07:30, between two five-minute frames, so the newest frame listed has
    // to be 12:05 and the last quarter hour is 12:00.
    platform::TestEnvironment env(kFrameTime + 7 * 60 + 30);
    platform::Transport::setShared(platform::CurlTransport::create());
    SampleDataService service;
    ASSERT_TRUE(service.start());
    auto answer = get(env, service.baseURL() + "/TileServer/serieslist.do");
    ASSERT_EQ(answer.response ? answer.response->statusCode : 0, 200);

    MapSeriesBuilder builder;
    builder.buildWithXML(answer.body);
    auto config = builder.tileConfig();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->offset(), 0);
    EXPECT_FALSE(config->isStale());
    for (const char* name : { "radar", "eurorad", "sat", "satrad", "temp", "feelslike", "rain", "snow", "uv",
             "future_radar_ff", "future_satrad_ff", "future_rain_ff", "future_snow_ff" })
        EXPECT_TRUE(config->tileSeriesForLayer(name)) << name;

    auto radar = config->tileSeriesForLayer("radar");
    // Frames run newest first: 25 of them at five-minute steps span 24 x 5 = 120 minutes, from
    // 12:05 back to 10:05. The unix date is in milliseconds, so 12:05 is (1749988800 + 300) x
    // 1000.
    ASSERT_EQ(radar->availableSeries().size(), 25u);
    EXPECT_EQ(radar->availableSeries()[0]->seriesDate(), "202506151205");
    EXPECT_EQ(radar->availableSeries()[0]->unixDate(), "1749989100000");
    EXPECT_EQ(radar->availableSeries()[1]->seriesDate(), "202506151200");
    EXPECT_EQ(radar->availableSeries()[24]->seriesDate(), "202506151005");
    EXPECT_LT(config->tileSeriesForLayer("temp")->availableSeries().size(), 25u);

    // The run began three quarters of an hour before the last quarter: three frames past.
    auto forecast = config->futureTileSeriesForLayerIncludePastSeries("radar", true);
    ASSERT_TRUE(forecast);
    EXPECT_EQ(dates(forecast).front(), "202506151115f045") << "the eight before the last";
    auto all = config->latestSeriesForLayer("future_radar_ff");
    // Three quarters of an hour before 12:00 is 11:15, the run's date. Its twelve frames are 15
    // minutes apart: index 3 is 11:15 plus 45 minutes, or 12:00, the first one not past, and index
    // 11 is 165 minutes on, or 14:00.
    EXPECT_EQ(all->seriesDate(), "202506151115");
    ASSERT_EQ(all->ffSeries()->size(), 12u);
    EXPECT_TRUE(all->ffSeries()->at(2)->isPast());
    EXPECT_FALSE(all->ffSeries()->at(3)->isPast());
    EXPECT_EQ(all->ffSeries()->at(3)->seriesDate(), "202506151115f045");
    EXPECT_EQ(all->ffSeries()->at(11)->unixDate(), "1749996000000");
    EXPECT_EQ(dates(config->futureTileSeriesForLayerIncludePastSeries("radar", false)).size(), 8u);
    service.stop();
}

// Tiles over the network: a radar tile of a listed frame, a forecast tile, and the refusals.
TEST(MapSampleTilesIntegration, TilesAndRefusalsOverTheNetwork)
{
    platform::TestEnvironment env(kFrameTime);
    platform::Transport::setShared(platform::CurlTransport::create());
    SampleDataService service;
    ASSERT_TRUE(service.start());
    auto base = service.baseURL() + "/TileServer/";

    // The frame date 202506151200 is kFrameTime itself, so the generator called directly with that
    // time must give the very same bytes as the server.
    auto tile = get(env, base + "imgs/radar/202506151200/0231.png");
    ASSERT_EQ(tile.response ? tile.response->statusCode : 0, 200);
    auto expected = MapTileGenerator::tilePNG("radar", kFrameTime, "0231");
    EXPECT_EQ(tile.body, std::string(expected->begin(), expected->end()));

    auto forecast = get(env, base + "ff/future_radar_ff/202506151100/202506151100f045/0231.png");
    ASSERT_EQ(forecast.response ? forecast.response->statusCode : 0, 200);
    EXPECT_TRUE(decode(forecast.body));

    // Each path breaks one thing: an unknown layer, a date that is no date, a quad key with the
    // digit 4, a forecast frame whose run differs from its folder, a frame without a tile, and a
    // list name the service does not serve.
    for (const char* path : { "imgs/hail/202506151200/0231.png", "imgs/radar/yesterday/0231.png",
             "imgs/radar/202506151200/0241.png", "ff/future_radar_ff/202506151000/202506151100f045/0231.png",
             "imgs/radar/202506151200", "serieslist.xml" }) {
        auto refused = get(env, base + path);
        EXPECT_EQ(refused.response ? refused.response->statusCode : 0, 404) << path;
    }

    service.failPath("/TileServer/imgs/*", 503);
    EXPECT_EQ(get(env, base + "imgs/radar/202506151200/0231.png").response->statusCode, 503);
    service.stop();
}

TEST(MapTileGenerator, RadarTileMatchesItsReferencePicture)
{
    auto tile = MapTileGenerator::drawTile("radar", kFrameTime, "023101");
    ASSERT_TRUE(tile);
    std::ifstream file(std::string(NRV_SOURCE_DIR) + "/app/maps/testdata/radar-023101.png", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    auto reference = decode(bytes.str());
    ASSERT_TRUE(reference) << "testdata/radar-023101.png";
    ASSERT_EQ(reference->width, tile->width);
    ASSERT_EQ(reference->height, tile->height);
    int differing = 0;
    for (int y = 0; y < tile->height; ++y) {
        for (int x = 0; x < tile->width; ++x) {
            auto a = tile->rgbaAt(x, y);
            auto b = reference->rgbaAt(x, y);
            if (std::abs(a.red - b.red) > 8 || std::abs(a.green - b.green) > 8 || std::abs(a.blue - b.blue) > 8
                || std::abs(a.alpha - b.alpha) > 8)
                ++differing;
        }
    }
    // A pixel counts as differing when one channel is off by more than 8, and fewer than one pixel
    // in a hundred may count. For 256 by 256 pixels the bound is 655.
    EXPECT_LT(differing, tile->width * tile->height / 100);
}

// Neighbouring tiles join, frames move, and rain is never far away at the zoom level of a city.
TEST(MapTileGenerator, TilesJoinFramesMoveAndRainIsCommon)
{
    // The last column of tile (x, y) and the first of (x + 1, y), at level 6.
    auto left = MapTileGenerator::drawTile("temp", kFrameTime, "032123");
    // Key 032123 is x 21, y 27 and key 032132 is x 22, y 27, so the two tiles share an edge.
    auto right = MapTileGenerator::drawTile("temp", kFrameTime, "032132");
    ASSERT_TRUE(left && right);
    int jumps = 0;
    for (int y = 0; y < 256; ++y) {
        auto a = left->rgbaAt(255, y);
        auto b = right->rgbaAt(0, y);
        if (std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 24)
            ++jumps;
    }
    EXPECT_LT(jumps, 8);

    auto later = MapTileGenerator::drawTile("radar", kFrameTime + 1800, "023101");
    auto now = MapTileGenerator::drawTile("radar", kFrameTime, "023101");
    EXPECT_NE(later->pixels, now->pixels);

    // Every level-6 tile of a band across the middle latitudes shows some rain.
    for (int64_t x = 0; x < 64; x += 3) {
        std::string quadKey;
        // Each digit takes one bit of x and one of row 22, highest bit first, with the y bit worth
        // 2. For x = 3 (000011) and y = 22 (010110) the key is 020231.
        for (int level = 5; level >= 0; --level)
            quadKey += static_cast<char>('0' + ((x >> level) & 1) + 2 * ((22 >> level) & 1));
        auto tile = MapTileGenerator::drawTile("radar", kFrameTime, quadKey);
        ASSERT_TRUE(tile);
        int wet = 0;
        for (uint32_t pixel : tile->pixels)
            wet += (pixel >> 24) != 0;
        EXPECT_GT(wet, 200) << quadKey;
    }

    // An unknown layer, a digit above 3 and a key of 21 digits all yield no tile.
    EXPECT_FALSE(MapTileGenerator::drawTile("hail", kFrameTime, "0"));
    EXPECT_FALSE(MapTileGenerator::drawTile("radar", kFrameTime, "04"));
    EXPECT_FALSE(MapTileGenerator::drawTile("radar", kFrameTime, std::string(21, '1')));
}

TEST(MapTileGenerator, TestPatternEncodesFrameAndTile)
{
    auto tile = MapTileGenerator::drawTile("radar", kFrameTime + 300, "213", MapTileGenerator::Mode::TestPattern);
    ASSERT_TRUE(tile);
    auto address = MapTileGenerator::tileAddressForQuadKey("213");
    ASSERT_TRUE(address);
    // In 213 the x bits read 011 and the y bits 101, which gives tile (3, 5).
    EXPECT_EQ(address->x, 3);
    EXPECT_EQ(address->y, 5);
    auto color = tile->rgbaAt(128, 128);
    EXPECT_EQ(color, MapTileGenerator::testPatternColor(kFrameTime + 300, *address));
    // Red carries the low byte of the frame's minute count: 29166480 + 5 = 29166485, whose low
    // byte is 149. Green and blue carry x and y.
    EXPECT_EQ(color.red, ((static_cast<int64_t>(kFrameTime) / 60 + 5) & 0xFF));
    EXPECT_EQ(color.green, 3);
    EXPECT_EQ(color.blue, 5);
    EXPECT_EQ(tile->rgbaAt(0, 255), color);
}
