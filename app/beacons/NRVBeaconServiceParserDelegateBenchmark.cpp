// Run: build the benchmark program (`cmake --build build --target app_benchmark`, in a build without
// sanitizers) and start it with --benchmark_filter=BeaconConfiguration. The reader runs under the
// beacon service's lock on the main thread, so its time at ten times the variables must stay near ten
// times its time.
#include "app/beacons/NRVBeacon.h"
#include "app/beacons/NRVBeaconServiceParserDelegate.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// One beacon whose `setbefore` holds `count` variables of different names, then `repeats` variables
// that set one of them again: the first name over and over, or (`eachAgain`) every name in turn.
std::string configuration(size_t count, size_t repeats, bool eachAgain)
{
    std::string text = R"(<beacons><baseurl name="stats">http://127.0.0.1/b?</baseurl>)"
                       R"(<beacon name="tab"><url baseurl="stats">p=%%V0%%</url><setbefore>)";
    for (size_t i = 0; i < count + repeats; ++i) {
        size_t number = i < count ? i : eachAgain ? (i - count) % count : 0;
        text += "<var name=\"v" + std::to_string(number) + "\">x</var>";
    }
    return text + "</setbefore></beacon></beacons>";
}

void read(benchmark::State& state, const std::string& text, size_t variables)
{
    for (auto _ : state) {
        auto reader = std::make_shared<NRVBeaconServiceParserDelegate>();
        if (!reader->parseDocument(text) || reader->beacons().at("tab")->setBefore().size() != variables) {
            state.SkipWithError("the configuration was not read whole");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BeaconConfigurationVariables(benchmark::State& state)
{
    auto count = static_cast<size_t>(state.range(0));
    read(state, configuration(count, 0, false), count);
}
BENCHMARK(BeaconConfigurationVariables)->Arg(15000)->Arg(150000)->Unit(benchmark::kMillisecond);

void BeaconConfigurationRepeatsOfOne(benchmark::State& state)
{
    auto count = static_cast<size_t>(state.range(0));
    read(state, configuration(count, count, false), count);
}
BENCHMARK(BeaconConfigurationRepeatsOfOne)->Arg(32000)->Unit(benchmark::kMillisecond);

void BeaconConfigurationRepeatsOfEach(benchmark::State& state)
{
    auto count = static_cast<size_t>(state.range(0));
    read(state, configuration(count, count, true), count);
}
BENCHMARK(BeaconConfigurationRepeatsOfEach)->Arg(32000)->Unit(benchmark::kMillisecond);

} // namespace
