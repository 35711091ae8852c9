#include "app/beacons/NRVBeaconRecorder.h"
#include "app/data/NRVLocation.h"
#include "app/screens/weather/WeatherViewController.h"
#include "app/shell/NRVIPhoneStandardAppDelegate.h"
#include "app/shell/NRVMasterViewController.h"
#include "app/shell/SplashScreenViewController.h"
#include "app/startup/NRVApplicationStartup.h"
#include "app/startup/NRVEndedRunsSweep.h"
#include "app/startup/NRVRunHousekeeping.h"
#include "app/startup/NRVScreenshotRun.h"
#include "app/startup/NRVStartupBundle.h"
#include "app/startup/NRVWeatherWatch.h"
#include "app/tour/NRVScreenshotTour.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/LogFile.h"
#include "platform/base/ProcessFolder.h"
#include "platform/base/ProcessThreads.h"
#include "platform/base/Progress.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileChanges.h"
#include "platform/foundation/StreamedFile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/MainBundleImageProvider.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/Reachability.h"
#include "platform/net/URL.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/Semaphore.h"
#include "platform/runloop/SystemScheduler.h"
#include "platform/ui/Application.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/Window.h"
#include "tools/sampleservice/SampleDataService.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// norvane: the application launched headless through its phone delegate. It starts the
// application's services, shows the splash screen until they are ready and then the root screen,
// listens for the current place and the favourites and prints each place's weather as it arrives,
// from the cache file at once and from the servers when the cached data is stale. Once the weather
// tab has its data it goes through the screens with the screen driver (NRVScreenshotRun), writing a
// numbered screenshot of each and a log of the run's steps into the output folder, then resigns,
// goes to the background and terminates. On its embedded default it serves itself sample data on
// loopback.

namespace {

constexpr double kDefaultTimeLimit = 30;

struct Options {
    std::filesystem::path home;
    std::optional<std::filesystem::path> configuration;
    std::filesystem::path output { "norvane-screenshots" };
    double timeLimit { kDefaultTimeLimit };
    bool isRealTime { false };
};

const char* kUsage = "usage: norvane [--home DIR] [--config FILE] [--output DIR] [--time-limit SECONDS] [--no-mail]\n"
                     "               [--real-time]\n"
                     "  --home DIR            the application's home folder (default ~/.local/share/norvane)\n"
                     "  --config FILE         a property list of Info.plist keys naming real servers and keys\n"
                     "                        (for example PV3JSONDatasource and PV3APIKey); without it the\n"
                     "                        program serves itself sample data on loopback\n"
                     "  --output DIR          where the screenshots and the run's log go\n"
                     "                        (default norvane-screenshots in the working folder)\n"
                     "  --time-limit SECONDS  how long a wait goes on with nothing moving (default 30)\n"
                     "  --no-mail             the device has no mail account to send from\n"
                     "  --real-time           run on the real clock, waiting out every animation, the\n"
                     "                        video and its advertisements as a person watching would;\n"
                     "                        by default the run's clock jumps over the time in which\n"
                     "                        nothing works (no turn due, no request open)\n"
                     "A home serves one run at a time: a run on a home that another run holds exits with\n"
                     "status 75 and changes nothing there. A run that went through every screen but took\n"
                     "some pictures without their content (a picture, map tiles, a feed that never came)\n"
                     "exits with status 3; a run that stopped exits with status 1.\n";

// Another run holds the home: try again once it has ended (the system's "temporary failure").
constexpr int kHomeInUse = 75;
// The run went through every screen, but some pictures were taken without their content.
constexpr int kContentMissing = 3;

int fail(const std::string& message, int code = 1)
{
    std::fprintf(stderr, "norvane: %s\n", message.c_str());
    return code;
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        if (argument == "--home") {
            auto folder = value();
            if (!folder || folder->empty()) {
                error = "--home needs a folder";
                return std::nullopt;
            }
            options.home = *folder;
        } else if (argument == "--config") {
            auto file = value();
            if (!file || file->empty()) {
                error = "--config needs a file";
                return std::nullopt;
            }
            options.configuration = *file;
        } else if (argument == "--output") {
            auto folder = value();
            if (!folder || folder->empty()) {
                error = "--output needs a folder";
                return std::nullopt;
            }
            options.output = *folder;
        } else if (argument == "--time-limit") {
            auto seconds = value();
            char* end = nullptr;
            double limit = seconds ? std::strtod(seconds->c_str(), &end) : 0;
            if (!seconds || end == seconds->c_str() || *end || !(limit > 0)) {
                error = "--time-limit needs a number of seconds above zero";
                return std::nullopt;
            }
            options.timeLimit = limit;
        } else if (argument == "--real-time") {
            options.isRealTime = true;
        } else if (argument == "--no-mail") {
            platform::MailComposer::setCanSendMail(false);
        } else if (argument == "--help" || argument == "-h") {
            error.clear();
            return std::nullopt;
        } else {
            error = "unknown option " + std::string(argument);
            return std::nullopt;
        }
    }
    if (options.home.empty()) {
        const char* userHome = std::getenv("HOME");
        if (!userHome || !*userHome) {
            error = "HOME is not set; name the home folder with --home";
            return std::nullopt;
        }
        options.home = std::filesystem::path(userHome) / ".local" / "share" / "norvane";
    }
    return options;
}

