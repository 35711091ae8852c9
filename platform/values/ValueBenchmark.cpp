#include "platform/base/Format.h"
#include "platform/testing/CountedPart.h"
#include "platform/testing/HeldHeap.h"
#include "platform/testing/StandardHashCollisions.h"
#include "platform/values/JSON.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

// Reading a weather document into values against RapidJSON's own DOM parse of the same bytes.
// The document is made here (our own data), about 100 KB: a place, current conditions, 312 hours
// and 15 days of forecast, alerts and a few nested texts, shaped like the service's documents.
namespace {

// Both sides run on a heap that keeps what it grew to, so runs compare with one another. Each side's
// loop also counts its instructions when run under callgrind (platform/testing/CountedPart.h): times
// swing with the machine's load, counts do not.
const bool isHeapHeld = platform::holdHeap();

std::string weatherDocument()
{
    using platform::format;
    std::string text = R"({"metadata":{"language":"en-US","transactionId":"1765000000123:42","version":"1",)"
                       R"("location":{"id":"60.39,5.32","name":"Bergen","adminDistrict":"Vestland","countryCode":"NO",)"
                       R"("latitude":60.39,"longitude":5.32,"ianaTimeZone":"Europe/Oslo","dstActive":false}},)";
    text += R"("observation":{"validTime":1765000000,"temp":4.5,"feelsLike":1.2,"dewPoint":2.1,"humidity":87,)"
            R"("pressure":1013.10,"pressureTendency":"Falling","visibility":9.66,"uvIndex":0,"wind":{"speed":24,)"
            R"("gust":41,"direction":230,"cardinal":"SW"},"iconCode":12,"phrase":"Rain Showers","precip1Hour":0.8},)";
    text += R"("hourly":[)";
    for (int hour = 0; hour < 312; ++hour) {
        if (hour)
            text += ",";
        text += format(R"({"validTime":%d,"temp":%.1f,"feelsLike":%.1f,"dewPoint":%.1f,"humidity":%d,"pop":%d,)"
                       R"("precipType":"%s","qpf":%.2f,"snowQpf":0,"cloudCover":%d,"uvIndex":%d,"iconCode":%d,)"
                       R"("phrase":"%s","wind":{"speed":%d,"gust":%d,"direction":%d,"cardinal":"%s"},)"
                       R"("dayOrNight":"%s","pressure":%.2f})",
            1765000000 + hour * 3600, 4.5 + (hour % 24) * 0.3 - 3.0, 1.0 + (hour % 17) * 0.25, 1.5 + (hour % 5) * 0.1,
            60 + hour % 40, (hour * 7) % 100, hour % 3 ? "rain" : "snow", (hour % 9) * 0.13, (hour * 11) % 100,
            hour % 8, 11 + hour % 30, hour % 2 ? "Showers" : "Mostly Cloudy", 10 + hour % 25, 20 + hour % 30,
            (hour * 37) % 360, hour % 2 ? "SW" : "WSW", (hour % 24) > 7 && (hour % 24) < 16 ? "D" : "N",
            1000.0 + (hour % 30) * 0.7);
    }
    text += R"(],"daily":[)";
    for (int day = 0; day < 15; ++day) {
        if (day)
            text += ",";
        text += format(R"({"validTime":%d,"dayOfWeek":"Day %d","max":%.1f,"min":%.1f,"sunrise":%d,"sunset":%d,)"
                       R"("moonPhase":"Waxing Gibbous","narrative":"Rain showers early, then cloudy in the afternoon. )"
                       R"(High %d C. Winds SW at 15 to 25 km/h.","day":{"pop":%d,"iconCode":%d,"phrase":"Showers",)"
                       R"("wind":%d},"night":{"pop":%d,"iconCode":%d,"phrase":"Cloudy","wind":%d}})",
            1765000000 + day * 86400, day, 6.5 + day * 0.2, 1.0 - day * 0.1, 1765030000 + day * 86400,
            1765050000 + day * 86400, 6 + day % 3, (day * 13) % 100, 11 + day % 20, 10 + day, (day * 7) % 100,
            27 + day % 5, 8 + day);
    }
    text += R"(],"alerts":[)";
    for (int alert = 0; alert < 6; ++alert) {
        if (alert)
            text += ",";
        text += format(R"({"id":"alert-%d","severity":"Moderate","headline":"Wind warning for the coast",)"
                       R"("issued":%d,"expires":%d,"areas":["Coast %d","Fjords","Mountains"],"texts":[{"lang":"en",)"
                       R"("description":"Strong winds with gusts up to 25 m/s along the coast and in exposed areas. )"
                       R"(Secure loose objects and take care when travelling."}]})",
            alert, 1765000000 + alert * 600, 1765086400 + alert * 600, alert);
    }
    text += "]}";
    return text;
}

