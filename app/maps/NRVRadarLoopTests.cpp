#include "app/maps/NRVAnimationManager.h"
#include "app/maps/NRVAnimationManagerDelegate.h"
#include "app/maps/NRVAnimationRendererCounter.h"
#include "app/maps/NRVAnimationRendererImageView.h"
#include "app/maps/NRVAnimationRendererOpenGL.h"
#include "app/maps/NRVImageCacheEntry.h"
#include "app/maps/NRVMapCache.h"
#include "app/maps/NRVMapTestSupport.h"
#include "app/maps/NRVMapTileData.h"
#include "app/maps/NRVTileOverlay.h"
#include "app/maps/NRVTileOverlayView.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "platform/base/Exception.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Image.h"
#include "platform/intl/Device.h"
#include "platform/map/MapView.h"
#include "platform/map/MapViewDelegate.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/Timer.h"
#include "platform/testing/DamagedPictures.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/Window.h"
#include "platform/values/KeyedArchiver.h"
#include "tools/maptiles/MapTileGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <fstream>

using namespace NRVMapTestSupport;

namespace {

constexpr double W = kNRVMapWorldSize;

// The test-pattern tile at a column and row of a level: one colour holding the column and row.
platform::Value::Data patternTile(int64_t x, int64_t y, int level, platform::TimeInterval frameTime = 0)
{
    auto quadKey = NRVMapCache::quadKeyForXYZoomLevel(x, y, level);
    return *MapTileGenerator::tilePNG("sat", frameTime, quadKey, MapTileGenerator::Mode::TestPattern);
}

std::string patternTileText()
{
    auto bytes = patternTile(0, 0, 5);
    return std::string(bytes.begin(), bytes.end());
}

// Puts a frame's tiles over the rectangle in the map cache's folder: the test pattern, or `picture`.
void storeTiles(const std::shared_ptr<NRVMapSeries>& series, const NRVMapRect& rect, float zoomScale,
    const std::optional<platform::Value::Data>& picture = std::nullopt)
{
    std::filesystem::create_directories(NRVMapCache::cacheFolder());
    for (auto& tile : NRVMapCache::tilesInMapRectZoomScale(rect, zoomScale)) {
        auto bytes = picture ? picture
                             : MapTileGenerator::tilePNG("sat", 0, *tile->quadKey(), MapTileGenerator::Mode::TestPattern);
        tile->setLayerName(series->layerName());
        tile->setSeriesDate(series->seriesDate());
        tile->setTileImageData(*bytes);
        auto name = NRVMapCache::tileFileName(*series->layerName(), *series->seriesDate(), *tile->quadKey());
        platform::FileManager::defaultManager()->writeDataToPathAtomically(
            *platform::KeyedArchiver::archivedDataWithRootObject(tile), NRVMapCache::cacheFolder() / *name);
    }
}

bool sameColour(platform::PixelBuffer::RGBA a, platform::PixelBuffer::RGBA b)
{
    return std::abs(a.red - b.red) <= 1 && std::abs(a.green - b.green) <= 1 && std::abs(a.blue - b.blue) <= 1
        && a.alpha == b.alpha;
}

platform::PixelBuffer::RGBA patternColour(int64_t x, int64_t y, int level)
{
    return MapTileGenerator::testPatternColor(0, { x, y, level });
}

TEST(NRVAnimationRenderer, StitchesRowByRowAndCropsFromTheOffset)
{
    platform::TestEnvironment env;
    auto renderer = NRVAnimationRendererImageView::create(platform::Rect(0, 0, 768, 512));
    EXPECT_TRUE(renderer->isHidden());
    EXPECT_FALSE(renderer->isUserInteractionEnabled());
    NRVAnimationRenderer::FrameData tiles;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column)
            tiles.push_back(patternTile(10 + column, 20 + row, 20));
    }
    // At level 20 a tile pixel is a screen point: scale 1, the crop as large as the renderer.
    EXPECT_EQ(NRVAnimationRenderer::imageScaleforZoomScale(1), 1);
    auto image = renderer->imageFromFrameDataRowsPerFrameZoomScaleOffset(tiles, 2, 1, {});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelBuffer().width, 768);
    EXPECT_EQ(image->pixelBuffer().height, 512);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_TRUE(sameColour(image->pixelBuffer().rgbaAt(column * 256 + 128, row * 256 + 128),
                patternColour(10 + column, 20 + row, 20)))
                << row << "," << column;
        }
    }

    // An offset of (-100, -50) map points crops from pixel (100, 50) at level 20, (50, 25) at 19.
    struct Case {
        float zoomScale;
        NRVAnimationRenderer::Offset pixelOffset;
    };
    for (Case c : { Case { 1, { -100, -50 } }, Case { 0.5f, { -50, -25 } } }) {
        EXPECT_EQ(NRVAnimationRenderer::adjustOffsetForZoomsale({ -100, -50 }, c.zoomScale), c.pixelOffset);
        auto cropped = renderer->imageFromFrameDataRowsPerFrameZoomScaleOffset(tiles, 2, c.zoomScale, { -100, -50 });
        ASSERT_TRUE(cropped);
        // What lies past the stitched picture is cut off.
        EXPECT_EQ(cropped->pixelBuffer().width, 768 + static_cast<int>(c.pixelOffset.x));
        EXPECT_TRUE(sameColour(
            cropped->pixelBuffer().rgbaAt(255 + static_cast<int>(c.pixelOffset.x), 0), patternColour(10, 20, 20)));
        EXPECT_TRUE(sameColour(
            cropped->pixelBuffer().rgbaAt(256 + static_cast<int>(c.pixelOffset.x), 0), patternColour(11, 20, 20)));
    }

    // Empty squares: null entries and bytes that are no picture; no rows or no tiles give nothing.
    NRVAnimationRenderer::FrameData empty { std::nullopt, platform::Value::Data { 'n', 'o', 't' } };
    auto clear = renderer->imageFromFrameDataRowsPerFrameZoomScaleOffset(empty, 1, 1, {});
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->pixelBuffer().rgbaAt(100, 100).alpha, 0);
    EXPECT_EQ(clear->pixelBuffer().rgbaAt(300, 100).alpha, 0);
    EXPECT_FALSE(renderer->imageFromFrameDataRowsPerFrameZoomScaleOffset(tiles, 0, 1, {}));
    EXPECT_FALSE(renderer->imageFromFrameDataRowsPerFrameZoomScaleOffset({}, 2, 1, {}));
    EXPECT_FALSE(renderer->imageFromFrameDataRowsPerFrameZoomScaleOffset(tiles, 7, 1, {}));

    // Showing a frame unhides the renderer; the opacity reaches the image view.
    renderer->setOverlayAlpha(0.75f);
    renderer->displayNativeFrame(
        renderer->nativeDataFromFrameDataRowsPerFrameZoomScaleOffsetFrameNumber(tiles, 2, 1, {}, 0));
    EXPECT_FALSE(renderer->isHidden());
    EXPECT_EQ(renderer->imageView()->alpha(), 0.75);
    EXPECT_TRUE(renderer->imageView()->image());
}