// Stopping the services cancels their downloads; their temporary files go with them. Whatever
// is left after the time limit is swept.
constexpr double kStopTimeLimit = 5;

void stopServices(platform::SystemScheduler& scheduler)
{
    scheduler.runMainLoopUntil(NRVRunHousekeeping::beginStoppingServices(), kStopTimeLimit);
    NRVRunHousekeeping::sweepTemporaryFiles();
}

// The weather tab is on screen, and it and the root's header hold the current place's fresh record:
// the cache delivers it to each of them on its own turn, some time after the watch had it.
bool weatherTabHoldsItsRecord(const NRVMasterViewController& root)
{
    auto tab = std::dynamic_pointer_cast<WeatherViewController>(root.viewController());
    auto isFresh = [](const std::shared_ptr<NRVLocation>& record) { return record && !record->isStale(); };
    return tab && tab->isOnScreen() && isFresh(tab->currentLocation()) && isFresh(root.currentLocation());
}

// The program's own transport, so that its kept-alive connections can be closed on the way out.
void installTransport() { platform::Transport::setShared(platform::CurlTransport::create()); }

// The client's connections close before the sample service stops, so the service has no
// connection left to wait for.
void stopServing(const std::shared_ptr<SampleDataService>& sampleService)
{
    platform::Transport::setShared(nullptr);
    if (sampleService)
        sampleService->stop();
}

// Work of the run's on a worker, which the run waits for before it ends: whatever way it ends, no
// worker is left touching what the process takes down.
class WorkOnAWorker {
public:
    explicit WorkOnAWorker(std::function<void()> work,
        platform::DispatchQueue::Priority priority = platform::DispatchQueue::Priority::Default)
    {
        platform::DispatchQueue::global(priority)->async([done = m_done, work = std::move(work)] {
            work();
            done->signal();
        });
    }
    ~WorkOnAWorker() { wait(); }
    WorkOnAWorker(const WorkOnAWorker&) = delete;
    WorkOnAWorker& operator=(const WorkOnAWorker&) = delete;

    void wait()
    {
        if (!m_isDone) {
            m_done->wait();
            m_isDone = true;
        }
    }

private:
    std::shared_ptr<platform::Semaphore> m_done { std::make_shared<platform::Semaphore>() };
    bool m_isDone { false };
};

// The copy of the resources, checked (and made again when it is out of date) on a worker while the
// main thread starts the sample data service. The program waits for it before it ends. A home that
// refuses writes, from the start or since a write of the copy, has its copy checked only, and the run
// makes one of its own when it is out of date.
class BundleCopy {
public:
    BundleCopy(std::filesystem::path destination, NRVStartupBundle::Sources sources)
        : m_state(std::make_shared<State>())
        , m_homeCopy(destination)
        , m_work([state = m_state, destination, sources] {
            std::string failure;
            state->folder = NRVStartupBundle::prepareCopyForTheRun(destination, sources, failure);
            if (state->folder.empty())
                state->error = failure;
        })
    {
    }

    // Waits for the copy; answers why it could not be made.
    std::optional<std::string> wait()
    {
        m_work.wait();
        return m_state->error;
    }

