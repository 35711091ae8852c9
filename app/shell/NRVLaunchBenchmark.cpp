// Run: build `app_benchmark` and start it with --benchmark_filter=launchToFirstWeatherPage.
//
// What a launch costs against what the user sees of it: from the application's launch on a warm
// cache (a home that one earlier run filled, as the second run of `norvane` has it) until the
// weather tab shows the current place and is drawn once, against drawing that same page alone.
// Both are counted on the main thread's processor clock under the virtual clock, where every
// queue's work runs on that one thread. The launch is compared without its first drawing, which
// opens the drawing libraries and decodes the page's pictures, against drawing the page again
// (`launch_per_draw`), so a cheaper drawing does not hide a dearer launch; the first drawing has its
// own ratio to a redraw (`first_draw_per_draw`).
//
// To count instructions instead, run it under callgrind with instrumentation off at the start
// (one command line):
//   valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=/tmp/launch/callgrind.out
//       app/app_benchmark --benchmark_filter=launchToFirstWeatherPage
// Each iteration then dumps three parts with only that side counted: "launch" (to the page shown),
// "first draw", and "draw" (five drawings); tools/callgrind-parts /tmp/launch/callgrind.out sums them.
#include "app/services/NRVMainBundle.h"
#include "app/shell/NRVIPhoneStandardAppDelegate.h"
#include "app/shell/NRVMasterViewController.h"
#include "app/startup/NRVApplicationStartup.h"
#include "app/startup/NRVStartupBundle.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ShapeBlur.h"
#include "platform/intl/Screen.h"
#include "platform/net/CurlTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/Window.h"
#include "tools/sampleservice/SampleDataService.h"

#include "platform/testing/CountedPart.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {

constexpr double kPageLimit = 30;
constexpr int kDrawsPerLaunch = 5;
constexpr int kSettleSeconds = 30;

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::shared_ptr<NRVIPhoneStandardAppDelegate> phone()
{
    return std::dynamic_pointer_cast<NRVIPhoneStandardAppDelegate>(
        platform::Application::sharedApplication()->delegate());
}

// The root screen shows, with the current place named in its header.
bool weatherPageShown()
{
    auto delegate = phone();
    if (!delegate || !delegate->rootViewController())
        return false;
    auto label = platform::ScreenDriver(delegate->window()).findViewByIdentifier("locationLabel");
    return label && !platform::ScreenDriver::textOfView(*label).empty();
}

void launchApplication()
{
    platform::Screen::setBoundsForTesting({ 320, 568 });
    NRVApplicationStartup::launch();
    platform::Application::sharedApplication()->startWithDelegateClassName("NRVIPhoneStandardAppDelegate");
}

void drawPage()
{
    platform::BitmapContext context({ 320, 568 }, 2);
    platform::ScreenRenderer::renderWindow(*phone()->window(), context);
    benchmark::DoNotOptimize(context.pixelAt(0, 0));
}

std::filesystem::path warmHomePath()
{
    return std::filesystem::temp_directory_path() / ("nrv-launch-benchmark-" + std::to_string(getpid()));
}

// The sample data service for the whole program, and a home whose cache one cold launch filled.
// The program's transport, with the sample service's reserved name sent to its loopback port.
void useTransportTo(const SampleDataService& service)
{
    platform::Transport::setShared(platform::CurlTransport::create(
        { .connectTo = { { SampleDataService::kReservedHost, 80, "127.0.0.1", service.port() } } }));
}

struct WarmHome {
    SampleDataService service;
    std::filesystem::path home = warmHomePath();
    bool isReady { false };