TEST(NRVAnimationRenderer, TheOtherKinds)
{
    platform::TestEnvironment env;
    auto counter = NRVAnimationRendererCounter::create(platform::Rect(0, 0, 320, 320));
    counter->displayNativeFrame(
        counter->nativeDataFromFrameDataRowsPerFrameZoomScaleOffsetFrameNumber({}, 0, 1, {}, 7));
    EXPECT_EQ(counter->label()->text(), "7");
    EXPECT_FALSE(counter->isHidden());

    auto abstract = std::make_shared<NRVAnimationRendererOpenGL>();
    try {
        abstract->displayNativeFrame(std::monostate {});
        FAIL() << "the abstract operation must raise";
    } catch (const platform::Exception& exception) {
        EXPECT_EQ(exception.name(), NSExceptionKZ::kAbstractClassException);
    }
}

size_t tileRequestCount(const platform::TestEnvironment& env)
{
    size_t count = 0;
    for (auto& request : env.transport()->requests())
        count += request.request.url().path().find("/TileServer/imgs/") == 0;
    return count;
}

// Answers the tile request still waiting (and no request for the series list).
void respondToTheTileRequest(platform::TestEnvironment& env, int status, const std::string& body)
{
    for (auto& request : env.transport()->pendingRequests()) {
        if (request.request.url().path().find("/TileServer/imgs/") == 0) {
            env.transport()->respond(request.identifier, status, body);
            env.runUntilIdle();
            return;
        }
    }
    ADD_FAILURE() << "no tile request waits";
}

// Answers every tile request with a picture, including those sent while answering.
void answerAllTiles(platform::TestEnvironment& env)
{
    env.runUntilIdle();
    for (int round = 0; round < 20 && !env.transport()->pendingRequests().empty(); ++round) {
        for (auto& request : env.transport()->pendingRequests()) {
            if (request.request.url().path().find("/TileServer/imgs/") == 0)
                env.transport()->respond(request.identifier, 200, patternTileText());
        }
        env.runUntilIdle();
    }
}

struct OverlayFixture {
    platform::TestEnvironment env;
    std::shared_ptr<NRVMapSeries> series = frame("sat", "D1");
    float scale = std::ldexp(1.0f, -14);
    double side = std::ldexp(1.0, 22);

    NRVMapRect area(int x, int y) const { return NRVMapRectMake(x * side, y * side, side, side); }
    size_t tileRequests() const { return tileRequestCount(env); }

