#include "platform/graphics/Font.h"
#include "platform/graphics/Text.h"
#include "platform/ui/WebViewDocument.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>

// What reading and laying out a web page costs as the page grows. Run in a tree without sanitizers:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DNRV_TESTS=OFF -DNRV_BENCHMARKS=ON
//   cmake --build build-rel --target platform_ui_benchmark
//   build-rel/platform/platform_ui_benchmark --benchmark_filter=WebView
// Each shape is measured at two sizes ten times apart; the larger must cost about ten times the
// smaller, not a hundred. Beside each, the baseline is the plain pass over the same input that
// any reader must make (a scan of the bytes for markup; one measurement of the whole word), so
// the ratio of the two should not grow with the size either.
namespace {

using namespace platform;

// Anchors without an address that are never closed, as careless pages leave them, a few words
// among them and a link at the end.
std::string unclosedAnchorPage(size_t bytes)
{
    std::string page = "<p>";
    while (page.size() < bytes)
        page += "<a><a name=n><a><a><a><a><a><a><a><a><a><a><a><a><a><a>w ";
    return page + "<a href=x>link";
}

// Ampersands that start no reference and have no ";" after them. The larger page still keeps less
// text than a page may show, so all of it is read.
std::string ampersandPage(size_t bytes)
{
    std::string page = "<p>";
    while (page.size() < bytes)
        page += "<b>&amp &x & &eacute </b>";
    return page;
}

void readPage(benchmark::State& state, std::string (*make)(size_t))
{
    auto page = make(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        auto document = WebViewDocument::fromHTML(page);
        benchmark::DoNotOptimize(document.blocks.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void scanPage(benchmark::State& state, std::string (*make)(size_t))
{
    auto page = make(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(std::count(page.begin(), page.end(), '<') + std::count(page.begin(), page.end(), '&'));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_WebViewReadUnclosedAnchors(benchmark::State& state) { readPage(state, unclosedAnchorPage); }
void BM_WebViewScanUnclosedAnchorsBaseline(benchmark::State& state) { scanPage(state, unclosedAnchorPage); }
void BM_WebViewReadAmpersands(benchmark::State& state) { readPage(state, ampersandPage); }
void BM_WebViewScanAmpersandsBaseline(benchmark::State& state) { scanPage(state, ampersandPage); }
BENCHMARK(BM_WebViewReadUnclosedAnchors)->Arg(52 * 1024)->Arg(520 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebViewScanUnclosedAnchorsBaseline)->Arg(52 * 1024)->Arg(520 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebViewReadAmpersands)->Arg(13 * 1024)->Arg(130 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebViewScanAmpersandsBaseline)->Arg(13 * 1024)->Arg(130 * 1024)->Unit(benchmark::kMillisecond);

// One word longer than many lines, in a phone's page: cut over every line the page shows.
void BM_WebViewLayoutLongWord(benchmark::State& state)
{
    WebViewDocument document;
    document.blocks.push_back({});
    document.blocks[0].words.push_back({ std::string(static_cast<size_t>(state.range(0)), 'w') });
    for (auto _ : state) {
        auto layout = WebViewPageLayout::layout(document, Rect { 0, 0, 320, 568 });
        benchmark::DoNotOptimize(layout.words.data());
    }
}

// The baseline: the whole word measured once, which any layout of it needs.
void BM_WebViewMeasureLongWordBaseline(benchmark::State& state)
{
    std::string word(static_cast<size_t>(state.range(0)), 'w');
    auto font = Font::systemFontOfSize(14);
    for (auto _ : state)
        benchmark::DoNotOptimize(sizeWithFont(word, font).width);
}
BENCHMARK(BM_WebViewLayoutLongWord)->Arg(3 * 1024)->Arg(30 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebViewMeasureLongWordBaseline)->Arg(3 * 1024)->Arg(30 * 1024)->Unit(benchmark::kMillisecond);

} // namespace
