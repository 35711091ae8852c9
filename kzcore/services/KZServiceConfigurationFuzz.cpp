// The core library's readers of its downloaded JSON configurations, over the same bytes: the
// envelope check and each service's own reader (throttle, beacons, dynamic elements, breaking
// weather) and the store look-up answer. A document is accepted or refused, never a crash.

#include "kzcore/services/KZFileBasedService.h"
#include "kzcore/services/beacon/KZBeaconService.h"
#include "kzcore/services/breaking/KZBreakingWeatherService.h"
#include "kzcore/services/dynamic/KZDynamicElementService.h"
#include "kzcore/services/store/KZAppStoreService.h"
#include "kzcore/services/throttle/KZThrottleService.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/testing/FuzzFolder.h"
#include "platform/values/JSON.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

struct Services {
    std::filesystem::path document;
    std::vector<std::shared_ptr<KZFileBasedService>> fileBased;
    std::shared_ptr<KZBreakingWeatherService> breaking;
    std::shared_ptr<KZAppStoreService> store;
};

Services& services()
{
    static Services* made = [] {
        auto& folder = platform::fuzzing::processFolder();
        platform::Sandbox::setHome(folder);
        auto* services = new Services;
        services->document = folder / "configuration.js";
        services->fileBased = { std::make_shared<KZThrottleService>(), std::make_shared<KZBeaconService>(),
            std::make_shared<KZDynamicElementService>() };
        services->breaking = std::make_shared<KZBreakingWeatherService>();
        services->store = std::make_shared<KZAppStoreService>();
        return services;
    }();
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::LogCapture quiet;
    auto& all = services();
    {
        std::ofstream file(all.document, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (auto& service : all.fileBased)
        service->updateServiceFromFile(all.document);
    // The services' own callers hand over only a document that parsed (the reader asserts that).
    auto json = platform::JSON::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (json) {
        all.breaking->processJSON(json);
        all.store->processJSON(*json);
    }
    all.breaking->breakingWeatherForCountry(std::string("US"));
    quiet.clear();
    return 0;
}