    WarmHome()
    {
        if (!service.start())
            return;
        platform::TestEnvironment env;
        useTransportTo(service);
        auto bundle = env.sandbox() / "Norvane.app";
        if (NRVStartupBundle::makeBundle(bundle, NRVStartupBundle::Sources::inSourceTree(NRV_SOURCE_DIR),
                platform::Value::makeDictionary(), std::string("http://") + SampleDataService::kReservedHost))
            return;
        NRVMainBundle::setFolder(bundle);
        launchApplication();
        if (!env.runUntil(weatherPageShown, kPageLimit))
            return;
        // What the page asked for arrives over loopback in real time: half a minute of the phone's
        // time, three seconds of real time, lets every download end (the sponsored backgrounds' store
        // among them), so every launch counted starts from the same home, as full as a whole run
        // leaves it, whichever answers came first.
        for (int second = 0; second < kSettleSeconds; ++second) {
            env.fastForwardBy(1);
            env.runUntil([] { return false; }, 0.1);
        }
        // The run ends as the program's does, so the home holds what a finished run leaves (the
        // settings written when the application leaves) and the next launches are ordinary ones.
        auto application = platform::Application::sharedApplication();
        application->resignActive();
        application->enterBackground();
        application->terminate();
        env.runUntilIdle();
        std::filesystem::remove_all(home);
        std::filesystem::copy(env.sandbox(), home, std::filesystem::copy_options::recursive);
        std::atexit([] { std::filesystem::remove_all(warmHomePath()); });
        isReady = true;
    }
};

WarmHome& warmHome()
{
    static auto* home = new WarmHome;
    return *home;
}

void launchToFirstWeatherPage(benchmark::State& state)
{
    auto& warm = warmHome();
    if (!warm.isReady) {
        state.SkipWithError("the cold launch that fills the cache did not show the weather page");
        return;
    }
    double launchTotal = 0;
    double firstDrawTotal = 0;
    double drawTotal = 0;
    for (auto _ : state) {
        platform::TestEnvironment env;
        std::filesystem::copy(warm.home, env.sandbox(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        useTransportTo(warm.service);
        NRVMainBundle::setFolder(env.sandbox() / "Norvane.app");
        // Each launch starts with no shadow kept, as a new process does.
        platform::BlurredShapeCache::shared().removeAll();

        platform::counted::startCounting();
        double start = threadSeconds();
        launchApplication();
        while (!weatherPageShown() && env.now() - platform::TestEnvironment::kStartDate < kPageLimit)
            env.fastForwardBy(0.1);
        double shown = threadSeconds();
        platform::counted::stopCounting();
        platform::counted::dumpCount("launch x1");
        if (!weatherPageShown()) {
            state.SkipWithError("the weather page did not show from the warm cache");
            return;
        }

        platform::counted::startCounting();
        double firstDrawStart = threadSeconds();
        drawPage();
        double firstDrawn = threadSeconds() - firstDrawStart;
        platform::counted::stopCounting();
        platform::counted::dumpCount("first draw x1");

        platform::counted::startCounting();
        double drawStart = threadSeconds();
        for (int draw = 0; draw < kDrawsPerLaunch; ++draw)
            drawPage();
        double drawn = (threadSeconds() - drawStart) / kDrawsPerLaunch;
        platform::counted::stopCounting();
        platform::counted::dumpCount(("draw x" + std::to_string(kDrawsPerLaunch)).c_str());

        double launched = shown - start + firstDrawn;
        state.SetIterationTime(launched);
        launchTotal += shown - start;
        firstDrawTotal += firstDrawn;
        drawTotal += drawn;
    }
    double iterations = double(state.iterations());
    state.counters["launch_ms"] = benchmark::Counter(1000 * launchTotal / iterations);
    state.counters["first_draw_ms"] = benchmark::Counter(1000 * firstDrawTotal / iterations);
    state.counters["draw_ms"] = benchmark::Counter(1000 * drawTotal / iterations);
    state.counters["launch_per_draw"] = benchmark::Counter(drawTotal > 0 ? launchTotal / drawTotal : 0);
    state.counters["first_draw_per_draw"] = benchmark::Counter(drawTotal > 0 ? firstDrawTotal / drawTotal : 0);
}
BENCHMARK(launchToFirstWeatherPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