    // A map of 4 x 4 squares of level 6 that draws the tile overlays added to it.
    std::shared_ptr<platform::MapView> drawingMap()
    {
        auto map = std::make_shared<platform::MapView>(platform::Rect(0, 0, 1024, 1024));
        platform::MapViewZoomLevel::setCenterCoordinateZoomLevelAnimated(*map, { 0, 0 }, 6, false);
        map->setDelegate(overlayViews);
        return map;
    }
    // A drawing map on a window with an overlay of the series, drawn once: it waits for its 16 tiles.
    struct MapOnWindow {
        std::shared_ptr<platform::Window> window;
        std::shared_ptr<platform::MapView> map;
        std::shared_ptr<NRVTileOverlay> overlay;
    };
    MapOnWindow mapOnWindow()
    {
        MapOnWindow shown { std::make_shared<platform::Window>(platform::Rect(0, 0, 1024, 1024)), drawingMap(),
            NRVTileOverlay::createWithMapRectAndSeriesAlpha({}, series, 1) };
        shown.window->addSubview(shown.map);
        shown.map->addOverlay(shown.overlay);
        env.runUntilIdle();
        return shown;
    }
    // Each square of the map's last pass shows its own tile: column and row of level 6 in green and blue.
    void expectEveryPatternTileDrawn(const platform::MapView& map) const
    {
        ASSERT_EQ(map.lastDrawingPass().size(), 1u);
        auto& pass = map.lastDrawingPass()[0];
        ASSERT_EQ(pass.squares.size(), 16u);
        for (size_t i = 0; i < pass.squares.size(); ++i) {
            int64_t x = static_cast<int64_t>(pass.squares[i].origin.x / side);
            int64_t y = static_cast<int64_t>(pass.squares[i].origin.y / side);
            ASSERT_TRUE(pass.images[i]) << i;
            EXPECT_TRUE(sameColour(pass.images[i]->pixelBuffer().rgbaAt(128, 128), patternColour(x, y, 6))) << i;
        }
    }

    class OverlayViews : public platform::MapViewDelegate {
    public:
        std::shared_ptr<platform::MapOverlayView> mapViewViewForOverlay(
            platform::MapView&, const std::shared_ptr<platform::MapOverlay>& overlay) override
        {
            return std::dynamic_pointer_cast<NRVTileOverlay>(overlay)->view();
        }
    };
    std::shared_ptr<OverlayViews> overlayViews = std::make_shared<OverlayViews>();
};

TEST(NRVTileOverlay, KeysAndTheDecodedPictureCache)
{
    EXPECT_EQ(NRVTileOverlay::cacheKeyForMapRectZoomScale(NRVMapRectMake(512, 1024, 256, 256), 0.5f),
        "{{512.0, 1024.0}, {256.0, 256.0}}:0.500000");
    EXPECT_EQ(NRVTileOverlay::cacheKeyForMapRectZoomScale(NRVMapRectMake(512, 1024, 256, 256), 0.25f),
        "{{512.0, 1024.0}, {256.0, 256.0}}:0.250000");

    OverlayFixture f;
    auto overlay = NRVTileOverlay::createWithMapRectAndSeriesAlpha({}, f.series, 0.75f);
    EXPECT_EQ(overlay->boundingMapRect(), platform::mapRectWorld());
    EXPECT_EQ(overlay->view()->tileAlpha(), 0.75f);
    EXPECT_EQ(overlay->view()->overlay().get(), overlay.get());
    for (int x = 0; x < 14; ++x)
        storeTiles(f.series, f.area(x, 0), f.scale);
    EXPECT_FALSE(overlay->hasTileOutcome());
    auto first = overlay->tileImageForMapRectZoomScale(f.area(0, 0), f.scale);
    ASSERT_TRUE(first);
    EXPECT_TRUE(overlay->hasTileOutcome());
    EXPECT_EQ(first->size().width, f.side) << "a picture's size in points is its area in map points";
    EXPECT_EQ(overlay->tileImageForMapRectZoomScale(f.area(0, 0), f.scale), first) << "decoded once";
    for (int x = 1; x < 14; ++x)
        overlay->tileImageForMapRectZoomScale(f.area(x, 0), f.scale);
    EXPECT_EQ(overlay->imageCacheCount(), NRVTileOverlay::kImageCacheLimit);
    EXPECT_FALSE(overlay->cachedImageForKey(NRVTileOverlay::cacheKeyForMapRectZoomScale(f.area(0, 0), f.scale)));
    EXPECT_TRUE(overlay->cachedImageForKey(NRVTileOverlay::cacheKeyForMapRectZoomScale(f.area(1, 0), f.scale)));

    // A new scale empties the cache before anything else (this area's tile is not on disk).
    EXPECT_FALSE(
        overlay->tileImageForMapRectZoomScale(NRVMapRectMake(0, f.side * 8, f.side * 2, f.side * 2), f.scale / 2));
    EXPECT_EQ(overlay->imageCacheCount(), 0u);
    EXPECT_EQ(overlay->zoomScale(), f.scale / 2);

    // The oldest phone keeps nothing: each draw decodes again.
    platform::Device::setHardwareModelForTesting("iPhone2,1");
    auto uncached = NRVTileOverlay::createWithMapRectAndSeriesAlpha({}, f.series, 1);
    EXPECT_FALSE(uncached->useCache());
    auto once = uncached->tileImageForMapRectZoomScale(f.area(0, 0), f.scale);
    ASSERT_TRUE(once);
    EXPECT_NE(uncached->tileImageForMapRectZoomScale(f.area(0, 0), f.scale), once);
    EXPECT_EQ(uncached->imageCacheCount(), 0u);

    // Without a frame there is nothing to draw.
    auto empty = NRVTileOverlay::createWithMapRectAndSeriesAlpha({}, nullptr, 1);
    EXPECT_FALSE(empty->tileImageForMapRectZoomScale(f.area(0, 0), f.scale));
    EXPECT_EQ(f.env.log().lines().back(), "No Seried Data, Ignore request for Tile Image");
}

