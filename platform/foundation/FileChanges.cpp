#include "platform/foundation/FileChanges.h"

#include "platform/base/FolderEntries.h"
#include "platform/base/ProcessFolder.h"
#include "platform/base/Sandbox.h"
#include "platform/base/UniqueFileDescriptor.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::FileChanges {

namespace fs = std::filesystem;

namespace {

    std::atomic<bool> s_refusesUnnamedFiles { false };

    // Fills `error` with the home's refusal for `path`; answers whether there is one.
    bool isRefused(const fs::path& path, std::error_code& error)
    {
        auto refused = Sandbox::writeRefusal(path);
        if (!refused)
            return false;
        error = std::error_code(*refused, std::generic_category());
        return true;
    }

    // As `isRefused`, for a removal: a folder the run made goes in a home that refuses writes too.
    bool isRemovalRefused(const fs::path& path, std::error_code& error)
    {
        auto refused = Sandbox::removalRefusal(path);
        if (!refused)
            return false;
        error = std::error_code(*refused, std::generic_category());
        return true;
    }

    // Reports a change the system refused, so that a disk that fills or turns read-only during the
    // run refuses the home from here on; passes the answer through.
    template <typename Answer> Answer noted(Answer answer, const fs::path& path, const std::error_code& error)
    {
        if (error)
            Sandbox::noteWriteFailure(path, error.value());
        return answer;
    }

    // std::filesystem's copy answers EIO for a file whose bytes went in part, whatever stopped them
    // (its stream fallback keeps no reason): on a disk that has no block left, that is a full disk,
    // which must refuse the home as its ENOSPC would.
    void nameAFullDisk(const fs::path& to, std::error_code& error)
    {
        if (error != std::errc::io_error)
            return;
        struct statvfs disk { };
        if (::statvfs(to.c_str(), &disk) != 0 && ::statvfs(to.parent_path().c_str(), &disk) != 0)
            return;
        if (disk.f_bavail == 0)
            error = std::error_code(ENOSPC, std::generic_category());
    }

    int openUnnamedFile(int folder, const char* path, int access)
    {
        if (s_refusesUnnamedFiles.load()) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return ::openat(folder, path, O_TMPFILE | access | O_CLOEXEC, 0600);
    }

    constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

    std::error_code errorOf(int number) { return std::error_code(number, std::generic_category()); }

    // `path` with the first `count` of `parts` below it: a failure's path, made only once it fails.
    fs::path pathBelow(fs::path path, const std::vector<std::string>& parts, size_t count)
    {
        for (size_t index = 0; index < count; ++index)
            path /= parts[index];
        return path;
    }

} // namespace

bool createDirectories(const fs::path& path, std::error_code& error)
{
    if (isRefused(path, error))
        return false;
    return noted(fs::create_directories(path, error), path, error);
}

bool createDirectory(const fs::path& path, std::error_code& error)
{
    if (isRefused(path, error))
        return false;
    return noted(fs::create_directory(path, error), path, error);
}

std::uintmax_t removeAll(const fs::path& path, std::error_code& error)
{
    if (isRemovalRefused(path, error))
        return 0;
    auto count = noted(fs::remove_all(path, error), path, error);
    if (!error)
        Sandbox::forgetFolderMadeByTheRun(path);
    return count;
}

namespace {

    // The parts of `relative` to walk down, or nothing with EINVAL for a path that would leave the
    // folder it is below.
    std::optional<std::vector<std::string>> partsBelow(const fs::path& relative, std::error_code& error)
    {
        if (relative.has_root_path()) {
            error = errorOf(EINVAL);
            return std::nullopt;
        }
        std::vector<std::string> parts;
        for (auto& part : relative) {
            if (part == "..") {
                error = errorOf(EINVAL);
                return std::nullopt;
            }
            if (!part.empty() && part != ".")
                parts.push_back(part.native());
        }
        return parts;
    }

    // Walks from the open folder `folder`, which lies at `base`, down `parts`, making those that are
    // missing; answers the last one, open, or nothing with `error`.
    UniqueFileDescriptor walkDown(UniqueFileDescriptor folder, const fs::path& base,
        const std::vector<std::string>& parts, bool& isMade, std::error_code& error)
    {
        for (size_t index = 0; index < parts.size(); ++index) {
            const char* name = parts[index].c_str();
            bool isNew = ::mkdirat(folder.get(), name, 0777) == 0;
            // What stood there already, or was put there since, is taken only as a folder of its
            // own: a link or a file is refused (ENOTDIR).
            UniqueFileDescriptor below(
                isNew || errno == EEXIST ? ::openat(folder.get(), name, folderFlags | O_NOFOLLOW) : -1);
            if (!below) {
                error = errorOf(errno);
                noted(false, pathBelow(base, parts, index + 1), error);
                return {};
            }
            isMade = isMade || isNew;
            folder = std::move(below);
        }
        return folder;
    }

} // namespace

