// Run: build the benchmark program in a tree without sanitizers
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DNRV_TESTS=OFF -DNRV_BENCHMARKS=ON
//   cmake --build build-rel --target kzcore_benchmark
//   build-rel/kzcore/kzcore_benchmark --benchmark_filter=VMAP
// and compare the sizes of one run with each other: reading a document and building its ad timeline
// must grow with the document, so each tenfold step should cost about ten times as much. The raw
// XML parse of the same bytes, measured beside it, is the baseline: the ratio of the two should not
// grow with the size either, whatever the machine's caches make of the larger documents.
//
// Two shapes, each at 1k, 10k and 100k entries: a pod of that many ads (each with an impression and
// a tracking entry), and one ad with that many impression ids, tracking event names and stream
// parameters. Both are larger than a downloaded document may be at 100k; the reading itself is what
// is measured, so the size check of a download is left out.
#include "kzcore/video/KZVideoPlayerObserver.h"
#include "kzcore/video/vmap/KZVMAPElement.h"
#include "kzcore/video/vmap/KZVMAPParser.h"
#include "platform/base/Log.h"
#include "platform/net/XMLParser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string podDocument(int ads)
{
    std::string text = "<VMAP><AdBreak timeOffset=\"start\" breakType=\"linear\"><AdSource id=\"pod\"><VASTData><VAST>";
    for (int ad = 0; ad < ads; ++ad) {
        auto number = std::to_string(ad);
        text += "<Ad><InLine><Impression id=\"i" + number + "\">http://127.0.0.1/i</Impression>"
            + "<Linear><Duration>00:00:01</Duration><TrackingEvents><Tracking event=\"start\">http://127.0.0.1/s"
            + "</Tracking></TrackingEvents></Linear></InLine></Ad>";
    }
    return text + "</VAST></VASTData></AdSource></AdBreak></VMAP>";
}

std::string entriesDocument(int entries)
{
    std::string text = "<VMAP><unicornOnce ttl=\"1\" contenturi=\"http://127.0.0.1/c.m3u8\" contentlength=\"60\" "
                       "payloadlength=\"75\" contextid=\"c\"><requestParameters>";
    for (int entry = 0; entry < entries; ++entry)
        text += "<parameter key=\"k" + std::to_string(entry) + "\" value=\"v\"/>";
    text += "</requestParameters></unicornOnce><AdBreak timeOffset=\"start\" breakType=\"linear\"><AdSource id=\"a\">"
            "<VASTData><VAST><Ad><InLine>";
    for (int entry = 0; entry < entries; ++entry)
        text += "<Impression id=\"i" + std::to_string(entry) + "\">http://127.0.0.1/i</Impression>";
    text += "<Linear><Duration>00:00:15</Duration><TrackingEvents>";
    for (int entry = 0; entry < entries; ++entry)
        text += "<Tracking event=\"e" + std::to_string(entry) + "\">http://127.0.0.1/t</Tracking>";
    return text + "</TrackingEvents></Linear></InLine></Ad></VAST></VASTData></AdSource></AdBreak></VMAP>";
}

// Reads the document and builds its timeline, as the player does when the document arrives.
void readAndBuildTimeline(benchmark::State& state, const std::string& document)
{
    // The dropped-tracking lines of every round would fill the output.
    auto previous = platform::setLogSink([](std::string_view) { });
    for (auto _ : state) {
        auto parser = std::make_shared<KZVMAPParser>();
        parser->readDocument(document);
        if (!parser->vmapDocument()) {
            state.SkipWithError("the document did not read");
            break;
        }
        auto observer = KZVideoPlayerObserver::initWithVmapDocumentAndDelegateAndViewAndCallback(
            parser->vmapDocument(), {}, {}, nullptr);
        benchmark::DoNotOptimize(observer->notifications().size());
    }
    platform::setLogSink(std::move(previous));
    state.counters["bytes"] = static_cast<double>(document.size());
}

// The baseline: the same bytes through the XML reader with a delegate that keeps nothing.
void rawParse(benchmark::State& state, const std::string& document)
{
    auto delegate = std::make_shared<platform::XMLParserDelegate>();
    for (auto _ : state) {
        auto reader = platform::XMLParser::createWithData(document);
        reader.setShouldProcessNamespaces(true);
        reader.setDelegate(delegate);
        benchmark::DoNotOptimize(reader.parse());
    }
    state.counters["bytes"] = static_cast<double>(document.size());
}

void VMAPPodOfAdsRawXML(benchmark::State& state) { rawParse(state, podDocument(static_cast<int>(state.range(0)))); }
BENCHMARK(VMAPPodOfAdsRawXML)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void VMAPManyEntriesInOneAdRawXML(benchmark::State& state)
{
    rawParse(state, entriesDocument(static_cast<int>(state.range(0))));
}
BENCHMARK(VMAPManyEntriesInOneAdRawXML)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void VMAPPodOfAds(benchmark::State& state)
{
    readAndBuildTimeline(state, podDocument(static_cast<int>(state.range(0))));
}
BENCHMARK(VMAPPodOfAds)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void VMAPManyEntriesInOneAd(benchmark::State& state)
{
    readAndBuildTimeline(state, entriesDocument(static_cast<int>(state.range(0))));
}
BENCHMARK(VMAPManyEntriesInOneAd)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