TEST(NRVTileOverlay, AKeptTileThatDoesNotDecodeIsAskedForOnceMoreAndABrokenAnswerIsNeverKept)
{
    OverlayFixture f;
    auto overlay = NRVTileOverlay::createWithMapRectAndSeriesAlpha({}, f.series, 1);
    auto whole = patternTileText();
    platform::Value::Data wholeBytes(whole.begin(), whole.end());
    auto huge = platform::encodePNG(platform::PixelBuffer(4096, 1));
    struct Case {
        const char* name;
        platform::Value::Data bytes;
    };
    // A damaged picture that still reaches IEND passes every check short of decoding.
    const Case cases[] = {
        { "cut short", platform::cutPicture(wholeBytes) },
        { "wider than a tile", platform::Value::Data(huge.begin(), huge.end()) },
        { "whole-looking but undecodable", platform::undecodablePNG(wholeBytes) },
    };
    int column = 2;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto area = f.area(column, 0);
        column += 2;
        storeTiles(f.series, area, f.scale, c.bytes);
        auto quadKey = *NRVMapCache::tilesInMapRectZoomScale(area, f.scale).front()->quadKey();
        auto file = NRVMapCache::cacheFolder() / *NRVMapCache::tileFileName("sat", "D1", quadKey);
        ASSERT_TRUE(std::filesystem::exists(file));
        size_t requests = f.tileRequests();

        EXPECT_FALSE(overlay->tileImageForMapRectZoomScale(area, f.scale));
        EXPECT_FALSE(std::filesystem::exists(file)) << "removed at once, not met again by a later run";
        f.env.runUntilIdle();
        ASSERT_EQ(f.tileRequests(), requests + 1) << "asked for once more";
        EXPECT_TRUE(f.env.transport()->lastRequest()->url().ends_with("/" + quadKey + ".png"));
        // The server answers the same broken picture twice (the client tries twice): nothing is
        // kept, and however often the area is drawn the tile rests until the layer's refresh.
        for (int attempt = 0; attempt < 2; ++attempt)
            respondToTheTileRequest(f.env, 200, std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_FALSE(std::filesystem::exists(file));
        for (int draw = 0; draw < 5; ++draw) {
            EXPECT_FALSE(overlay->tileImageForMapRectZoomScale(area, f.scale));
            f.env.runUntilIdle();
        }
        EXPECT_EQ(f.tileRequests(), requests + 2);

        // The layer's refresh makes a new overlay, which asks again; a whole picture is kept and drawn.
        auto refreshed = NRVTileOverlay::createWithMapRectAndSeriesAlpha({}, f.series, 1);
        EXPECT_FALSE(refreshed->tileImageForMapRectZoomScale(area, f.scale));
        f.env.runUntilIdle();
        EXPECT_EQ(f.tileRequests(), requests + 3);
        respondToTheTileRequest(f.env, 200, whole);
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_TRUE(refreshed->tileImageForMapRectZoomScale(area, f.scale));
    }

    // A kept file that fails again after it was asked for once more goes without a further ask.
    auto area = f.area(0, 4);
    storeTiles(f.series, area, f.scale, platform::cutPicture(wholeBytes));
    EXPECT_FALSE(overlay->tileImageForMapRectZoomScale(area, f.scale));
    f.env.runUntilIdle();
    size_t requests = f.tileRequests();
    storeTiles(f.series, area, f.scale, platform::cutPicture(wholeBytes));
    EXPECT_FALSE(overlay->tileImageForMapRectZoomScale(area, f.scale));
    EXPECT_FALSE(overlay->tileImageForMapRectZoomScale(area, f.scale));
    f.env.runUntilIdle();
    EXPECT_EQ(f.tileRequests(), requests);
}

TEST(NRVTileOverlay, DecodedPicturesStayWithinTheirByteBudget)
{
    OverlayFixture f;
    auto overlay = NRVTileOverlay::createWithMapRectAndSeriesAlpha({}, f.series, 1);
    // Pictures of a megabyte each (512 x 512): the budget holds four, whatever the count limit.
    for (int i = 0; i < 10; ++i) {
        overlay->cacheImageForKey(
            platform::Image::imageWithPixels(platform::PixelBuffer(512, 512)), "picture " + std::to_string(i));
        EXPECT_LE(overlay->imageCacheByteCount(), NRVTileOverlay::kImageCacheByteBudget);
        // The first one stays in use, so it is never the one dropped.
        EXPECT_TRUE(overlay->cachedImageForKey("picture 0")) << i;
    }
    EXPECT_EQ(overlay->imageCacheCount(), 4u);
    EXPECT_FALSE(overlay->cachedImageForKey("picture 1")) << "the least recently used went first";
    EXPECT_TRUE(overlay->cachedImageForKey("picture 9"));
}