bool createDirectoriesBelow(const fs::path& base, const fs::path& relative, std::error_code& error)
{
    error.clear();
    if (isRefused(base / relative, error))
        return false;
    auto parts = partsBelow(relative, error);
    if (!parts || parts->empty())
        return false;
    UniqueFileDescriptor folder(::open(base.empty() ? "." : base.c_str(), folderFlags));
    if (!folder) {
        error = errorOf(errno);
        return noted(false, base, error);
    }
    bool isMade = false;
    walkDown(std::move(folder), base, *parts, isMade, error);
    return isMade;
}

UniqueFileDescriptor openDirectoriesBelow(
    int base, const fs::path& basePath, const fs::path& relative, std::error_code& error)
{
    error.clear();
    if (isRefused(basePath / relative, error))
        return {};
    auto parts = partsBelow(relative, error);
    if (!parts)
        return {};
    UniqueFileDescriptor folder(::openat(base, ".", folderFlags));
    if (!folder) {
        error = errorOf(errno);
        return {};
    }
    bool isMade = false;
    return walkDown(std::move(folder), basePath, *parts, isMade, error);
}

namespace {

    constexpr auto removalFailed = static_cast<std::uintmax_t>(-1);

    bool isAbsent(int number) { return number == ENOENT || number == ENOTDIR; }

    // Removes the entry `name` of the open folder `parent`, which is `path`, with all it holds.
    std::uintmax_t removeEntryTree(int parent, const fs::path& name, const fs::path& path, std::error_code& error)
    {
        constexpr auto failed = removalFailed;
        struct stat status;
        if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (isAbsent(errno))
                return 0;
            error = errorOf(errno);
            return noted(failed, path, error);
        }
        if (!S_ISDIR(status.st_mode)) {
            if (::unlinkat(parent, name.c_str(), 0) == 0)
                return 1;
            error = errorOf(errno);
            return noted(failed, path, error);
        }

        // The folders from the top down to the one open, each with the folders it holds that are still
        // to go. Every folder is listed once, when it is entered.
        struct Level {
            std::string name;
            dev_t device;
            ino_t inode;
            std::vector<std::string> folders;
        };
        std::vector<Level> levels;
        UniqueFileDescriptor current;
        std::uintmax_t count = 0;
        std::vector<std::string> names;
        // Notes the failure at the folder in which the change failed.
        auto fail = [&](int number) {
            names.clear();
            for (size_t index = 1; index < levels.size(); ++index)
                names.push_back(levels[index].name);
            error = errorOf(number);
            return noted(failed, pathBelow(path, names, names.size()), error);
        };
        // Opens the folder `name` of the open folder `from` and removes all it holds but its folders.
        auto enter = [&](int from, std::string name) {
            UniqueFileDescriptor folder(::openat(from, name.c_str(), folderFlags | O_NOFOLLOW));
            struct stat status;
            if (!folder || ::fstat(folder.get(), &status) != 0)
                return false;
            current.reset(folder.release());
            levels.push_back({ std::move(name), status.st_dev, status.st_ino, {} });
            for (auto& entry : entriesOfOpenFolder(current.get())) {
                if (entry.kind == FolderEntry::Kind::Folder)
                    levels.back().folders.push_back(std::move(entry.name));
                else if (::unlinkat(current.get(), entry.name.c_str(), 0) == 0)
                    ++count;
                else
                    return false;
            }
            return true;
        };
        if (!enter(parent, name.native()))
            return fail(errno);
        while (!levels.empty()) {
            if (!levels.back().folders.empty()) {
                auto below = std::move(levels.back().folders.back());
                levels.back().folders.pop_back();
                if (!enter(current.get(), below))
                    return fail(errno);
                continue;
            }
            auto done = std::move(levels.back().name);
            levels.pop_back();
            if (levels.empty())
                current.reset();
            else {
                // Back up by "..", which is the folder come down from unless the tree was moved meanwhile.
                UniqueFileDescriptor up(::openat(current.get(), "..", folderFlags));
                struct stat status;
                if (!up || ::fstat(up.get(), &status) != 0)
                    return fail(errno);
                if (status.st_dev != levels.back().device || status.st_ino != levels.back().inode)
                    return fail(ESTALE);
                current.reset(up.release());
            }
            if (::unlinkat(levels.empty() ? parent : current.get(), done.c_str(), AT_REMOVEDIR) != 0)
                return fail(errno);
            ++count;
        }
        return count;
    }

} // namespace

static std::uintmax_t removeTreeThroughOpenFolders(const fs::path& given, std::error_code& error)
{
    error.clear();
    if (isRemovalRefused(given, error))
        return 0;
    auto path = given.has_filename() ? given : given.parent_path();
    auto name = path.filename();
    if (name.empty() || name == "." || name == "..") {
        error = errorOf(EINVAL);
        return removalFailed;
    }
    auto above = path.parent_path();
    UniqueFileDescriptor parent(::open(above.empty() ? "." : above.c_str(), folderFlags));
    if (!parent) {
        if (isAbsent(errno))
            return 0;
        error = errorOf(errno);
        return noted(removalFailed, path, error);
    }
    return removeEntryTree(parent.get(), name, path, error);
}

