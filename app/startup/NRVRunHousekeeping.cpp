#include "app/startup/NRVRunHousekeeping.h"

#include "app/services/NRVMasterService.h"
#include "app/services/NRVGenericRemoteService.h"
#include "app/services/NRVMainBundle.h"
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
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <sys/stat.h>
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

// Whether the open file's bytes name a loopback authority with a port, read a block at a time.
bool namesLoopbackPort(int file)
{
    constexpr std::string_view kLoopback = "127.0.0.1:";
    std::string window;
    std::vector<char> block(64 * 1024);
    for (;;) {
        auto count = ::read(file, block.data(), block.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        // The end of the last block stays in front of this one, so a name across the two is found.
        window.append(block.data(), static_cast<size_t>(count));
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
}

constexpr int kDeepestKeptFolder = 16;

// Removes below the open folder each regular file that names a loopback port, a store with its
// journal files. No link is followed, neither to a file nor to a folder: every name is looked at
// and opened from its own folder's descriptor without following it, and removed from there, so
// what a link leads to is never read or removed. Answers the names removed, from the folder on.
std::vector<std::string> removeFilesNamingLoopbackPorts(int folder, const std::string& prefix, int depth)
{
    std::vector<std::string> named;
    std::vector<std::string> folders;
    int listing = ::dup(folder);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0)
            ::close(listing);
        return {};
    }
    while (auto* entry = ::readdir(entries)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat status;
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            if (depth < kDeepestKeptFolder)
                folders.push_back(name);
            continue;
        }
        if (!S_ISREG(status.st_mode))
            continue;
        // Not following, and not waiting on a pipe that took the file's place since it was looked at.
        int file = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (file < 0)
            continue;
        if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && namesLoopbackPort(file))
            named.push_back(name);
        ::close(file);
    }
    ::closedir(entries);

    std::vector<std::string> removed;
    for (auto& name : folders) {
        int below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below < 0)
            continue;
        for (auto& found : removeFilesNamingLoopbackPorts(below, prefix + name + "/", depth + 1))
            removed.push_back(std::move(found));
        ::close(below);
    }
    for (auto& name : named) {
        if (::unlinkat(folder, name.c_str(), 0) != 0)
            continue;
        removed.push_back(prefix + name);
        for (const char* journal : { "-journal", "-wal", "-shm" })
            ::unlinkat(folder, (name + journal).c_str(), 0);
    }
    return removed;
}

} // namespace

size_t removeKeptDocumentsNamingLoopbackPorts()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    if (defaults->boolForKey(kKeptSampleAddressesCheckedKey))
        return 0;
    size_t removed = 0;
    int library = ::open(platform::Sandbox::library().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const char* name : { NRVGenericRemoteService::kPrivateDocumentsFolderName,
             NSFileManagerKZ::kPrivateDocumentsFolderName }) {
        // The folders themselves are not followed either: a link in their place leads elsewhere.
        int folder = library < 0 ? -1 : ::openat(library, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0)
            continue;
        auto gone = removeFilesNamingLoopbackPorts(folder, "", 0);
        ::close(folder);
        removed += gone.size();
        if (name != std::string_view(NRVGenericRemoteService::kPrivateDocumentsFolderName))
            continue;
        // The application's services keep their document in a folder of their class's name and
        // fetch it on the twice-a-day rule: one whose document went fetches it at this start, not
        // up to a day later with the first copy's addresses meanwhile.
        for (auto& path : gone) {
            auto slash = path.find('/');
            if (slash != std::string::npos)
                defaults->removeObjectForKey(NRVGenericService::lastRefreshDateKeyOf(path.substr(0, slash)));
        }
    }
    if (library >= 0)
        ::close(library);
    if (removed)
        platform::logFormat(
            "Removed %lu kept documents that named an earlier build's sample service port; they are fetched again",
            static_cast<unsigned long>(removed));
    defaults->setBoolForKey(true, kKeptSampleAddressesCheckedKey);
    return removed;
}

void useMainBundle(const std::filesystem::path& folder)
{
    NRVMainBundle::setFolder(folder);
    removeKeptDocumentsNamingLoopbackPorts();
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