TEST(NRVTileOverlay, FetchesMissingTilesOnceAndRestsAfterAFailureUntilTheLayersRefresh)
{
    OverlayFixture f;
    auto overlay = NRVTileOverlay::createWithMapRectAndSeriesAlpha({}, f.series, 1);
    EXPECT_FALSE(overlay->tileImageForMapRectZoomScale(f.area(3, 5), f.scale));
    EXPECT_FALSE(overlay->tileImageForMapRectZoomScale(f.area(3, 5), f.scale));
    f.env.runUntilIdle();
    EXPECT_EQ(f.tileRequests(), 1u) << "the second draw during the fetch asks for nothing";
    EXPECT_FALSE(overlay->hasTileOutcome()) << "the tile is on its way";

    // The fetch fails (twice, with the client's retry): the area is marked for a redraw, and the
    // tile is not asked for again by this overlay, however much later it is drawn.
    f.env.transport()->respond(f.env.transport()->lastRequest()->identifier, 500);
    f.env.runUntilIdle();
    f.env.transport()->respond(f.env.transport()->lastRequest()->identifier, 500);
    f.env.runUntilIdle();
    ASSERT_EQ(f.tileRequests(), 2u);
    // Both draws hear the answer.
    auto marks = overlay->view()->needsDisplayRequests();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[1].mapRect, f.area(3, 5));
    EXPECT_EQ(marks[1].zoomScale, f.scale);
    for (auto later : { 0.0, 30.0, 3600.0 }) {
        f.env.advanceClock(later);
        EXPECT_FALSE(overlay->tileImageForMapRectZoomScale(f.area(3, 5), f.scale));
        f.env.runUntilIdle();
    }
    EXPECT_EQ(f.tileRequests(), 2u);
    auto quadKey = *NRVMapCache::tilesInMapRectZoomScale(f.area(3, 5), f.scale).front()->quadKey();
    EXPECT_EQ(overlay->restingTiles(), std::vector<std::string> { quadKey });
    EXPECT_TRUE(overlay->hasTileOutcome()) << "the failed tile's fetch is over";

    // The next overlay of the layer asks again.
    auto refreshed = NRVTileOverlay::createWithMapRectAndSeriesAlpha({}, f.series, 1);
    EXPECT_FALSE(refreshed->tileImageForMapRectZoomScale(f.area(3, 5), f.scale));
    f.env.runUntilIdle();
    EXPECT_EQ(f.tileRequests(), 3u);
}

TEST(NRVTileOverlay, TilesThatCannotBeKeptAreDrawnFromTheirBytesAndAskedForOnce)
{
    OverlayFixture f;
    // Nothing can be written: a file stands where the cache's folder would be.
    std::filesystem::create_directories(NRVMapCache::cacheFolder().parent_path());
    std::ofstream(NRVMapCache::cacheFolder()) << "in the way";
    // Every tile request is answered with its tile; past a bound (a loop), nothing more is answered.
    size_t answered = 0;
    f.env.transport()->setResponder(
        [&answered](const platform::HTTPRequest& request) -> std::optional<platform::FakeTransport::Answer> {
            auto path = request.url().path();
            if (path.find("/TileServer/imgs/") != 0 || ++answered > 100)
                return std::nullopt;
            auto quadKey = path.substr(path.rfind('/') + 1);
            quadKey.resize(quadKey.size() - 4);
            platform::FakeTransport::Answer answer;
            auto bytes = *MapTileGenerator::tilePNG("sat", 0, quadKey, MapTileGenerator::Mode::TestPattern);
            answer.body.assign(bytes.begin(), bytes.end());
            return answer;
        });
    auto map = f.drawingMap();
    auto overlay = NRVTileOverlay::createWithMapRectAndSeriesAlpha({}, f.series, 1);
    map->addOverlay(overlay);

    // The map draws, asks for its 16 tiles, fails to keep each and redraws it from its bytes; then
    // nothing is left to do (a loop would answer 100).
    f.env.runUntilIdle();
    EXPECT_EQ(answered, 16u);
    EXPECT_EQ(f.tileRequests(), 16u);
    EXPECT_EQ(overlay->unkeptTiles().size(), 16u);
    EXPECT_EQ(f.env.log().count("[Map Cache] could not write cache file"), 16u);

    // A full redraw shows every tile and asks for nothing.
    overlay->view()->setNeedsDisplayInMapRectZoomScale(map->visibleMapRect(), f.scale);
    f.env.runUntilIdle();
    f.expectEveryPatternTileDrawn(*map);
    EXPECT_EQ(f.tileRequests(), 16u);
}