    // Once waited for: the copy that the run uses.
    const std::filesystem::path& folder() const { return m_state->folder; }
    const std::filesystem::path& homeCopy() const { return m_homeCopy; }

private:
    struct State {
        std::optional<std::string> error;
        std::filesystem::path folder;
    };
    std::shared_ptr<State> m_state;
    std::filesystem::path m_homeCopy;
    WorkOnAWorker m_work;
};

// The run's steps with the seconds since it began, then the beacons it emitted.
class RunLog {
public:
    explicit RunLog(const std::filesystem::path& file) { m_file.open(file); }
    void step(const std::string& what)
    {
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - m_start;
        line(platform::format("%.1f s %@", elapsed.count(), what));
    }
    void line(const std::string& text) { m_file.write(text + '\n'); }

private:
    platform::StreamedFile m_file;
    std::chrono::steady_clock::time_point m_start { std::chrono::steady_clock::now() };
};

void print(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// The run's outcome: the first failure is said on standard error, the ones it brings after it (a
// full output disk refuses every later picture too) go to the run's log only, so a run says why it
// failed in one line. A run that went through every screen but took some pictures without their
// content (a slow or failing picture server) says so in one line and exits with a status of its own;
// a run that stopped says only why.
class RunStatus {
public:
    explicit RunStatus(RunLog& runLog)
        : m_runLog(runLog)
    {
    }
    void fail(const std::string& message)
    {
        if (m_code == 0)
            m_code = ::fail(message);
        else
            m_runLog.step("then: " + message);
    }
    void contentMissing(const std::string& message)
    {
        if (m_code != 0 || m_isContentMissing) {
            m_runLog.step("then: " + message);
            return;
        }
        ::fail(message);
        m_isContentMissing = true;
    }
    bool hasFailed() const { return m_code != 0; }
    int code() const { return m_code ? m_code : m_isContentMissing ? kContentMissing : 0; }

private:
    RunLog& m_runLog;
    int m_code { 0 };
    bool m_isContentMissing { false };
};

// The allocator gives threads that allocate at once arenas of their own, up to eight a processor,
// each keeping what it grew to: a sixth of the run's peak memory. One arena (each thread still has
// its own cache of small blocks) serves the run's few threads at the same cost. Set before any
// thread starts; a count given in MALLOC_ARENA_MAX still wins.
void useOneAllocatorArena()
{
    if (!std::getenv("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 1);
}

// The run's phone is where the run begins: on the default place's time, as a person in Atlanta has
// an Atlanta phone, so its status bar and every date formatted in the device's zone agree with the
// place's screens. A zone given in TZ still wins. Set before any thread starts.
void useTheDefaultPlacesZone()
{
    if (const char* zone = std::getenv("TZ"); !zone || !*zone)
        setenv("TZ", NRVApplicationStartup::kDefaultLocationTimeZone, 1);
}

platform::SystemScheduler& startTheScheduler(const Options& options)
{
    auto& scheduler = platform::SystemScheduler::shared();
    scheduler.adoptCurrentThreadAsMain();
    // Before anything reads the clock or posts, so that every due time is on the clock the run keeps.
    if (!options.isRealTime)
        scheduler.useVirtualClock();
    return scheduler;
}

// Makes the output folder and asks it for a block, before the run does anything: a folder that
// refuses its pictures is said once, here, rather than by each picture.
std::optional<std::string> prepareOutputFolder(const std::filesystem::path& output)
{
    std::error_code folderError;
    platform::FileChanges::createDirectories(output, folderError);
    if (folderError)
        return platform::format("the output folder %@ could not be made: %@", output.string(), folderError.message());
    if (auto refusal = NRVRunHousekeeping::folderWriteRefusal(output))
        return platform::format("the output folder %@ refuses writes (%@)", output.string(), *refusal);
    return std::nullopt;
}

// Where the run's documents come from: the servers that a configuration names, or the sample data
// service on loopback.
struct Servers {
    platform::Value overrides { platform::Value::makeDictionary() };
    std::shared_ptr<SampleDataService> sampleService;
    std::optional<NRVStartupBundle::DeferredServer> secureSampleServer;
};

// The resources name the sample service by its reserved name. With a configuration nothing maps that
// name, so nothing is sent to it.
const std::string kSampleHost = SampleDataService::kReservedHost;

// Where the sample service's certificate and the file that trusts it are kept: the home's "tmp",
// or, for a home that refuses writes, a folder of the run's own in the temporary folder that goes
// when the run ends.
std::filesystem::path sampleServiceFiles(bool homeRefusesWrites)
{
    if (homeRefusesWrites) {
        auto own
            = platform::makeProcessFolder(platform::systemTemporaryFolder(), NRVRunHousekeeping::kRunsOwnFilesPrefix);
        if (!own.empty())
            return own;
    }
    return platform::Sandbox::temporary();
}

std::optional<Servers> startServing(const Options& options, bool homeRefusesWrites, std::string& error)
{
    Servers servers;
    if (options.configuration) {
        auto configuration = NRVRunHousekeeping::readConfigurationFile(*options.configuration, error);
        if (!configuration)
            return std::nullopt;
        servers.overrides = std::move(*configuration);
        return servers;
    }
    // The https listener's certificate is made once per home and kept while it is valid.
    auto files = sampleServiceFiles(homeRefusesWrites);
    auto sampleService = std::make_shared<SampleDataService>(
        SampleDataService::Configuration { .certificateFolder = files / "SampleDataService" });
    if (!sampleService->start()) {
        error = "the sample data service could not listen on a loopback port";
        return std::nullopt;
    }
    // The transport sends the reserved name to this run's ports, so what the program keeps of the
    // service's documents names the same server in every run. The community-media service speaks
    // only https; its loopback certificate names the reserved name and is trusted through a CA file
    // of this run, with verification on. Its listener, key and certificate are made only when the
    // program first reads one of its addresses: most runs never do.
    auto caFile = files / "sample-service-ca.pem";
    auto transport = platform::CurlTransport::create(
        { .caFile = caFile, .connectTo = { { kSampleHost, 80, "127.0.0.1", sampleService->port() } } });
    platform::Transport::setShared(transport);
    // A read after the service is gone gets no address.
    servers.secureSampleServer = NRVStartupBundle::DeferredServer { "https://" + kSampleHost,
        [weakService = std::weak_ptr(sampleService), weakTransport = std::weak_ptr(transport), caFile] {
            auto service = weakService.lock();
            auto transport = weakTransport.lock();
            auto origin = service && transport ? service->secureBaseURLTrustedThrough(caFile) : std::nullopt;
            auto address = origin ? platform::URL::create(*origin) : std::nullopt;
            if (!address || !address->port()) {
                platform::log("the sample data service's https listener or its certificate could not be made");
                return false;
            }
            transport->addConnectTo({ kSampleHost, 443, "127.0.0.1", *address->port() });
            return true;
        } };
    // The sample servers are on loopback, which needs no network interface.
    platform::Reachability::shared()->setReachableOverride(true);
    servers.sampleService = std::move(sampleService);
    return servers;
}

// Waits for the copy of the resources, writes what the run's configuration changes into it and
// makes it the main bundle: before any service reads what it keeps. In a home that refuses writes,
// a copy whose run files this run would change is left as it is for one of the run's own.
std::optional<std::string> installTheBundle(
    BundleCopy& bundleCopy, const NRVStartupBundle::Sources& sources, Servers& servers)
{
    if (auto bundleError = bundleCopy.wait())
        return bundleError;
    auto sampleOrigin = "http://" + kSampleHost;
    std::string failure;
    auto bundle = NRVStartupBundle::writeRunFilesForTheRun(bundleCopy.folder(), bundleCopy.homeCopy(), sources,
        servers.overrides, sampleOrigin, std::move(servers.secureSampleServer), failure);
    if (bundle.empty())
        return failure;
    NRVRunHousekeeping::useMainBundle(bundle);
    platform::MainBundleImageProvider::install();
    return std::nullopt;
}

// The log is where the run writes it: in the home, or only in the output folder for a home that
// refuses writes.
void printTheBanner(const Options& options, const Servers& servers, const std::filesystem::path& log)
{
    print(platform::format("Norvane weather (home %@; log %@)\n", options.home.string(), log.string()));
    if (servers.sampleService)
        print(platform::format("Sample data served at http://%@ (%@)\n", kSampleHost, servers.sampleService->host()));
    print("\n");
}

// A home on a read-only or full disk: every store leaves its files as they are and the run goes on
// with what they hold, so it is said once here rather than by each.
void tellTheHomesRefusal(
    const Options& options, const NRVRunHousekeeping::HomeRefusal& refusal, const std::filesystem::path& output)
{
    auto log = (output / NRVRunHousekeeping::kLogFileName).string();
    if (refusal.isWhole) {
        fail(platform::format("the home %@ refuses writes (%@); the run goes on and keeps nothing new in it, its log "
                              "is in %@",
            options.home.string(), refusal.description(), log));
    } else {
        // The whole home is left as it is, not only the part that refuses.
        fail(platform::format("the home %@ refuses writes in %@; the run goes on and keeps nothing new in it, its log "
                              "is in %@",
            options.home.string(), refusal.description(), log));
    }
}

// The application launched headless, photographed screen by screen through the screen driver.
class ScreenRun {
public:
    ScreenRun(platform::SystemScheduler& scheduler, const Options& options, const std::filesystem::path& output,
        RunLog& runLog, RunStatus& status)
        : m_scheduler(scheduler)
        , m_options(options)
        , m_output(output)
        , m_runLog(runLog)
        , m_status(status)
    {
    }

    // The watch reports the cached places before the application's launch, which draws the splash
    // screen and needs none of them.
    void launch(const std::shared_ptr<NRVWeatherWatch>& watch)
    {
        m_runLog.step("launch");
        // The launch's work (the services' first requests, the first screens) is what the waits for
        // the splash screen and the weather tab hear; each picture after them begins a step of its
        // own.
        platform::Progress::setCurrent(launchActivity());
        platform::DispatchQueue::main()->async([watch, application = m_application] {
            // Every run begins on the default place and the default choices of the screens it changes,
            // whichever place or choice an earlier run was stopped on.
            NRVApplicationStartup::launch(NRVApplicationStartup::StartingState::Default);
            watch->start();
            application->startWithDelegateClassName("NRVIPhoneStandardAppDelegate");
        });
    }

    // The splash screen shows until the application's services are ready: the run's first picture.
    void photographTheSplashScreen()
    {
        waitQuietly([&] { return splashShown() || (delegate() && delegate()->rootViewController()); },
            m_options.timeLimit, { launchActivity() });
        if (!window())
            return;
        m_driver = std::make_unique<platform::ScreenDriver>(window());
        m_screens = std::make_unique<NRVScreenshotRun>(
            *m_driver, m_output,
            [this](const std::function<bool()>& done, double limit, const NRVScreenshotRun::Work& work) {
                return waitQuietly(done, limit, NRVScreenshotRun::stepAnd(work));
            },
            [this](const std::string& step) { m_runLog.step(step); });
        if (!splashShown())
            m_runLog.step("the splash screen was gone before it could be photographed");
        else if (!m_screens->photographNow("splash"))
            m_status.fail("the screenshot of the splash screen could not be written");
    }

    // The weather tab shows once the splash screen is done and the current place has its data. The
    // pictures start only when the tab and the header hold that data too, so that they show the same
    // screens whenever the network answered.
    bool waitForTheWeatherTab(NRVWeatherWatch& watch)
    {
        auto& clock = platform::Clock::current();
        double started = clock.monotonicNow();
        platform::QuietWaitResult result;
        if (m_screens) {
            result = waitQuietly(
                [&] {
                    auto phone = delegate();
                    auto root = phone ? phone->rootViewController() : nullptr;
                    return watch.isComplete() && root && weatherTabHoldsItsRecord(*root);
                },
                m_options.timeLimit, { launchActivity() });
        }
        bool isComplete = result.done;
        auto whyGaveUp = NRVScreenshotRun::whyItGaveUp(result, m_options.timeLimit, { launchActivity() });
        // What the launch started and is still going (another service's retry) is no step's: the
        // waits to come do not hear it.
        m_launch.reset();
        if (isComplete) {
            m_runLog.step("weather tab shown");
            return true;
        }
        auto why = watch.describeMissingData();
        if (!why.empty() && why.back() == '\n')
            why.pop_back();
        if (why.empty() && watch.isComplete())
            why = "the weather tab or its header never received the current place's record";
        m_runLog.step(platform::format("waited %.1f s for the weather tab and the current weather%@; gave up",
            clock.monotonicNow() - started, whyGaveUp));
        m_status.fail(
            platform::format("no current weather; nothing of it came for %i s:\n%@", static_cast<int>(m_options.timeLimit), why));
        return false;
    }

    // The weather sections, then the other tabs and the popups in depth, each tour ending on the
    // weather tab at the default place; their pictures go on in the run's numbering.
    void photographTheScreens()
    {
        auto runLogFile = (m_output / "run.log").string();
        if (!m_screens->run()) {
            m_status.fail("the screenshot run stopped: " + m_screens->failure() + "; see " + runLogFile);
            return;
        }
        NRVScreenshotTourContext tour { *m_driver, delegate()->rootViewController(),
            [&](const std::string& waitingFor, const std::function<bool()>& condition,
                const NRVScreenshotRun::Work& work) {
                auto& clock = platform::Clock::current();
                double started = clock.monotonicNow();
                auto heard = NRVScreenshotRun::stepAnd(work);
                auto result = waitQuietly(condition, m_options.timeLimit, heard);
                if (result)
                    return true;
                m_runLog.step(platform::format("waited %.1f s for %@%@; gave up", clock.monotonicNow() - started,
                    waitingFor, NRVScreenshotRun::whyItGaveUp(result, m_options.timeLimit, heard)));
                return false;
            },
            [&](double seconds) { m_scheduler.runMainLoopUntil([] { return false; }, seconds); },
            [&](const std::string& what, const std::function<bool()>& shown) {
                if (!m_screens->screenshot(what, shown))
                    m_status.fail("the screenshot " + what + " could not be written");
            },
            [&](const std::string& what) { m_runLog.step(what); },
            [&](const std::string& what) {
                m_screens->noteMissingContent(what);
                m_screens->giveUpOnPendingContent();
            },
            [&] { return m_screens->unsettledItems().empty(); }, [&] { m_screens->beginStep(); } };
        for (auto* run : { NRVScreenshotTour::maps, NRVScreenshotTour::video, NRVScreenshotTour::severeAlerts,
                 NRVScreenshotTour::seasonal }) {
            if (!run(tour))
                m_status.fail("a tour of the screens stopped early; see " + runLogFile);
        }
        if (auto& missing = m_screens->missingContent(); !missing.empty()) {
            auto count = missing.size() == 1
                ? std::string("once")
                : platform::format("%lu times", static_cast<unsigned long>(missing.size()));
            m_status.contentMissing(platform::format(
                "some pictures were taken without all of their content (%@, each said in %@)", count, runLogFile));
        }
    }

    void terminate()
    {
        m_application->resignActive();
        m_application->enterBackground();
        m_application->terminate();
        m_runLog.step("resigned, in the background, terminated");
    }

private:
    // Runs the main loop until `done` holds, or what the wait waits for has stood still for `limit`
    // or ended without success: the work of the step (`step`, and what it started) and the content
    // that the window's views still wait for. Nothing else the process does keeps it.
    platform::QuietWaitResult waitQuietly(
        const std::function<bool()>& done, double limit, const NRVScreenshotRun::Work& step)
    {
        auto shown = std::make_shared<platform::PendingContent::ShownMoves>(window());
        return m_scheduler.runMainLoopUntilQuiet(done, limit, [step, shown] {
            auto heard = NRVScreenshotRun::heardOf(step);
            heard += (*shown)();
            return heard;
        });
    }

    platform::Progress::ActivityId launchActivity() const
    {
        return m_launch ? m_launch->identifier() : platform::Progress::kNone;
    }

    std::shared_ptr<NRVIPhoneStandardAppDelegate> delegate() const
    {
        return std::dynamic_pointer_cast<NRVIPhoneStandardAppDelegate>(m_application->delegate());
    }
    std::shared_ptr<platform::Window> window() const
    {
        auto phone = delegate();
        return phone ? phone->window() : nullptr;
    }
    bool splashShown() const
    {
        auto shown = window();
        auto splash
            = shown ? std::dynamic_pointer_cast<SplashScreenViewController>(shown->rootViewController()) : nullptr;
        return splash && splash->isViewLoaded();
    }

    platform::SystemScheduler& m_scheduler;
    const Options& m_options;
    std::filesystem::path m_output;
    RunLog& m_runLog;
    RunStatus& m_status;
    std::shared_ptr<platform::Application> m_application { platform::Application::sharedApplication() };
    std::unique_ptr<platform::ScreenDriver> m_driver;
    std::unique_ptr<NRVScreenshotRun> m_screens;
    std::optional<platform::Progress::Activity> m_launch { std::in_place };
};

// Stops what the run started, the services before the servers they talk to, keeps the settings and
// puts the run's log lines beside its steps (those a refusing disk kept from the file too).
void finish(platform::SystemScheduler& scheduler, NRVWeatherWatch& watch, const Servers& servers,
    const std::filesystem::path& output, RunStatus& status, NRVEndedRunsSweep& sweep)
{
    sweep.stop();
    watch.stop();
    stopServices(scheduler);
    platform::UserDefaults::standardUserDefaults()->synchronize();
    stopServing(servers.sampleService);
    auto log = output / NRVRunHousekeeping::kLogFileName;
    if (!platform::copyRunLogTo(log))
        status.fail("the run's log could not be written to " + log.string());
    // Nothing of the platform's may still run while the process's statics are taken down.
    platform::ProcessThreads::endAll();
}

} // namespace

int main(int argc, char** argv)
{
    useOneAllocatorArena();
    std::string error;
    auto options = parseOptions(argc, argv, error);
    if (!options) {
        std::fputs(kUsage, error.empty() ? stdout : stderr);
        return error.empty() ? 0 : fail(error, 2);
    }
    useTheDefaultPlacesZone();
    auto& scheduler = startTheScheduler(*options);
    auto homeInUse = [&] {
        return fail(platform::format("the home %@ is in use by another run", options->home.string()), kHomeInUse);
    };
    // Held before the output folder is made, which may lie inside it: a run on a home that another
    // run holds makes nothing there. A missing home is held once the start has made it.
    using Hold = platform::Sandbox::HomeHold;
    if (platform::Sandbox::holdHome(platform::Sandbox::reachedFolder(options->home)) == Hold::InUse)
        return homeInUse();
    auto output = std::filesystem::absolute(options->output);
    if (auto refusal = prepareOutputFolder(output))
        return fail(*refusal);
    // Held, then asked, before anything is written, moved or removed in the home.
    auto start = NRVRunHousekeeping::startOnHome(options->home);
    if (start.isInUse)
        return homeInUse();
    auto& homeRefusal = start.refusal;
    installTransport();
    // What killed runs left in the temporary folder goes at every start, a refusing home's run's too
    // (none of it lies in the home), here alone, on a thread of its own at the lowest priority: with
    // a thousand of them it takes seconds, which neither the first report nor the run's clock waits
    // for. The folders a refusing run makes for itself meanwhile sweep nothing.
    NRVEndedRunsSweep sweep;

    // The resources are read where the build found them: beside the sample documents. Copied after
    // the sweep of unfinished writes, which looks into the copy.
    auto sourceRoot = std::filesystem::path(NRV_SAMPLE_DATA_DIR).parent_path().parent_path();
    auto sources = NRVStartupBundle::Sources::inSourceTree(sourceRoot);
    auto bundle = platform::Sandbox::temporary() / NRVRunHousekeeping::kBundleCopyName;
    BundleCopy bundleCopy(bundle, sources);
    auto servers = startServing(*options, homeRefusal.has_value(), error);
    if (!servers)
        return fail(error);
    if (auto bundleError = installTheBundle(bundleCopy, sources, *servers))
        return fail(*bundleError);

    // A home that came to refuse writes while the copy was made keeps only the log's first lines.
    bool isLogInTheHome = !platform::Sandbox::writeRefusal(platform::Sandbox::library());
    auto log = (isLogInTheHome ? platform::Sandbox::library() : output) / NRVRunHousekeeping::kLogFileName;
    printTheBanner(*options, *servers, log);
    if (homeRefusal)
        tellTheHomesRefusal(*options, *homeRefusal, output);
    RunLog runLog(output / "run.log");
    RunStatus status(runLog);
    NRVBeaconRecorder beacons;
    // Scripts read what the screens showed from the reports, on the terminal and in the run's log.
    auto watch = NRVWeatherWatch::create([&runLog](const std::string& report) {
        print(report + "\n");
        runLog.line(report);
    });
    ScreenRun run(scheduler, *options, output, runLog, status);
    run.launch(watch);
    run.photographTheSplashScreen();
    if (run.waitForTheWeatherTab(*watch))
        run.photographTheScreens();
    run.terminate();
    for (const auto& name : beacons.names())
        runLog.line("beacon " + name);
    finish(scheduler, *watch, *servers, output, status, sweep);
    return status.code();
}
