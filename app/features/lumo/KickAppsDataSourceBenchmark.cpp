// Run: build the benchmark program (`cmake --build build --target app_benchmark`, in a build without
// sanitizers) and start it with --benchmark_filter=SignInReply. A sign-in reply full of escaped
// letters is read on the main queue at two sizes ten times apart, against one plain search of the
// same bytes: the reading's time over the search's must stay about the same at both sizes.
#include "app/features/lumo/KickAppsDataSource.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

std::string reply(size_t escapes)
{
    std::string text = "<KassoResponse><Note>";
    text.reserve(2 * escapes + 200);
    for (size_t i = 0; i < escapes; ++i)
        text += "\\w";
    return text
        + R"(</Note><P paramName="restApiToken" paramValue="a\wb"/><P paramName="userId" paramValue="4\w2"/>)"
          "</KassoResponse>";
}

void SignInReplySearched(benchmark::State& state)
{
    auto text = reply(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(text.find("paramName=\"userId\""));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(SignInReplySearched)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void SignInReplyRead(benchmark::State& state)
{
    auto text = reply(static_cast<size_t>(state.range(0)));
    auto source = std::make_shared<KickAppsDataSource>();
    for (auto _ : state)
        source->handleLoginXML(text);
    if (source->token() != "awb")
        state.SkipWithError("the reply was not read");
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(SignInReplyRead)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
