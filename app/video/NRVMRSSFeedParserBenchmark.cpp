// Run: build the benchmark program (`cmake --build build --target app_benchmark`, in a build without
// sanitizers) and start it with --benchmark_filter=MediaRSS. Each shape of a group is read at two
// sizes four times apart, by the Media RSS reader and by the feed parser alone; the reader's time
// over the feed parser's must stay about the same from the smaller size to the larger.
#include "app/video/NRVMRSSFeedGroup.h"
#include "app/video/NRVMRSSFeedParser.h"
#include "platform/xml/FeedParser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class GroupCounter : public NRVMRSSFeedParserDelegate {
public:
    void parserDidParseMRSSGroup(NRVMRSSFeedParser&, const std::shared_ptr<NRVMRSSFeedGroup>&) override { ++count; }
    size_t count { 0 };
};

std::string feedOf(const std::string& group)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss xmlns:media=\"http://search.yahoo.com/mrss/\"><channel>"
           "<item><media:group>"
        + group + "</media:group></item></channel></rss>";
}

// A keyword list split at every character reference.
std::string keywordPieces(size_t count)
{
    std::string keywords;
    for (size_t i = 0; i < count; ++i)
        keywords += "k" + std::to_string(i) + "&#44;";
    return feedOf("<media:keywords>" + keywords + "</media:keywords>");
}

// One element of many character data sections.
std::string sections(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "<![CDATA[s" + std::to_string(i) + "]]>";
    return feedOf("<media:credit>" + text + "</media:credit>");
}

// Many differently named elements, each named twice.
std::string names(size_t count)
{
    std::string elements;
    for (size_t i = 0; i < count; ++i)
        elements += "<media:e" + std::to_string(i) + " a=\"" + std::to_string(i) + "\"/>";
    return feedOf(elements + elements);
}

void read(benchmark::State& state, const std::string& text, bool withReader)
{
    for (auto _ : state) {
        auto counter = std::make_shared<GroupCounter>();
        auto reader = std::make_shared<NRVMRSSFeedParser>();
        reader->setDelegate(counter);
        platform::FeedParser parser(text);
        if (withReader)
            parser.setMediaRSSDelegate(reader);
        if (!parser.parse() || (withReader && counter->count != 1)) {
            state.SkipWithError("the feed was not read");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

template <std::string (*shape)(size_t), bool withReader> void MediaRSS(benchmark::State& state)
{
    read(state, shape(static_cast<size_t>(state.range(0))), withReader);
}

BENCHMARK(MediaRSS<keywordPieces, false>)
    ->Name("MediaRSSKeywordPiecesFeedOnly")
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MediaRSS<keywordPieces, true>)
    ->Name("MediaRSSKeywordPiecesRead")
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MediaRSS<sections, false>)
    ->Name("MediaRSSSectionsFeedOnly")
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MediaRSS<sections, true>)->Name("MediaRSSSectionsRead")->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(MediaRSS<names, false>)->Name("MediaRSSNamesFeedOnly")->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(MediaRSS<names, true>)->Name("MediaRSSNamesRead")->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
