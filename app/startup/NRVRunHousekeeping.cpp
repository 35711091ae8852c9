#include "app/startup/NRVRunHousekeeping.h"

#include "app/services/NRVMasterService.h"
#include "app/services/NRVGenericRemoteService.h"
#include "app/services/NRVNetworkService.h"
#include "kzcore/foundation/NSFileManagerKZ.h"
#include "kzcore/services/KZServiceManager.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/values/PropertyList.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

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

bool isApplicationTemporaryName(const std::string& name) { return platform::FileManager::isTemporaryWriteName(name); }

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

namespace {

// Where the program keeps files, and whether what lies below is the program's too.
struct KeptFolder {
    std::filesystem::path path;
    bool isOwnedWhole;
};

std::vector<KeptFolder> foldersOfKeptFiles()
{
    auto library = platform::Sandbox::library();
    return {
        { library / NRVGenericRemoteService::kPrivateDocumentsFolderName, true },
        { library / NSFileManagerKZ::kPrivateDocumentsFolderName, true },
        { platform::Sandbox::caches(), true },
        { platform::Sandbox::temporary() / "Norvane.app", true },
        { platform::Sandbox::preferences(), false },
        { platform::Sandbox::documents(), false },
    };
}

} // namespace

size_t sweepInterruptedWrites()
{
    auto files = platform::FileManager::defaultManager();
    size_t removed = 0;
    for (auto& folder : foldersOfKeptFiles())
        removed += files->removeTemporaryWriteFilesInFolder(folder.path, folder.isOwnedWhole);
    if (removed)
        platform::logFormat(
            "Removed %lu files of writes that a stopped run left unfinished", static_cast<unsigned long>(removed));
    return removed;
}

namespace {

// Whether the file's bytes name a loopback authority with a port, read a block at a time.
bool namesLoopbackPort(const std::filesystem::path& file)
{
    constexpr std::string_view kLoopback = "127.0.0.1:";
    std::ifstream stream(file, std::ios::binary);
    std::string window;
    std::vector<char> block(64 * 1024);
    while (stream) {
        stream.read(block.data(), static_cast<std::streamsize>(block.size()));
        // The end of the last block stays in front of this one, so a name across the two is found.
        window.append(block.data(), static_cast<size_t>(stream.gcount()));
        for (size_t at = window.find(kLoopback); at != std::string::npos; at = window.find(kLoopback, at + 1)) {
            size_t port = at + kLoopback.size();
            bool isPartOfAnother
                = at > 0 && (std::isalnum(static_cast<unsigned char>(window[at - 1])) || window[at - 1] == '.');
            if (port < window.size() && std::isdigit(static_cast<unsigned char>(window[port])) && !isPartOfAnother)
                return true;
        }
        if (window.size() > kLoopback.size() + 1)
            window.erase(0, window.size() - kLoopback.size() - 1);
    }
    return false;
}

} // namespace

size_t removeKeptDocumentsNamingLoopbackPorts()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    if (defaults->boolForKey(kKeptSampleAddressesCheckedKey))
        return 0;
    auto library = platform::Sandbox::library();
    std::vector<std::filesystem::path> found;
    for (auto& folder : { library / NRVGenericRemoteService::kPrivateDocumentsFolderName,
             library / NSFileManagerKZ::kPrivateDocumentsFolderName }) {
        std::error_code error;
        // Links are not followed: what they lead to is not the program's.
        for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            std::error_code statusError;
            if (it->is_regular_file(statusError) && !it->is_symlink(statusError) && namesLoopbackPort(it->path()))
                found.push_back(it->path());
        }
    }
    size_t removed = 0;
    for (auto& path : found) {
        std::error_code error;
        if (!std::filesystem::remove(path, error))
            continue;
        ++removed;
        for (const char* journal : { "-journal", "-wal", "-shm" })
            std::filesystem::remove(path.string() + journal, error);
    }
    if (removed)
        platform::logFormat(
            "Removed %lu kept documents that named an earlier build's sample service port; they are fetched again",
            static_cast<unsigned long>(removed));
    defaults->setBoolForKey(true, kKeptSampleAddressesCheckedKey);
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

std::optional<std::string> homeWriteRefusal()
{
    // A home made on a read-only disk lacks its folders: the nearest that exists is asked.
    auto folder = platform::Sandbox::library();
    std::error_code error;
    while (!std::filesystem::is_directory(folder, error) && folder.has_relative_path())
        folder = folder.parent_path();
    int file = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (file < 0)
        return errno == EOPNOTSUPP || errno == EISDIR ? std::nullopt : std::optional(std::string(std::strerror(errno)));
    std::vector<char> block(4096, 0);
    ssize_t count;
    do
        count = ::write(file, block.data(), block.size());
    while (count < 0 && errno == EINTR);
    int reason = errno;
    ::close(file);
    if (count == static_cast<ssize_t>(block.size()))
        return std::nullopt;
    return std::string(count < 0 ? std::strerror(reason) : "a block could not be written whole");
}

} // namespace NRVRunHousekeeping
