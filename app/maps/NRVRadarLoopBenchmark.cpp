// Run: build the benchmark program (`cmake --build build --target app_benchmark`, in a build without
// sanitizers) and start it. Each side reads the same tile bytes in the same run: composing the twelve
// frames of a radar loop over one map view; decoding the same PNGs with our decoder; and decoding
// them with libpng alone, into the same pixel format by its own transforms (the reference).
//
// To count instructions instead (one command line):
//   valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=/tmp/radar/callgrind.out
//       app/app_benchmark --benchmark_filter=RadarLoop
// then tools/callgrind-parts /tmp/radar/callgrind.out gives each side's instructions per loop.
#include "app/maps/NRVAnimationRendererImageView.h"
#include "app/maps/NRVMapCache.h"
#include "app/maps/NRVMapTileData.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/testdata/PlainLibpng.h"
#include "platform/testing/CountedPart.h"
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
        platform::counted::startCounting();
        for (auto& frame : loop.frames)
            benchmark::DoNotOptimize(
                renderer->imageFromFrameDataRowsPerFrameZoomScaleOffset(frame, loop.rows, kZoomScale, offset));
        platform::counted::stopCounting();
    }
    platform::counted::dumpCountOfRun("compose loop", state.iterations());
}
BENCHMARK(ComposeRadarLoop)->Unit(benchmark::kMillisecond);

// Every tile of every frame decoded once, by `decode`.
template <typename Decode> void decodeRadarLoopTiles(benchmark::State& state, const char* side, Decode&& decode)
{
    const auto& loop = sampleLoop();
    for (auto _ : state) {
        platform::counted::startCounting();
        for (auto& frame : loop.frames) {
            for (auto& tile : frame)
                benchmark::DoNotOptimize(decode(*tile));
        }
        platform::counted::stopCounting();
    }
    platform::counted::dumpCountOfRun(side, state.iterations());
}

void DecodeRadarLoopTilesOurs(benchmark::State& state)
{
    decodeRadarLoopTiles(state, "decode ours", [](const auto& tile) { return platform::decodePNG(tile); });
}
BENCHMARK(DecodeRadarLoopTilesOurs)->Unit(benchmark::kMillisecond);

void DecodeRadarLoopTilesWithLibpng(benchmark::State& state)
{
    // The reference answers the very pixels ours does, or it measures something else.
    for (auto& tile : sampleLoop().frames[0]) {
        auto plain = platform::reference::decodePNGWithLibpng(*tile);
        auto ours = platform::decodePNG(*tile);
        if (!plain || !ours || plain->pixels != ours->pixels) {
            state.SkipWithError("libpng's pixels differ from ours");
            return;
        }
    }
    decodeRadarLoopTiles(
        state, "decode libpng", [](const auto& tile) { return platform::reference::decodePNGWithLibpng(tile); });
}
BENCHMARK(DecodeRadarLoopTilesWithLibpng)->Unit(benchmark::kMillisecond);

} // namespace