TEST(NRVTileOverlay, DrawsInTheMapViewsPassesFromSeveralThreads)
{
    OverlayFixture f;
    auto map = f.drawingMap();
    storeTiles(f.series, map->visibleMapRect(), f.scale);
    map->setDrawingThreadCount(4);
    auto overlay = NRVTileOverlay::createWithMapRectAndSeriesAlpha({}, f.series, 1);
    map->addOverlay(overlay);
    map->drawPendingSquares();
    f.expectEveryPatternTileDrawn(*map);
    EXPECT_EQ(f.tileRequests(), 0u);
}

TEST(NRVTileOverlay, AMapOnTheWindowWaitsForItsTilesUntilTheyAreDrawnOrNoLongerAwaited)
{
    OverlayFixture f;
    auto [window, map, overlay] = f.mapOnWindow();
    auto awaited = platform::PendingContent::itemsShownOn(*window);
    ASSERT_EQ(awaited.size(), 16u);
    EXPECT_TRUE(awaited.front().starts_with("the map tile "));

    // Each answer ends its tile's wait only with the map's pass that draws it; the client sends a
    // few requests at a time.
    auto answerTiles = [&f] {
        bool answered = false;
        for (auto& request : f.env.transport()->pendingRequests()) {
            auto path = request.request.url().path();
            if (path.find("/TileServer/imgs/") != 0)
                continue;
            auto quadKey = path.substr(path.rfind('/') + 1);
            quadKey.resize(quadKey.size() - 4);
            auto bytes = *MapTileGenerator::tilePNG("sat", 0, quadKey, MapTileGenerator::Mode::TestPattern);
            answered |= f.env.transport()->respond(request.identifier, 200, std::string(bytes.begin(), bytes.end()));
        }
        return answered;
    };
    while (answerTiles()) {
        EXPECT_FALSE(platform::PendingContent::itemsShownOn(*window).empty());
        f.env.runUntilIdle();
    }
    EXPECT_EQ(f.tileRequests(), 16u);
    EXPECT_TRUE(platform::PendingContent::itemsShownOn(*window).empty());
    // Every tile is in: a full redraw shows them all.
    overlay->view()->setNeedsDisplayInMapRectZoomScale(map->visibleMapRect(), f.scale);
    f.env.runUntilIdle();
    f.expectEveryPatternTileDrawn(*map);

    // Tiles whose requests were cancelled are not waited for.
    auto other = NRVTileOverlay::createWithMapRectAndSeriesAlpha({}, frame("sat", "D2"), 1);
    map->addOverlay(other);
    f.env.runUntilIdle();
    EXPECT_FALSE(platform::PendingContent::itemsShownOn(*window).empty());
    other->tileRequestsCancelled();
    EXPECT_TRUE(platform::PendingContent::itemsShownOn(*window).empty());
}

// However a tile's request ends without a tile (it fails twice, or it is cancelled under the map),
// the map stops waiting for it.
TEST(NRVTileOverlay, AMapStopsWaitingForATileWhoseRequestEndsWithoutIt)
{
    struct Case {
        const char* name;
        std::function<void(OverlayFixture&)> end;
    } cases[] = {
        { "failed twice",
            [](OverlayFixture& f) {
                for (int round = 0; round < 2; ++round) {
                    for (auto& request : f.env.transport()->pendingRequests())
                        f.env.transport()->fail(request.identifier);
                    f.env.runUntilIdle();
                }
            } },
        { "cancelled",
            [](OverlayFixture& f) {
                NRVMapCache::sharedInstance()->datasource()->operationQueue()->cancelAllOperations();
                f.env.runUntilIdle();
            } },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        OverlayFixture f;
        auto shown = f.mapOnWindow();
        auto& window = shown.window;
        ASSERT_EQ(platform::PendingContent::itemsShownOn(*window).size(), 16u);
        // Until every request of the map has ended.
        for (int round = 0; round < 16 && !f.env.transport()->pendingRequests().empty(); ++round)
            testCase.end(f);
        EXPECT_TRUE(platform::PendingContent::itemsShownOn(*window).empty());
        EXPECT_TRUE(NRVMapCache::sharedInstance()->datasource()->requestsInFlight().empty());
    }
}

class RecordingLoopDelegate : public NRVAnimationManagerDelegate {
public:
    void animationOverlayDisplayedFrameWithTimeStamp(
        NRVAnimationManager&, unsigned position, const std::string&) override
    {
        positions.push_back(position);
        events.push_back("shown " + std::to_string(position));
    }
    void animationStopped(NRVAnimationManager&) override { events.push_back("stopped"); }
    void animationStarted(NRVAnimationManager&) override { events.push_back("started"); }
    void loadingStarted() override { events.push_back("loading"); }
    void loadedFrame(unsigned count) override { events.push_back("loaded " + std::to_string(count)); }
    void allFramesLoaded() override { events.push_back("all loaded"); }

