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
//
// The one-ad shape comes once more at 7k and 70k entries (0.35 and 3.5 MB) with keys of one length,
// ordinary ones and ones chosen so that the standard library's string hash gives them all the same
// number, the keys a hostile document would send against a map indexed by that hash. Read under the
// process's secret key, both kinds must cost the same, and ten times the keys about ten times the
// time.
#include "kzcore/video/KZVideoPlayerObserver.h"
#include "kzcore/video/vmap/KZVMAPElement.h"
#include "kzcore/video/vmap/KZVMAPParser.h"
#include "platform/base/Log.h"
#include "platform/net/XMLParser.h"
#include "platform/testing/StandardHashCollisions.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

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

// The same shape with the given keys for its impression ids, tracking event names and parameters.
std::string entriesDocument(const std::vector<std::string>& keys)
{
    std::string text = "<VMAP><unicornOnce ttl=\"1\" contenturi=\"http://127.0.0.1/c.m3u8\" contentlength=\"60\" "
                       "payloadlength=\"75\" contextid=\"c\"><requestParameters>";
    for (auto& key : keys)
        text += "<parameter key=\"" + key + "\" value=\"v\"/>";
    text += "</requestParameters></unicornOnce><AdBreak timeOffset=\"start\" breakType=\"linear\"><AdSource id=\"a\">"
            "<VASTData><VAST><Ad><InLine>";
    for (auto& key : keys)
        text += "<Impression id=\"" + key + "\">http://127.0.0.1/i</Impression>";
    text += "<Linear><Duration>00:00:15</Duration><TrackingEvents>";
    for (auto& key : keys)
        text += "<Tracking event=\"" + key + "\">http://127.0.0.1/t</Tracking>";
    return text + "</TrackingEvents></Linear></InLine></Ad></VAST></VASTData></AdSource></AdBreak></VMAP>";
}

// The page faults this process has taken so far that the kernel served without reading a file: the
// first touch of memory the process had not used before, or had given back.
double minorPageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// Reads the document and builds its timeline, as the player does when the document arrives. Beside
// the time, the page faults of a round: a large document whose memory is mapped afresh each round
// pays for it in time on a loaded machine, which the instruction counts do not show.
void readAndBuildTimeline(benchmark::State& state, const std::string& document)
{
    // The dropped-tracking lines of every round would fill the output.
    auto previous = platform::setLogSink([](std::string_view) { });
    double faultsBefore = minorPageFaults();
    double faultsAfterFirstRound = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        if (++rounds == 2)
            faultsAfterFirstRound = minorPageFaults();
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
    double faults = minorPageFaults() - faultsBefore;
    double laterFaults = minorPageFaults() - faultsAfterFirstRound;
    platform::setLogSink(std::move(previous));
    state.counters["bytes"] = static_cast<double>(document.size());
    state.counters["page_faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    // The first round also maps the memory the process never had before; the later ones show what
    // each new document costs a process that has read one already.
    if (rounds > 1)
        state.counters["later_page_faults"] = laterFaults / static_cast<double>(rounds - 1);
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

namespace {

void VMAPOrdinaryKeysInOneAd(benchmark::State& state)
{
    readAndBuildTimeline(state, entriesDocument(platform::testing::ordinaryKeys(static_cast<size_t>(state.range(0)))));
}
BENCHMARK(VMAPOrdinaryKeysInOneAd)->Arg(7000)->Arg(70000)->Unit(benchmark::kMillisecond);

void VMAPKeysCollidingUnderTheStandardHashInOneAd(benchmark::State& state)
{
    auto keys = platform::testing::keysCollidingUnderTheStandardHash(static_cast<size_t>(state.range(0)));
    if (!platform::testing::collideUnderTheStandardHash(keys)) {
        state.SkipWithError("the keys do not collide under this standard library's hash");
        return;
    }
    readAndBuildTimeline(state, entriesDocument(keys));
}
BENCHMARK(VMAPKeysCollidingUnderTheStandardHashInOneAd)->Arg(7000)->Arg(70000)->Unit(benchmark::kMillisecond);

} // namespace
