// The warm-run benchmark's reference: the least a warm run must do. It reads every cached place of
// a home folder and prints its weather report, and nothing else (no services, no server).
#include "app/cache/FileSystemApplicationCache.h"
#include "app/data/NRVLocation.h"
#include "app/startup/NRVWeatherReport.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/runloop/SystemScheduler.h"
#include "platform/values/KeyedUnarchiver.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) != "--home") {
        std::fputs("usage: nrv_report_reference --home DIR\n", stderr);
        return 2;
    }
    platform::SystemScheduler::shared().adoptCurrentThreadAsMain();
    platform::Sandbox::setHome(argv[2]);
    auto folder = platform::Sandbox::caches() / FileSystemApplicationCache::kCacheFolderName;
    std::error_code error;
    int reports = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != FileSystemApplicationCache::kLocationCacheSuffix)
            continue;
        auto bytes = platform::FileManager::defaultManager()->contentsAtPath(entry.path());
        auto record = bytes ? platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<NRVLocation>(*bytes) : nullptr;
        if (!record)
            continue;
        std::fputs((NRVWeatherReport::reportForLocation(*record) + "\n").c_str(), stdout);
        ++reports;
    }
    return reports ? 0 : 1;
}