    std::vector<unsigned> positions;
    std::vector<std::string> events;
};

struct LoopFixture {
    platform::TestEnvironment env;
    std::shared_ptr<platform::MapView> map = std::make_shared<platform::MapView>(platform::Rect(0, 0, 512, 512));
    std::shared_ptr<NRVAnimationRendererImageView> renderer
        = NRVAnimationRendererImageView::create(platform::Rect(0, 0, 512, 512));
    std::shared_ptr<RecordingLoopDelegate> delegate = std::make_shared<RecordingLoopDelegate>();
    std::shared_ptr<NRVAnimationManager> loop = NRVAnimationManager::create();

    // A layer of `count` frames for the loop ("sat" shows all its frames but the oldest).
    std::shared_ptr<NRVMapLayer> satellite(size_t count, bool onDisk)
    {
        auto made = layer("sat", frames("sat", count + 1));
        if (onDisk) {
            auto list = made->animationSeries();
            for (auto& series : *list)
                storeTiles(series, map->visibleMapRect(), MKMapScale());
        }
        return made;
    }
    float MKMapScale() const { return static_cast<float>(map->bounds().width() / map->visibleMapRect().size.width); }

    LoopFixture()
    {
        platform::MapViewZoomLevel::setCenterCoordinateZoomLevelAnimated(*map, { 10, 10 }, 5, false);
        loop->setMapView(map);
        loop->setRenderer(renderer);
        loop->setDelegate(delegate);
        env.runUntilIdle();
    }
};

TEST(NRVAnimationManager, FetchOrderIntervalsAndSpeed)
{
    using Order = std::vector<unsigned>;
    EXPECT_EQ(NRVAnimationManager::fetchOrder(12), (Order { 0, 11, 1, 4, 7, 10, 2, 5, 8, 3, 6, 9 }));
    EXPECT_EQ(NRVAnimationManager::fetchOrder(8), (Order { 0, 7, 1, 4, 2, 5, 3, 6 }));
    EXPECT_EQ(NRVAnimationManager::fetchOrder(3), (Order { 0, 2, 1 }));
    EXPECT_EQ(NRVAnimationManager::fetchOrder(2), (Order { 0, 1 }));
    EXPECT_EQ(NRVAnimationManager::fetchOrder(1), (Order { 0, 0 }));
    EXPECT_TRUE(NRVAnimationManager::fetchOrder(0).empty());

    EXPECT_NEAR(NRVAnimationManager::timerInterval(12, 0.5f), 0.35, 1e-9);
    EXPECT_NEAR(NRVAnimationManager::timerInterval(10, 0.5f), 0.5, 1e-9);
    EXPECT_NEAR(NRVAnimationManager::timerInterval(12, 0.2f), 0.7, 1e-9);
    EXPECT_NEAR(NRVAnimationManager::timerInterval(12, 1), 0.175, 1e-9);

    platform::TestEnvironment env;
    auto loop = NRVAnimationManager::create();
    loop->setAnimationSpeed(3);
    EXPECT_EQ(loop->animationSpeed(), 1);
    loop->setAnimationSpeed(-1);
    EXPECT_EQ(loop->animationSpeed(), 0);
}

TEST(NRVAnimationManager, PlaysTwelveFramesFromDisk)
{
    LoopFixture f;
    f.loop->setMapLayer(f.satellite(12, true));
    f.loop->setAnimating(true);
    f.loop->setAnimating(true);
    EXPECT_EQ(f.delegate->events, std::vector<std::string> { "loading" }) << "a second start does nothing";
    f.env.runUntilIdle();
    EXPECT_FALSE(f.renderer->isHidden()) << "frame 0 is shown once its tiles are read";
    EXPECT_EQ(f.delegate->positions.front(), 11u);
    EXPECT_EQ(f.renderer->frame(), f.map->frame());
    ASSERT_TRUE(f.loop->timer()) << "playback starts after the third frame";
    EXPECT_NEAR(f.loop->timer()->timeInterval(), 0.35, 1e-9);
    EXPECT_EQ(f.delegate->events.back(), "all loaded");
    EXPECT_EQ(f.delegate->events[1], "loaded 1");
    EXPECT_EQ(tileRequestCount(f.env), 0u);
    for (unsigned frame = 0; frame < 12; ++frame)
        EXPECT_TRUE(f.loop->isFrameRendered(frame)) << frame;
    // The offset is where the tile holding the top-left corner begins, relative to that corner.
    EXPECT_LE(f.loop->offset().x, 0);
    EXPECT_GT(f.loop->offset().x, -256 / f.MKMapScale());
}

TEST(NRVAnimationManager, PlaybackPausesOnTheFirstFrameAndRepeats)
{
    LoopFixture f;
    f.loop->setMapLayer(f.satellite(3, true));
    f.loop->setAnimating(true);
    f.env.runUntilIdle();
    ASSERT_TRUE(f.loop->timer());
    f.delegate->positions.clear();
    for (int tick = 0; tick < 9; ++tick)
        f.env.fastForwardBy(0.5);
    // Pause, frames 2, 1, 0, pause, 2, 1, 0, pause.
    EXPECT_EQ(f.delegate->positions, (std::vector<unsigned> { 0, 1, 2, 0, 1, 2 }));

    f.loop->setAnimating(false);
    EXPECT_EQ(f.delegate->events.back(), "stopped");
    EXPECT_FALSE(f.loop->timer());
}

