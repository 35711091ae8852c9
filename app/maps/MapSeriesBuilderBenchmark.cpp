// Run: build the benchmark program (`cmake --build build --target app_benchmark`, in a build without
// sanitizers) and start it with --benchmark_filter=SeriesList. The builder runs on the main queue,
// so each document shape is read twice at two sizes ten times apart: by the builder, and by the same
// reader with a handler that only listens. The builder's time over the reader's must stay about the
// same from the smaller size to the larger.
#include "app/maps/MapSeriesBuilder.h"
#include "app/xml/XmlParser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string repeated(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// `count` "seriesInfo" nested around `count` layers, one more closed before each of them.
std::string nestedDictionaries(size_t count)
{
    std::string layers;
    for (size_t i = 0; i < count; ++i)
        layers += "<l" + std::to_string(i) + " maxZoom=\"9\"/></seriesInfo>";
    return "<tiles>" + repeated("<seriesInfo>", count) + layers + "</tiles>";
}

// `count` layers of one name nested around `count` frames, then frames nested around forecast frames.
std::string nestedFrames(size_t count)
{
    return "<tiles><seriesInfo>" + repeated("<radar>", count) + repeated("<series date=\"a\"/>", count)
        + repeated("<series date=\"b\">", count) + repeated("<ff date=\"c\"/></series>", count)
        + repeated("</radar>", count) + "</seriesInfo></tiles>";
}

// Claims the document and keeps nothing: the reader's own cost.
class ListeningHandler : public XmlHandler {
public:
    bool handleTag(const std::string&) override { return true; }
    bool onStartElementAttributes(const std::string&, const platform::XMLAttributes&) override { return true; }
    bool onEndElement(const std::string& name) override { return name == "tiles"; }
    bool onContent(const std::string&) override { return true; }
};

void readPlainly(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        XmlParser parser;
        parser.addXmlHandler(std::make_shared<ListeningHandler>());
        std::optional<platform::XMLParseError> error;
        parser.parseXmlDataRequireTagParseError(text, std::nullopt, &error);
        if (error) {
            state.SkipWithError("the document is not well-formed");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void build(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        MapSeriesBuilder builder;
        builder.buildWithXML(text);
        if (!builder.tileConfig() || !builder.tileConfig()->mapLayers()) {
            state.SkipWithError("the series list was not read");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void SeriesListNestedDictionariesRead(benchmark::State& state)
{
    readPlainly(state, nestedDictionaries(static_cast<size_t>(state.range(0))));
}
void SeriesListNestedDictionariesBuilt(benchmark::State& state)
{
    build(state, nestedDictionaries(static_cast<size_t>(state.range(0))));
}
void SeriesListNestedFramesRead(benchmark::State& state)
{
    readPlainly(state, nestedFrames(static_cast<size_t>(state.range(0))));
}
void SeriesListNestedFramesBuilt(benchmark::State& state)
{
    build(state, nestedFrames(static_cast<size_t>(state.range(0))));
}
BENCHMARK(SeriesListNestedDictionariesRead)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(SeriesListNestedDictionariesBuilt)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(SeriesListNestedFramesRead)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(SeriesListNestedFramesBuilt)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
