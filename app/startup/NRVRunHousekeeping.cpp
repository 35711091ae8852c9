#include "app/startup/NRVRunHousekeeping.h"

#include "app/services/NRVMasterService.h"
#include "app/services/NRVNetworkService.h"
#include "kzcore/services/KZServiceManager.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/values/PropertyList.h"

#include <atomic>
#include <cctype>
#include <memory>

namespace NRVRunHousekeeping {

std::optional<platform::Value> readConfigurationFile(const std::filesystem::path& file, std::string& error)
{
    auto bytes = platform::FileManager::defaultManager()->contentsAtPath(file);
    if (!bytes) {
        error = "cannot read the configuration file " + file.string();
        return std::nullopt;
    }
    std::string reason;
    auto configuration = platform::PropertyList::parse(*bytes, &reason);
    if (!configuration || !configuration->isDictionary()) {
        error = "the configuration file " + file.string() + " is not a property list dictionary"
            + (reason.empty() ? "" : ": " + reason);
        return std::nullopt;
    }
    return configuration;
}

bool isApplicationTemporaryName(const std::string& name)
{
    // 8-4-4-4-12 hexadecimal digits.
    if (name.size() != 36)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        bool isDash = i == 8 || i == 13 || i == 18 || i == 23;
        if (isDash ? name[i] != '-' : !std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

namespace {

std::vector<std::filesystem::path> applicationTemporaryFiles()
{
    auto folder = platform::Sandbox::temporary();
    std::vector<std::filesystem::path> found;
    auto names = platform::FileManager::defaultManager()->contentsOfDirectoryAtPath(folder);
    for (auto& name : names.value_or(std::vector<std::string>())) {
        if (isApplicationTemporaryName(name))
            found.push_back(folder / name);
    }
    return found;
}

} // namespace

size_t sweepTemporaryFiles()
{
    auto files = platform::FileManager::defaultManager();
    size_t removed = 0;
    for (auto& path : applicationTemporaryFiles()) {
        if (files->removeItemAtPath(path))
            ++removed;
    }
    if (removed)
        platform::logFormat("Removed %lu temporary files of the application", static_cast<unsigned long>(removed));
    return removed;
}

std::function<bool()> beginStoppingServices()
{
    NRVMasterService::sharedInstance()->shutdown();
    auto downloads = NRVNetworkService::sharedInstance()->queue();
    downloads->cancelAllOperations();
    KZServiceManager::stopServicesOfSharedManager();
    // The core library's stop pass runs on the main queue; this turn comes after it.
    auto isPassDone = std::make_shared<std::atomic<bool>>(false);
    platform::DispatchQueue::main()->async([isPassDone] { isPassDone->store(true); });
    // A cancelled download removes its file in its failure callback, a main-queue turn after it ends.
    return [isPassDone, downloads] {
        return isPassDone->load() && downloads->operationCount() == 0 && applicationTemporaryFiles().empty();
    };
}

} // namespace NRVRunHousekeeping
