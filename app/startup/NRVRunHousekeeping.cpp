#include "app/startup/NRVRunHousekeeping.h"

#include "app/cache/FileSystemApplicationCache.h"
#include "app/features/lumo/LMImage.h"
#include "app/features/storms/HurricaneImageCache.h"
#include "app/images/ImageCache.h"
#include "app/maps/NRVMapCache.h"
#include "app/services/NRVGenericRemoteService.h"
#include "app/services/NRVHyperLocalService.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVNetworkService.h"
#include "app/startup/NRVStartupBundle.h"
#include "app/video/NRVThumbnailDownloaderServiceIOS.h"
#include "kzcore/foundation/NSFileManagerKZ.h"
#include "kzcore/services/KZFileBasedService.h"
#include "kzcore/services/KZServiceManager.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/LogFile.h"
#include "platform/base/ProcessFolder.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileChanges.h"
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
#include <sys/statvfs.h>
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

    // A folder of the home as the walks that follow no link take it: from the home on.
    std::filesystem::path belowHome(const std::filesystem::path& folder)
    {
        return folder.lexically_relative(platform::Sandbox::home());
    }

    bool holdsApplicationTemporaryFiles()
    {
        auto found = platform::FileManager::temporaryItemsInFolder(
            platform::Sandbox::home(), belowHome(platform::Sandbox::temporary()));
        return !found.empty();
    }

} // namespace

size_t sweepTemporaryFiles()
{
    // Through "tmp" itself: a link in its place, or in it, leads to files that are not the program's.
    size_t removed = platform::FileManager::defaultManager()->removeTemporaryItemsInFolder(
        platform::Sandbox::home(), belowHome(platform::Sandbox::temporary()));
    if (removed)
        platform::logFormat("Removed %lu temporary files of the application", static_cast<unsigned long>(removed));
    return removed;
}

size_t sweepFoldersOfEndedRuns(const std::function<bool()>& isStopped)
{
    auto temporary = platform::systemTemporaryFolder();
    size_t removed = platform::sweepEndedProcessFolders(temporary, kRunsOwnFilesPrefix, isStopped);
    if (removed)
        platform::logFormat("Removed %lu folders of their own files that runs which ended left in %@",
            static_cast<unsigned long>(removed), temporary.string());
    return removed + NRVStartupBundle::sweepCopiesOfEndedRuns(isStopped);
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
            { platform::Sandbox::temporary() / kBundleCopyName, true },
            { platform::Sandbox::preferences(), false },
            { platform::Sandbox::documents(), false },
        };
    }

} // namespace

size_t sweepInterruptedWrites()
{
    auto home = platform::Sandbox::home();
    if (platform::Sandbox::writeRefusal(home))
        return 0;
    auto files = platform::FileManager::defaultManager();
    size_t removed = 0;
    for (auto& folder : foldersOfKeptFiles())
        removed += files->removeTemporaryWriteFilesInFolder(home, belowHome(folder.path), folder.isOwnedWhole);
    // The bundle copy's stamps of the file system's time, at its top.
    auto bundleCopy = platform::Sandbox::temporary() / kBundleCopyName;
    platform::FileManager::forEachRegularFileBelow(home, belowHome(bundleCopy), 0,
        [&](int folder, const std::string& name, const std::string&) {
            removed += NRVStartupBundle::removeClockStampOfEndedRun(folder, name, bundleCopy);
        });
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

} // namespace

