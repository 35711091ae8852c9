// Run: build the benchmark program (`cmake --build build --target app_benchmark`, in a build without
// sanitizers) and start it. The pair reads the same tile bytes in the same run: composing the twelve
// frames of a radar loop over one map view against decoding the same PNGs with libpng alone.
#include "app/maps/NRVAnimationRendererImageView.h"
#include "app/maps/NRVMapCache.h"
#include "app/maps/NRVMapTileData.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "tools/maptiles/MapTileGenerator.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kFrames = 12;
constexpr float kZoomScale = 1.0f / 32768; // level 5

struct Loop {
    NRVMapRect mapRect;
    unsigned rows { 0 };
    std::vector<NRVAnimationRenderer::FrameData> frames;
};

// The sample radar series over a 320 x 460 map view at level 5 around the south-east of the US.
const Loop& sampleLoop()
{
    static const Loop loop = [] {
        Loop made;
        double width = 320 / kZoomScale;
        double height = 460 / kZoomScale;
        made.mapRect = NRVMapRectMake(kNRVMapWorldSize * 0.25 - width / 3, kNRVMapWorldSize * 0.39, width, height);
        auto tiles = NRVMapCache::tilesInMapRectZoomScale(made.mapRect, kZoomScale);
        made.rows = NRVMapCache::rowsInFrameForMapRectZoomScale(made.mapRect, kZoomScale);
        for (int frame = 0; frame < kFrames; ++frame) {
            NRVAnimationRenderer::FrameData data;
            for (auto& tile : tiles)
                data.push_back(MapTileGenerator::tilePNG("radar", 1749988800.0 - frame * 600, *tile->quadKey()));
            made.frames.push_back(std::move(data));
        }
        return made;
    }();
    return loop;
}

void ComposeRadarLoop(benchmark::State& state)
{
    const auto& loop = sampleLoop();
    auto renderer = NRVAnimationRendererImageView::create(platform::Rect(0, 0, 320, 460));
    double side = 256 / kZoomScale;
    NRVAnimationRenderer::Offset offset { static_cast<float>(
                                              std::floor(loop.mapRect.origin.x / side) * side - loop.mapRect.origin.x),
        static_cast<float>(std::floor(loop.mapRect.origin.y / side) * side - loop.mapRect.origin.y) };
    auto first = renderer->imageFromFrameDataRowsPerFrameZoomScaleOffset(loop.frames[0], loop.rows, kZoomScale, offset);
    state.counters["frame_pixels"] = first ? first->pixelBuffer().width * first->pixelBuffer().height : 0;
    state.counters["tiles"] = static_cast<double>(loop.frames[0].size());
    state.counters["rows"] = loop.rows;
    for (auto _ : state) {
        for (auto& frame : loop.frames)
            benchmark::DoNotOptimize(
                renderer->imageFromFrameDataRowsPerFrameZoomScaleOffset(frame, loop.rows, kZoomScale, offset));
    }
}
BENCHMARK(ComposeRadarLoop)->Unit(benchmark::kMillisecond);

void DecodeRadarLoopTilesWithLibpng(benchmark::State& state)
{
    const auto& loop = sampleLoop();
    for (auto _ : state) {
        for (auto& frame : loop.frames) {
            for (auto& tile : frame)
                benchmark::DoNotOptimize(platform::decodePNG(*tile));
        }
    }
}
BENCHMARK(DecodeRadarLoopTilesWithLibpng)->Unit(benchmark::kMillisecond);

} // namespace