std::uintmax_t removeTreeOfOpenFolder(int folder, const std::string& name, const fs::path& path, std::error_code& error)
{
    error.clear();
    if (isRefused(path, error))
        return 0;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        error = errorOf(EINVAL);
        return removalFailed;
    }
    return removeEntryTree(folder, name, path, error);
}

void renameBetweenOpenFolders(int fromFolder, const std::string& fromName, const fs::path& from, int toFolder,
    const std::string& toName, const fs::path& to, std::error_code& error)
{
    error.clear();
    if (isRefused(from, error) || isRefused(to, error))
        return;
    if (::renameat(fromFolder, fromName.c_str(), toFolder, toName.c_str()) != 0)
        error = errorOf(errno);
    noted(true, to, error);
}

std::uintmax_t removeTree(const fs::path& given, std::error_code& error)
{
    auto count = removeTreeThroughOpenFolders(given, error);
    if (!error)
        Sandbox::forgetFolderMadeByTheRun(given);
    return count;
}

void rename(const fs::path& from, const fs::path& to, std::error_code& error)
{
    if (isRefused(from, error) || isRefused(to, error))
        return;
    fs::rename(from, to, error);
    noted(true, to, error);
    // Put in place, it is no longer the run's own to take away.
    if (!error)
        Sandbox::forgetFolderMadeByTheRun(from);
}

void copy(const fs::path& from, const fs::path& to, fs::copy_options options, std::error_code& error)
{
    if (isRefused(to, error))
        return;
    fs::copy(from, to, options, error);
    nameAFullDisk(to, error);
    noted(true, to, error);
}

bool copyFile(const fs::path& from, const fs::path& to, fs::copy_options options, std::error_code& error)
{
    if (isRefused(to, error))
        return false;
    bool isCopied = fs::copy_file(from, to, options, error);
    nameAFullDisk(to, error);
    return noted(isCopied, to, error);
}

void setPermissions(const fs::path& path, fs::perms permissions, std::error_code& error)
{
    if (isRefused(path, error))
        return;
    fs::permissions(path, permissions, error);
    noted(true, path, error);
}

std::optional<fs::path> makeUniqueFolder(const std::string& pattern, int& errorNumber)
{
    if (auto refused = Sandbox::writeRefusal(pattern)) {
        errorNumber = *refused;
        return std::nullopt;
    }
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        errorNumber = errno;
        Sandbox::noteWriteFailure(fs::path(pattern).parent_path(), errorNumber);
        return std::nullopt;
    }
    fs::path made(name.data());
    Sandbox::noteFolderMadeByTheRun(made);
    return made;
}

bool removeFileOfOpenFolder(int folder, const std::string& name, const fs::path& path)
{
    if (auto refused = Sandbox::writeRefusal(path)) {
        errno = *refused;
        return false;
    }
    return ::unlinkat(folder, name.c_str(), 0) == 0;
}

std::optional<int> writeUnnamedBlock(const fs::path& folder, size_t size)
{
    if (auto refused = Sandbox::writeRefusal(folder))
        return refused;
    int file = openUnnamedFile(AT_FDCWD, folder.c_str(), O_WRONLY);
    if (file < 0)
        return errno;
    std::vector<char> block(size, 0);
    ssize_t count;
    do
        count = ::write(file, block.data(), block.size());
    while (count < 0 && errno == EINTR);
    int reason = errno;
    ::close(file);
    if (count == static_cast<ssize_t>(block.size()))
        return std::nullopt;
    return count < 0 ? reason : ENOSPC;
}

std::optional<struct timespec> fileSystemTime(int folder, const fs::path& path, const std::string& stampName)
{
    if (Sandbox::writeRefusal(path))
        return std::nullopt;
    int file = openUnnamedFile(folder, ".", O_RDWR);
    bool isNamed = file < 0;
    if (isNamed) {
        file = ::openat(folder, stampName.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (file < 0)
            return std::nullopt;
        // Held till it is removed, so no start of another run takes it meanwhile. One that takes it
        // before the lock takes nothing this run needs: its time is read from the open file.
        lockAsOwner(file);
    }
    struct stat status;
    bool isStamped = ::fstat(file, &status) == 0;
    ::close(file);
    if (isNamed)
        ::unlinkat(folder, stampName.c_str(), 0);
    if (!isStamped)
        return std::nullopt;
    return status.st_ctim;
}

void setRefusesUnnamedFilesForTesting(bool refuses) { s_refusesUnnamedFiles.store(refuses); }

} // namespace platform::FileChanges