size_t removeKeptDocumentsNamingLoopbackPorts()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // A home that refuses writes is looked at by the first run that may remove what it finds.
    if (defaults->boolForKey(kKeptSampleAddressesCheckedKey)
        || platform::Sandbox::writeRefusal(platform::Sandbox::home()))
        return 0;
    size_t removed = 0;
    for (const char* name :
        { NRVGenericRemoteService::kPrivateDocumentsFolderName, NSFileManagerKZ::kPrivateDocumentsFolderName }) {
        // Each regular file that names a loopback port goes, a store with its journal files. The
        // walk follows no link, so what a link in the folders leads to is never read or removed.
        std::vector<std::string> gone;
        platform::FileManager::forEachRegularFileBelow(platform::Sandbox::home(),
            belowHome(platform::Sandbox::library() / name), platform::FileManager::kDeepestOwnFolder,
            [&](int folder, const std::string& file, const std::string& path) {
                // Not following, and not waiting on a pipe that took the file's place since it was listed.
                int descriptor = ::openat(folder, file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
                if (descriptor < 0)
                    return;
                struct stat status;
                bool isNamed
                    = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && namesLoopbackPort(descriptor);
                ::close(descriptor);
                auto at = platform::Sandbox::library() / name / path;
                if (!isNamed || !platform::FileChanges::removeFileOfOpenFolder(folder, file, at))
                    return;
                gone.push_back(path);
                for (const char* journal : { "-journal", "-wal", "-shm" })
                    platform::FileChanges::removeFileOfOpenFolder(folder, file + journal, at.string() + journal);
            });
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
        return isPassDone->load() && downloads->operationCount() == 0 && !holdsApplicationTemporaryFiles();
    };
}

namespace {

    // The error number of `folderWriteRefusal`; a block written in part counts as a full disk.
    std::optional<int> folderWriteRefusalNumber(std::filesystem::path folder)
    {
        std::error_code error;
        for (;;) {
            auto status = std::filesystem::status(folder, error);
            if (std::filesystem::is_directory(status))
                break;
            // A file where the folder belongs: nothing can be made in it.
            if (std::filesystem::exists(status))
                return ENOTDIR;
            // Nor in a link there that leads nowhere or round in a loop: the folder is not missing.
            int followed = error.value();
            if (std::filesystem::exists(std::filesystem::symlink_status(folder, error)))
                return followed == ELOOP ? ELOOP : ENOTDIR;
            if (!folder.has_relative_path())
                return std::nullopt;
            folder = folder.parent_path();
        }
        auto refusal = platform::FileChanges::writeUnnamedBlock(folder, 4096);
        if (!refusal || (*refusal != EOPNOTSUPP && *refusal != EISDIR))
            return refusal;
        // A file system without unnamed files: a full one is still told by its free blocks.
        struct statvfs disk;
        if (::statvfs(folder.c_str(), &disk) == 0 && (::geteuid() == 0 ? disk.f_bfree : disk.f_bavail) == 0)
            return ENOSPC;
        return std::nullopt;
    }

} // namespace

std::optional<std::string> folderWriteRefusal(std::filesystem::path folder)
{
    auto refusal = folderWriteRefusalNumber(std::move(folder));
    return refusal ? std::optional(std::string(std::strerror(*refusal))) : std::nullopt;
}

namespace {

    // The stores' own folders by their names, made or not: one not made yet is asked at the nearest
    // folder above it, and a file or a link in its place is told as a refusal of its own.
    std::vector<std::filesystem::path> storeFolders()
    {
        auto caches = belowHome(platform::Sandbox::caches());
        auto kept = belowHome(platform::Sandbox::library() / NSFileManagerKZ::kPrivateDocumentsFolderName);
        auto services = belowHome(platform::Sandbox::library() / NRVGenericRemoteService::kPrivateDocumentsFolderName);
        std::vector<std::filesystem::path> folders {
            caches / FileSystemApplicationCache::kCacheFolderName,
            caches / NRVHyperLocalService::kFolderName,
            caches / ImageCache::kCacheFolderName,
            caches / HurricaneImageCache::kCacheFolderName,
            caches / NRVMapCache::kCacheFolderName,
            caches / NRVThumbnailDownloaderServiceIOS::kFolderName,
            belowHome(LMImage::assetsFolder()),
            // The core library's services' configurations and the analytics sessions.
            kept / "services",
            kept / "analytics" / "sessions",
        };
        auto& classes = platform::ClassRegistry::shared();
        for (auto& name : classes.subclassesOf(NRVGenericRemoteService::staticClassName()))
            folders.push_back(services / name);
        for (auto& name : classes.subclassesOf(KZFileBasedService::staticClassName()))
            folders.push_back(kept / "services" / name);
        return folders;
    }

