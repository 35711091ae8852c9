#include "platform/base/ProcessFolder.h"

#include "platform/base/FolderEntries.h"
#include "platform/base/Sandbox.h"
#include "platform/base/UniqueFileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

    struct MadeFolder {
        std::filesystem::path path;
        UniqueFileDescriptor folder;
        pid_t owner;
    };

    std::mutex& madeLock()
    {
        static auto* lock = new std::mutex;
        return *lock;
    }

    std::vector<MadeFolder>& madeFolders()
    {
        static auto* folders = new std::vector<MadeFolder>;
        return *folders;
    }

    // Deeper than anything a process keeps in its folder (a copy of the resources, a home); what
    // lies deeper stays, with the folders above it.
    constexpr int kDeepestFolder = 32;

    UniqueFileDescriptor openFolder(int parent, const char* name)
    {
        return UniqueFileDescriptor(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }

    bool isSameEntry(const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    // Removes `name` of `parent`, which `entry` (whose status is `opened`) was opened from and whose
    // lock the caller holds, unless the name has come to stand for something else since. A folder
    // whose removal `isStopped` ended stays, with what it still holds.
    bool removeLockedEntry(int parent, const char* name, int entry, const struct stat& opened,
        const std::function<bool()>& isStopped = nullptr)
    {
        struct stat named;
        if (::fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) || !isSameEntry(named, opened))
            return false;
        if (!S_ISDIR(opened.st_mode))
            return !::unlinkat(parent, name, 0);
        removeContentsOfOpenFolder(entry, kDeepestFolder, isStopped);
        // Only an empty folder goes, so a folder put in its place meanwhile is never emptied.
        return !::unlinkat(parent, name, AT_REMOVEDIR);
    }

    // `refusal` is the home's for the entry: a home that refuses writes loses nothing to a sweep,
    // however the caller came to the folder.
    bool removeUnheld(int parent, const char* name, bool takesFiles, std::optional<int> refusal,
        const std::function<bool()>& isStopped = nullptr)
    {
        if (auto refused = refusal) {
            errno = *refused;
            return false;
        }
        // Looked at before it is opened, so no device or pipe is ever opened.
        struct stat named;
        if (::fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) || named.st_uid != ::geteuid()
            || !(S_ISDIR(named.st_mode) || (takesFiles && S_ISREG(named.st_mode))))
            return false;
        UniqueFileDescriptor entry(::openat(parent, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened;
        if (!entry || ::fstat(entry.get(), &opened) || !isSameEntry(opened, named) || !lockAsOwner(entry.get()))
            return false;
        return removeLockedEntry(parent, name, entry.get(), opened, isStopped);
    }

    void removeMadeFolders()
    {
        std::vector<MadeFolder> folders;
        {
            std::lock_guard lock(madeLock());
            folders.swap(madeFolders());
        }
        for (auto& made : folders) {
            // A child forked from the process that made it exits through the same handlers.
            if (made.owner != ::getpid())
                continue;
            UniqueFileDescriptor parent(::open(made.path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            struct stat opened;
            if (parent && !::fstat(made.folder.get(), &opened))
                removeLockedEntry(parent.get(), made.path.filename().c_str(), made.folder.get(), opened);
        }
    }

    // Whether `name` is "<prefix><digits>-..." as the maker names its folders, or that name behind a
    // dot as it names them while it makes them.
    bool isProcessFolderName(std::string_view name, std::string_view prefix)
    {
        if (name.starts_with('.'))
            name.remove_prefix(1);
        if (!name.starts_with(prefix))
            return false;
        name.remove_prefix(prefix.size());
        auto digits = name.find_first_not_of("0123456789");
        return digits != 0 && digits != std::string_view::npos && name[digits] == '-';
    }

    bool renameWithoutReplacing(int parent, const std::string& from, const std::string& to)
    {
        if (!::renameat2(parent, from.c_str(), parent, to.c_str(), RENAME_NOREPLACE))
            return true;
        if (errno != EINVAL)
            return false;
        // A file system that cannot refuse to replace: a folder of that name is left as it is.
        struct stat status;
        return ::fstatat(parent, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) && errno == ENOENT
            && !::renameat(parent, from.c_str(), parent, to.c_str());
    }

} // namespace

bool lockAsOwner(int descriptor)
{
    int result;
    do
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    while (result && errno == EINTR);
    return !result;
}

bool removeUnlessOwnerRuns(int parent, const std::string& name, const std::filesystem::path& path)
{
    return removeUnheld(parent, name.c_str(), true, Sandbox::writeRefusal(path));
}

size_t sweepEndedProcessFolders(
    const std::filesystem::path& parent, std::string_view prefix, const std::function<bool()>& isStopped)
{
    UniqueFileDescriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return 0;
    // Placed against the home once: a thousand folders ask it without a lock or a walk each, which a
    // sweep at the lowest priority, set aside on a busy machine, would hold for as long.
    Sandbox::EntriesRefusal refusal(parent);
    size_t removed = 0;
    for (auto& entry : entriesOfOpenFolder(folder.get())) {
        if (!isProcessFolderName(entry.name, prefix))
            continue;
        if (isStopped && isStopped())
            break;
        removed += removeUnheld(folder.get(), entry.name.c_str(), false, refusal.of(entry.name), isStopped);
    }
    return removed;
}

std::filesystem::path systemTemporaryFolder()
{
    std::error_code error;
    auto temporary = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : temporary;
}

std::filesystem::path makeProcessFolder(const std::filesystem::path& parent, std::string_view prefix)
{
    UniqueFileDescriptor parentFolder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFolder)
        return {};
    // Made under a name with a dot in front, and given its own name only once it is locked, so that
    // no sweeper ever finds it by that name unlocked. Under the first name a sweeper may take it
    // before the lock: the lock then fails, or the name names nothing, and another is made.
    auto own = std::string(prefix) + std::to_string(::getpid()) + '-';
    for (int attempt = 0; attempt < kProcessFolderAttempts; ++attempt) {
        auto pattern = (parent / ('.' + own + "XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            return {};
        auto making = std::filesystem::path(pattern).filename().string();
        auto folder = openFolder(parentFolder.get(), making.c_str());
        struct stat opened;
        if (!folder || ::fstat(folder.get(), &opened)) {
            if (errno == ENOENT)
                continue;
            return {};
        }
        if (!lockAsOwner(folder.get())) {
            if (errno == EWOULDBLOCK)
                continue;
            int error = errno;
            ::unlinkat(parentFolder.get(), making.c_str(), AT_REMOVEDIR);
            errno = error;
            return {};
        }
        struct stat named;
        auto name = making.substr(1);
        if (::fstatat(parentFolder.get(), making.c_str(), &named, AT_SYMLINK_NOFOLLOW) || !isSameEntry(named, opened)
            || !renameWithoutReplacing(parentFolder.get(), making, name)) {
            removeLockedEntry(parentFolder.get(), making.c_str(), folder.get(), opened);
            continue;
        }
        auto made = parent / name;
        std::lock_guard lock(madeLock());
        static bool registered = std::atexit(removeMadeFolders) == 0;
        if (!registered) {
            removeLockedEntry(parentFolder.get(), name.c_str(), folder.get(), opened);
            return {};
        }
        madeFolders().push_back({ made, std::move(folder), ::getpid() });
        return made;
    }
    return {};
}

} // namespace platform
