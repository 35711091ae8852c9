// Reading binary lists whose writer stored one text for many places, and refusing one whose shared
// arrays unfold into a gigabyte. Run: build `platform_values_benchmark` in a build without sanitizers
// and start it with --benchmark_filter=SharedText (under /usr/bin/time -v for the peak memory). The
// lists are made here, as the writers make them from an ordinary array.
#include "platform/values/BinaryPropertyList.h"
#include "platform/values/PropertyList.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void readList(benchmark::State& state, const std::string& bytes, bool isRefused)
{
    for (auto _ : state) {
        auto value = platform::PropertyList::parse(bytes);
        if (value.has_value() == isRefused) {
            state.SkipWithError(isRefused ? "the list was read" : "the list was refused");
            return;
        }
        benchmark::DoNotOptimize(value);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// An array of `count` copies of a text of `length` bytes, which the writer stores once.
void SharedTextRead(benchmark::State& state)
{
    platform::Value::Array copies(
        static_cast<size_t>(state.range(0)), platform::Value(std::string(static_cast<size_t>(state.range(1)), 'x')));
    readList(state, platform::BinaryPropertyListWriter::write(platform::Value(std::move(copies))).value_or(""), false);
}
BENCHMARK(SharedTextRead)->Args({ 1000, 100 })->Args({ 100000, 17 })->Unit(benchmark::kMillisecond);

// A text of 1,000 bytes under three levels of arrays of a hundred references to the level below.
void SharedTextArraysUnfoldingToAGigabyteRefused(benchmark::State& state)
{
    platform::BinaryPropertyListWriter writer;
    uint64_t top = *writer.addString(std::string(1000, 'y'));
    for (int level = 0; level < 3; ++level)
        top = writer.addArray(std::vector<uint64_t>(100, top));
    readList(state, writer.finish(top), true);
}
BENCHMARK(SharedTextArraysUnfoldingToAGigabyteRefused)->Unit(benchmark::kMillisecond);

} // namespace