const std::string& document()
{
    static const std::string* text = new std::string(weatherDocument());
    return *text;
}

void BM_ReadIntoValue(benchmark::State& state)
{
    auto& text = document();
    for (auto _ : state) {
        platform::counted::startCounting();
        {
            auto value = platform::JSON::parse(text);
            benchmark::DoNotOptimize(value);
        }
        platform::counted::stopCounting();
    }
    platform::counted::dumpCountOfRun("BM_ReadIntoValue", state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["documentBytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadIntoValue);

void BM_RapidJSONDocumentParse(benchmark::State& state)
{
    auto& text = document();
    for (auto _ : state) {
        platform::counted::startCounting();
        {
            rapidjson::Document dom;
            dom.Parse(text.data(), text.size());
            benchmark::DoNotOptimize(dom);
        }
        platform::counted::stopCounting();
    }
    platform::counted::dumpCountOfRun("BM_RapidJSONDocumentParse", state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RapidJSONDocumentParse);

// One object of many keys of one length: ordinary ones, and ones chosen so that the standard
// library's string hash gives them all the same number, as a hostile server would send them against
// a dictionary indexed by that hash. Read under the process's secret key, both must cost about the
// same, and four times the keys about four times the time.
std::string objectOfKeys(const std::vector<std::string>& keys)
{
    std::string text = "{";
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i)
            text += ",";
        text += "\"" + keys[i] + "\":" + std::to_string(i % 10);
    }
    return text + "}";
}

void readObject(benchmark::State& state, const std::string& name, const std::string& text)
{
    for (auto _ : state) {
        platform::counted::startCounting();
        auto value = platform::JSON::parse(text);
        platform::counted::stopCounting();
        if (!value || value->dictionary()->size() != static_cast<size_t>(state.range(0))) {
            state.SkipWithError("the object did not read whole");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    platform::counted::dumpCountOfRun((name + "/" + std::to_string(state.range(0))).c_str(), state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["documentBytes"] = static_cast<double>(text.size());
}

void BM_ReadObjectOfOrdinaryKeys(benchmark::State& state)
{
    readObject(state, "BM_ReadObjectOfOrdinaryKeys",
        objectOfKeys(platform::testing::ordinaryKeys(static_cast<size_t>(state.range(0)))));
}
BENCHMARK(BM_ReadObjectOfOrdinaryKeys)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

void BM_ReadObjectOfKeysCollidingUnderTheStandardHash(benchmark::State& state)
{
    auto keys = platform::testing::keysCollidingUnderTheStandardHash(static_cast<size_t>(state.range(0)));
    if (!platform::testing::collideUnderTheStandardHash(keys)) {
        state.SkipWithError("the keys do not collide under this standard library's hash");
        return;
    }
    readObject(state, "BM_ReadObjectOfKeysCollidingUnderTheStandardHash", objectOfKeys(keys));
}
BENCHMARK(BM_ReadObjectOfKeysCollidingUnderTheStandardHash)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

// A dictionary that grew to a million keys and shrank to forty, against one that always held forty:
// taking a key out and setting it again (which closes the gaps now and then) and copying the
// dictionary cost what forty keys cost in both, so each pair of benchmarks should run at a ratio
// near 1. The shrunk one is made once per process: growing it costs far more than what is measured.
using platform::Value;

std::vector<Value> fortyKeys()
{
    std::vector<Value> keys;
    for (int i = 0; i < 40; ++i)
        keys.emplace_back(platform::format("key-%d", i * 25000));
    return keys;
}

Value::Dictionary& shrunkDictionary()
{
    static auto* dictionary = [] {
        auto* made = new Value::Dictionary;
        for (int i = 0; i < 1000000; ++i)
            made->set(platform::format("key-%d", i), i);
        for (int i = 999999; i >= 0; --i) {
            if (i % 25000)
                made->remove(platform::format("key-%d", i));
        }
        return made;
    }();
    return *dictionary;
}

Value::Dictionary& dictionaryThatNeverGrew()
{
    static auto* dictionary = [] {
        auto* made = new Value::Dictionary;
        for (auto& key : fortyKeys())
            made->set(key, 0);
        return made;
    }();
    return *dictionary;
}

void removeAndSet(benchmark::State& state, Value::Dictionary& dictionary)
{
    auto keys = fortyKeys();
    size_t next = 0;
    for (auto _ : state) {
        auto& key = keys[next++ % keys.size()];
        dictionary.remove(key);
        dictionary.set(key, 1);
    }
    if (dictionary.size() != keys.size())
        state.SkipWithError("the dictionary lost or gained keys");
    state.counters["indexSlots"] = static_cast<double>(dictionary.indexSlotCount());
}

void BM_RemoveAndSetInAShrunkDictionary(benchmark::State& state) { removeAndSet(state, shrunkDictionary()); }
BENCHMARK(BM_RemoveAndSetInAShrunkDictionary);

void BM_RemoveAndSetInADictionaryThatNeverGrew(benchmark::State& state)
{
    removeAndSet(state, dictionaryThatNeverGrew());
}
BENCHMARK(BM_RemoveAndSetInADictionaryThatNeverGrew);

void copy(benchmark::State& state, const Value::Dictionary& dictionary)
{
    for (auto _ : state) {
        Value::Dictionary copied = dictionary;
        benchmark::DoNotOptimize(copied);
    }
}

void BM_CopyAShrunkDictionary(benchmark::State& state) { copy(state, shrunkDictionary()); }
BENCHMARK(BM_CopyAShrunkDictionary);

void BM_CopyADictionaryThatNeverGrew(benchmark::State& state) { copy(state, dictionaryThatNeverGrew()); }
BENCHMARK(BM_CopyADictionaryThatNeverGrew);

// Emptying a dictionary by taking its first entry again and again, against taking its last: both
// cost a few operations a key, so the ratio stays near 1 and ten times the keys take ten times as long.
void empty(benchmark::State& state, bool fromTheFront)
{
    auto count = static_cast<int>(state.range(0));
    Value::Dictionary full;
    for (int i = 0; i < count; ++i)
        full.set(platform::format("key-%d", i), i);
    for (auto _ : state) {
        state.PauseTiming();
        Value::Dictionary dictionary = full;
        state.ResumeTiming();
        while (!dictionary.isEmpty()) {
            Value key = fromTheFront ? dictionary.begin()->first : dictionary.entries().back().first;
            dictionary.remove(key);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

void BM_EmptyADictionaryFromTheFront(benchmark::State& state) { empty(state, true); }
BENCHMARK(BM_EmptyADictionaryFromTheFront)->Arg(8000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_EmptyADictionaryFromTheBack(benchmark::State& state) { empty(state, false); }
BENCHMARK(BM_EmptyADictionaryFromTheBack)->Arg(8000)->Arg(80000)->Unit(benchmark::kMillisecond);

} // namespace