TEST(NRVAnimationManager, AStopLeavesNothingRunningAndLateAnswersAreIgnored)
{
    LoopFixture f;
    f.loop->setMapLayer(f.satellite(2, false));
    std::filesystem::create_directories(NRVMapCache::cacheFolder());
    f.loop->setAnimating(true);
    f.env.runUntilIdle();
    auto pending = f.env.transport()->pendingRequests();
    ASSERT_FALSE(pending.empty());
    // Answers already on their way when the loop stops reach it after the stop.
    for (auto& request : pending)
        f.env.transport()->respond(request.identifier, 200, patternTileText());
    f.loop->setAnimating(false);
    f.env.runUntilIdle();
    EXPECT_TRUE(f.renderer->isHidden()) << "nothing is shown after the stop";
    EXPECT_FALSE(f.loop->isFrameRendered(0));

    // A new run loads its frames afresh (the tiles answered late are on disk now).
    f.delegate->events.clear();
    f.loop->setAnimating(true);
    answerAllTiles(f.env);
    EXPECT_TRUE(f.loop->isFrameRendered(0));
    EXPECT_TRUE(f.loop->isFrameRendered(1));
    EXPECT_FALSE(f.loop->timer()) << "two frames never start the timer";
    EXPECT_EQ(f.delegate->events.back(), "all loaded");
}

TEST(NRVAnimationManager, ALoopWithoutFramesLoadsNothing)
{
    LoopFixture f;
    f.loop->setMapLayer(nullptr);
    f.loop->setAnimating(true);
    EXPECT_EQ(f.delegate->events, std::vector<std::string> { "loading" });
    f.env.runUntilIdle();
    EXPECT_EQ(f.delegate->events, (std::vector<std::string> { "loading", "all loaded" }));
    EXPECT_FALSE(f.loop->timer());
    f.env.fastForwardBy(5);
    EXPECT_TRUE(f.renderer->isHidden());
}

// A layer that lists far more series than any loop plays keeps only its newest frames, and a frame
// whose every tile failed keeps no picture, so a misbehaving tile server cannot grow the loop.
TEST(NRVAnimationManager, ALongLayerPlaysItsNewestFramesAndFailedFramesKeepNothing)
{
    LoopFixture f;
    EXPECT_EQ(NRVAnimationManager::kMaximumFrames, 12u);
    auto layer = f.satellite(60, false);
    f.loop->setMapLayer(layer);
    ASSERT_EQ(f.loop->totalFrames(), 12u);
    std::filesystem::create_directories(NRVMapCache::cacheFolder());
    f.loop->setAnimating(true);
    f.env.runUntilIdle();
    for (int round = 0; round < 100 && !f.env.transport()->pendingRequests().empty(); ++round) {
        for (auto& request : f.env.transport()->pendingRequests())
            f.env.transport()->respond(request.identifier, 500, "");
        f.env.runUntilIdle();
    }
    EXPECT_EQ(f.delegate->events.back(), "all loaded");
    for (unsigned frame = 0; frame < 12; ++frame)
        EXPECT_FALSE(f.loop->isFrameRendered(frame)) << frame;
    EXPECT_EQ(f.loop->framesRendered(), 12u);
    EXPECT_EQ(f.loop->framesFailed(), 12u) << "every frame ended without a tile";
    f.loop->setAnimating(false);

    // The same newest twelve, with their tiles on disk, all play.
    f.delegate->events.clear();
    auto list = layer->animationSeries();
    ASSERT_EQ(list->size(), 60u);
    for (size_t index = 0; index < NRVAnimationManager::kMaximumFrames; ++index)
        storeTiles((*list)[index], f.map->visibleMapRect(), f.MKMapScale());
    f.loop->setMapLayer(layer);
    f.loop->setAnimating(true);
    f.env.runUntilIdle();
    for (unsigned frame = 0; frame < 12; ++frame)
        EXPECT_TRUE(f.loop->isFrameRendered(frame)) << frame;
    EXPECT_EQ(f.loop->framesFailed(), 0u) << "a new start counts afresh";
    EXPECT_TRUE(f.loop->timer());
}

TEST(NRVAnimationManager, OneFrameLoadsTwiceAndNeverPlays)
{
    LoopFixture f;
    f.loop->setMapLayer(f.satellite(1, true));
    f.loop->setAnimating(true);
    f.env.runUntilIdle();
    EXPECT_EQ(
        f.delegate->events, (std::vector<std::string> { "loading", "loaded 1", "shown 0", "loaded 2", "all loaded" }));
    EXPECT_FALSE(f.loop->timer());
}

} // namespace
