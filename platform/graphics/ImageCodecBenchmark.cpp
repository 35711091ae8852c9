// What coding a PNG costs, against libpng alone. Pictures: every PNG in the folder that
// NRV_CODEC_PICTURES names (the screenshots of a run of the program, say), or else the screens'
// reference pictures in the source tree (the first twelve 640-pixel-wide ones in path order).
// - Decoding: ours (decodePNG) against libpng's own transforms into the same pixel format.
// - Encoding: ours (libdeflate at kPNGCompressionLevel, unfiltered rows) against libpng with
//   unfiltered rows and zlib at the same level, and at zlib's default level 6, the way the
//   screenshots were written before; the counters give the sizes in bytes. Ours must give back
//   every pixel, or it reports an error.
//
// To count instructions instead (one command line, an optimised build with benchmarks):
//   valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=/tmp/codec/callgrind.out
//       platform/platform_graphics_benchmark
// then tools/callgrind-parts /tmp/codec/callgrind.out gives each side's instructions per pass over
// the pictures.
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/testdata/PlainLibpng.h"
#include "platform/testing/CountedPart.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace platform;

struct Screens {
    std::vector<std::vector<uint8_t>> files;
    std::vector<PixelBuffer> pixels;
};

const Screens& screens()
{
    static const Screens* loaded = [] {
        auto* made = new Screens;
        std::vector<std::filesystem::path> paths;
        const char* folder = std::getenv("NRV_CODEC_PICTURES");
        size_t limit = folder ? SIZE_MAX : 12;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 folder ? std::filesystem::path(folder) : std::filesystem::path(NRV_SOURCE_DIR) / "app")) {
            bool isScreen = folder || entry.path().parent_path().filename() == "testdata";
            if (entry.path().extension() == ".png" && isScreen)
                paths.push_back(entry.path());
        }
        std::sort(paths.begin(), paths.end());
        for (const auto& path : paths) {
            std::ifstream file(path, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            auto header = readImageHeader(bytes);
            auto decoded = decodePNG(bytes);
            if (!header || (!folder && header->width != 640) || !decoded)
                continue;
            made->files.push_back(std::move(bytes));
            made->pixels.push_back(std::move(*decoded));
            if (made->files.size() == limit)
                break;
        }
        return made;
    }();
    return *loaded;
}

// Runs `pass` over every picture as many times as the benchmark asks, counting only that work.
template <typename Pass> void countedRun(benchmark::State& state, const char* side, Pass&& pass)
{
    if (screens().files.empty()) {
        state.SkipWithError("no screen pictures in the source tree");
        return;
    }
    state.counters["pictures"] = static_cast<double>(screens().files.size());
    for (auto _ : state) {
        counted::startCounting();
        pass();
        counted::stopCounting();
    }
    counted::dumpCountOfRun(side, state.iterations());
}

void BM_DecodeScreensOurs(benchmark::State& state)
{
    countedRun(state, "decode ours", [] {
        for (const auto& file : screens().files)
            benchmark::DoNotOptimize(decodePNG(file));
    });
}
BENCHMARK(BM_DecodeScreensOurs)->Unit(benchmark::kMillisecond);

void BM_DecodeScreensLibpng(benchmark::State& state)
{
    // The reference answers the very pixels ours does, or it measures something else.
    for (size_t i = 0; i < screens().files.size(); ++i) {
        auto plain = reference::decodePNGWithLibpng(screens().files[i]);
        if (!plain || plain->pixels != screens().pixels[i].pixels) {
            state.SkipWithError("libpng's pixels differ from ours");
            return;
        }
    }
    countedRun(state, "decode libpng", [] {
        for (const auto& file : screens().files)
            benchmark::DoNotOptimize(reference::decodePNGWithLibpng(file));
    });
}
BENCHMARK(BM_DecodeScreensLibpng)->Unit(benchmark::kMillisecond);

void BM_EncodeScreensOurs(benchmark::State& state)
{
    size_t bytes = 0;
    for (const auto& pixels : screens().pixels) {
        auto encoded = encodePNG(pixels);
        auto again = decodePNG(encoded);
        if (!again || again->pixels != pixels.pixels) {
            state.SkipWithError("a picture written by ours reads back with other pixels");
            return;
        }
        bytes += encoded.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    countedRun(state, "encode ours", [] {
        for (const auto& pixels : screens().pixels)
            benchmark::DoNotOptimize(encodePNG(pixels));
    });
}
BENCHMARK(BM_EncodeScreensOurs)->Unit(benchmark::kMillisecond);

// The same pixels, straightened beforehand (ours straightens them inside the count), written by
// libpng with unfiltered rows and zlib at `level`.
void encodeScreensWithLibpng(benchmark::State& state, int level, const char* side)
{
    std::vector<std::vector<uint8_t>> straight;
    for (const auto& pixels : screens().pixels) {
        auto& rgba = straight.emplace_back();
        rgba.reserve(pixels.pixels.size() * 4);
        for (int y = 0; y < pixels.height; ++y) {
            for (int x = 0; x < pixels.width; ++x) {
                auto color = pixels.rgbaAt(x, y);
                rgba.insert(rgba.end(), { color.red, color.green, color.blue, color.alpha });
            }
        }
    }
    auto encodeAll = [&] {
        size_t bytes = 0;
        for (size_t i = 0; i < straight.size(); ++i) {
            const auto& pixels = screens().pixels[i];
            bytes += reference::encodePNGWithLibpng(straight[i], pixels.width, pixels.height, level, PNG_FILTER_NONE)
                         .size();
        }
        return bytes;
    };
    state.counters["bytes"] = static_cast<double>(encodeAll());
    state.counters["level"] = level;
    countedRun(state, side, [&] { benchmark::DoNotOptimize(encodeAll()); });
}

// zlib's default level, the way the screenshots were written before.
void BM_EncodeScreensLibpngZlib6(benchmark::State& state) { encodeScreensWithLibpng(state, 6, "encode libpng zlib 6"); }
BENCHMARK(BM_EncodeScreensLibpngZlib6)->Unit(benchmark::kMillisecond);

// zlib at the level ours asks of libdeflate: both libraries' levels run from fastest to smallest
// and libdeflate's 1 to 9 are meant to match zlib's, so this is the like-for-like reference.
void BM_EncodeScreensLibpngZlibOurLevel(benchmark::State& state)
{
    encodeScreensWithLibpng(state, kPNGCompressionLevel, "encode libpng zlib our level");
}
BENCHMARK(BM_EncodeScreensLibpngZlibOurLevel)->Unit(benchmark::kMillisecond);

} // namespace
