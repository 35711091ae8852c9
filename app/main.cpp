#include "app/services/NRVMainBundle.h"
#include "app/startup/NRVApplicationStartup.h"
#include "app/startup/NRVRunHousekeeping.h"
#include "app/startup/NRVStartupBundle.h"
#include "app/startup/NRVWeatherWatch.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/LogFile.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/MainBundleImageProvider.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/Reachability.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/SystemScheduler.h"
#include "platform/ui/MailComposer.h"
#include "tools/sampleservice/SampleDataService.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// norvane: until the screens exist, the program's job is the data road of the weather tab. It
// starts the application's services, listens for the current place and the favourites, and prints
// each place's weather as it arrives, from the cache file at once and from the servers when the
// cached data is stale. On its embedded default it serves itself sample data on loopback.

namespace {

constexpr double kDefaultTimeLimit = 30;

struct Options {
    std::filesystem::path home;
    std::optional<std::filesystem::path> configuration;
    double timeLimit { kDefaultTimeLimit };
};

const char* kUsage = "usage: norvane [--home DIR] [--config FILE] [--time-limit SECONDS] [--no-mail]\n"
                     "  --home DIR            the application's home folder (default ~/.local/share/norvane)\n"
                     "  --config FILE         a property list of Info.plist keys naming real servers and keys\n"
                     "                        (for example PV3JSONDatasource and PV3APIKey); without it the\n"
                     "                        program serves itself sample data on loopback\n"
                     "  --time-limit SECONDS  how long to wait for current data (default 30)\n"
                     "  --no-mail             the device has no mail account to send from\n";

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
        } else if (argument == "--time-limit") {
            auto seconds = value();
            char* end = nullptr;
            double limit = seconds ? std::strtod(seconds->c_str(), &end) : 0;
            if (!seconds || end == seconds->c_str() || *end || !(limit > 0)) {
                error = "--time-limit needs a number of seconds above zero";
                return std::nullopt;
            }
            options.timeLimit = limit;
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

// The program's own transport, so that its kept-alive connections can be closed on the way out.
void installTransport() { platform::Transport::setShared(platform::CurlTransport::create()); }

// The client's connections close before the sample service stops, so the service has no
// connection left to wait for.
void stopServing(std::unique_ptr<SampleDataService>& sampleService)
{
    platform::Transport::setShared(nullptr);
    if (sampleService)
        sampleService->stop();
}

void print(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    auto options = parseOptions(argc, argv, error);
    if (!options) {
        std::fputs(kUsage, error.empty() ? stdout : stderr);
        return error.empty() ? 0 : fail(error, 2);
    }

    auto& scheduler = platform::SystemScheduler::shared();
    scheduler.adoptCurrentThreadAsMain();
    platform::Sandbox::setHome(options->home);
    auto logFile = platform::Sandbox::library() / "norvane.log";
    platform::logToFile(logFile);
    // Downloads of a run that was killed left their temporary files behind.
    NRVRunHousekeeping::sweepTemporaryFiles();
    installTransport();

    platform::Value overrides = platform::Value::makeDictionary();
    std::unique_ptr<SampleDataService> sampleService;
    std::optional<std::string> sampleAuthority;
    if (options->configuration) {
        auto configuration = NRVRunHousekeeping::readConfigurationFile(*options->configuration, error);
        if (!configuration)
            return fail(error);
        overrides = std::move(*configuration);
    } else {
        sampleService = std::make_unique<SampleDataService>();
        if (!sampleService->start())
            return fail("the sample data service could not listen on a loopback port");
        sampleAuthority = sampleService->host();
        // The community-media service speaks only https; its loopback certificate is trusted
        // through a CA file of this run, with verification on.
        auto caFile = platform::Sandbox::temporary() / "sample-service-ca.pem";
        if (!sampleService->writeCertificateFile(caFile))
            return fail("the sample data service's certificate could not be written");
        platform::Transport::setShared(platform::CurlTransport::create({ .caFile = caFile }));
        overrides.set("NRVKickappsSOAPEndpoint", sampleService->secureBaseURL() + "/soap/KaSoapSvc");
        overrides.set("NRVKickappsRESTBaseURL", sampleService->secureBaseURL() + "/rest");
        // The sample servers are on loopback, which needs no network interface.
        platform::Reachability::shared()->setReachableOverride(true);
    }

    // The resources are read where the build found them: beside the sample documents.
    auto sourceRoot = std::filesystem::path(NRV_SAMPLE_DATA_DIR).parent_path().parent_path();
    auto bundle = platform::Sandbox::temporary() / "Norvane.app";
    if (auto bundleError = NRVStartupBundle::makeBundle(
            bundle, NRVStartupBundle::Sources::inSourceTree(sourceRoot), sampleAuthority, overrides))
        return fail(*bundleError);
    NRVMainBundle::setFolder(bundle);
    platform::MainBundleImageProvider::install();

    print(platform::format("Norvane weather (home %@; log %@)\n", options->home.string(), logFile.string()));
    if (sampleAuthority)
        print(platform::format("Sample data served at http://%@\n", *sampleAuthority));
    print("\n");

    auto watch = NRVWeatherWatch::create([](const std::string& report) { print(report + "\n"); });
    platform::DispatchQueue::main()->async([watch] {
        NRVApplicationStartup::launch();
        watch->start();
    });
    bool isComplete = scheduler.runMainLoopUntil([&watch] { return watch->isComplete(); }, options->timeLimit);

    int status = 0;
    if (!isComplete) {
        auto why = watch->describeMissingData();
        if (!why.empty() && why.back() == '\n')
            why.pop_back();
        status
            = fail(platform::format("no current weather within %i s:\n%@", static_cast<int>(options->timeLimit), why));
    }
    watch->stop();
    stopServices(scheduler);
    platform::UserDefaults::standardUserDefaults()->synchronize();
    stopServing(sampleService);
    return status;
}