    // Every folder where the program writes, from the home on, a folder before those below it.
    std::vector<std::filesystem::path> foldersWhereTheProgramWrites()
    {
        // The stores' folders below the program's own: the caches' and the services' (two levels down).
        constexpr int kStoreFolderDepth = 2;
        auto home = platform::Sandbox::home();
        std::vector<std::filesystem::path> folders { belowHome(platform::Sandbox::library()) };
        for (auto& kept : foldersOfKeptFiles()) {
            auto folder = belowHome(kept.path);
            folders.push_back(folder);
            if (!kept.isOwnedWhole)
                continue;
            for (auto& below : platform::FileManager::foldersBelow(home, folder, kStoreFolderDepth))
                folders.push_back(folder / below);
        }
        folders.push_back(belowHome(platform::Sandbox::temporary()));
        std::ranges::copy(storeFolders(), std::back_inserter(folders));
        // A path sorts after the folders above it ("tmp" before "tmp/Norvane.app").
        std::ranges::sort(folders);
        folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
        return folders;
    }

} // namespace

std::string HomeRefusal::description() const
{
    bool isAlike = std::all_of(folders.begin(), folders.end(),
        [this](const Folder& folder) { return folder.reason == folders.front().reason; });
    if (isWhole && isAlike && !folders.empty())
        return folders.front().reason;
    std::string text;
    for (auto& folder : folders)
        text += (text.empty() ? "" : ", ") + folder.path + " (" + folder.reason + ")";
    return text;
}

std::optional<HomeRefusal> homeWriteRefusal()
{
    auto home = platform::Sandbox::home();
    HomeRefusal refusal;
    auto folders = foldersWhereTheProgramWrites();
    size_t refusing = 0;
    for (auto& folder : folders) {
        auto number = folderWriteRefusalNumber(home / folder);
        if (!number)
            continue;
        std::string reason = std::strerror(*number);
        if (!refusing)
            refusal.errorNumber = *number;
        ++refusing;
        // Said once, at the uppermost folder that refuses so.
        bool isBelowOneSaid = std::any_of(refusal.folders.begin(), refusal.folders.end(), [&](auto& said) {
            auto relative = folder.lexically_relative(said.path);
            return said.reason == reason && !relative.empty() && *relative.begin() != "..";
        });
        if (!isBelowOneSaid)
            refusal.folders.push_back({ folder.string(), reason });
    }
    if (refusal.folders.empty())
        return std::nullopt;
    refusal.isWhole = refusing == folders.size();
    return refusal;
}

HomeStart startOnHome(const std::filesystem::path& named)
{
    using Hold = platform::Sandbox::HomeHold;
    // Resolved once: the folder held is the one made and used, whatever links and ".." its name has.
    auto home = platform::Sandbox::reachedFolder(named);
    auto hold = platform::Sandbox::holdHome(home);
    if (hold == Hold::InUse)
        return { .isInUse = true, .refusal = std::nullopt };
    platform::Sandbox::setHome(home, false);
    auto refusal = homeWriteRefusal();
    // A home missing when it was held was asked at the folder above it. Another run may have made
    // it meanwhile, and what it was making is then no answer: the home is held first and asked again.
    if (hold == Hold::Missing && refusal && std::filesystem::exists(home)) {
        hold = platform::Sandbox::holdHome(home);
        if (hold == Hold::InUse)
            return { .isInUse = true, .refusal = std::nullopt };
        refusal = homeWriteRefusal();
    }
    if (refusal) {
        // From here on nothing in the home is made, written, moved or removed, by any writer.
        platform::Sandbox::refuseWritesForTheRun(refusal->errorNumber);
        platform::logInMemory();
        platform::logFormat("The home refuses writes (%@)", refusal->description());
        return { .isInUse = false, .refusal = refusal };
    }
    platform::Sandbox::setHome(home);
    // A home made just now is held before anything else is made in it; one that another run made
    // at the same time is left to that run, which holds it.
    if (hold == Hold::Missing && platform::Sandbox::holdHome(home) == Hold::InUse)
        return { .isInUse = true, .refusal = std::nullopt };
    // The run's own lines only: those of an earlier run (of this or an older build) are kept in
    // "norvane.log.1" and never read as this run's.
    platform::logToNewFile(platform::Sandbox::library() / kLogFileName);
    // Downloads and writes of a run that was killed left their temporary files behind.
    sweepTemporaryFiles();
    sweepInterruptedWrites();
    return {};
}

} // namespace NRVRunHousekeeping
