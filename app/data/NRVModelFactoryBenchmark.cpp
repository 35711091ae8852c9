// Run: build the benchmark program (`cmake --build build --target app_benchmark`, in a build without
// sanitizers) and start it. Each pair of benchmarks reads the same bytes in the same run, so their
// ratio is the figure that matters: the record built from the aggregate document against the raw
// DOM parse of that document, and the same record unarchived against built from JSON.
#include "app/data/NRVLocation.h"
#include "app/data/NRVModelFactory.h"
#include "platform/testing/CountedPart.h"
#include "platform/testing/HeldHeap.h"
#include "platform/values/JSON.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <fstream>
#include <sstream>

namespace {

// Both sides run on a heap that keeps what it grew to, so runs compare with one another. Each side's
// loop also counts its instructions when run under callgrind (platform/testing/CountedPart.h): times
// swing with the machine's load, counts do not.
const bool isHeapHeld = platform::holdHeap();

// The Atlanta sample with its forecast lists repeated until the document is about 100 KB.
const std::string& scaledDocument()
{
    static const std::string text = [] {
        std::ifstream file(std::string(NRV_SOURCE_DIR) + "/resources/sample-data/aggregate/USGA0028.json");
        std::stringstream buffer;
        buffer << file.rdbuf();
        auto document = platform::JSON::parse(buffer.str());
        if (!document)
            return std::string();
        platform::Value root = (*document)[0];
        auto* object = root.mutableDictionary();
        for (const char* key : { "HourlyForecasts", "HourlyFinegridForecasts", "NarrativeForecasts" }) {
            auto list = *(*object)[key].arrayValue();
            auto original = list;
            while (list.size() < original.size() * 5)
                list.insert(list.end(), original.begin(), original.end());
            object->set(key, platform::Value(std::move(list)));
        }
        return platform::JSON::write(platform::Value::makeArray({ root })).value_or("");
    }();
    return text;
}

void rawDOMParse(benchmark::State& state)
{
    const std::string& text = scaledDocument();
    for (auto _ : state) {
        platform::counted::startCounting();
        {
            rapidjson::Document document;
            document.Parse(text.data(), text.size());
            benchmark::DoNotOptimize(document.IsArray());
        }
        platform::counted::stopCounting();
    }
    platform::counted::dumpCountOfRun("rawDOMParse", state.iterations());
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["bytes"] = text.size();
}
BENCHMARK(rawDOMParse);

void locationFromJSON(benchmark::State& state)
{
    const std::string& text = scaledDocument();
    auto factory = NRVModelFactory::sharedInstance();
    for (auto _ : state) {
        platform::counted::startCounting();
        {
            auto location = factory->modelUsingJSON(text);
            benchmark::DoNotOptimize(location.get());
        }
        platform::counted::stopCounting();
    }
    platform::counted::dumpCountOfRun("locationFromJSON", state.iterations());
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(locationFromJSON);

void locationUnarchived(benchmark::State& state)
{
    auto location = NRVModelFactory::sharedInstance()->modelUsingJSON(scaledDocument());
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(location);
    if (!data) {
        state.SkipWithError("the record did not archive");
        return;
    }
    for (auto _ : state) {
        platform::counted::startCounting();
        {
            auto copy = platform::KeyedUnarchiver::unarchiveObjectWithData(*data);
            benchmark::DoNotOptimize(copy.get());
        }
        platform::counted::stopCounting();
    }
    platform::counted::dumpCountOfRun("locationUnarchived", state.iterations());
    state.counters["archiveBytes"] = data->size();
}
BENCHMARK(locationUnarchived);

void locationArchived(benchmark::State& state)
{
    auto location = NRVModelFactory::sharedInstance()->modelUsingJSON(scaledDocument());
    for (auto _ : state) {
        platform::counted::startCounting();
        {
            auto data = platform::KeyedArchiver::archivedDataWithRootObject(location);
            benchmark::DoNotOptimize(data->size());
        }
        platform::counted::stopCounting();
    }
    platform::counted::dumpCountOfRun("locationArchived", state.iterations());
}
BENCHMARK(locationArchived);

} // namespace
