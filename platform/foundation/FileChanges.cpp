#include "platform/foundation/FileChanges.h"

#include "platform/base/ProcessFolder.h"
#include "platform/base/Sandbox.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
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

    // Reports a change the system refused, so that a disk that fills or turns read-only during the
    // run refuses the home from here on; passes the answer through.
    template <typename Answer> Answer noted(Answer answer, const fs::path& path, const std::error_code& error)
    {
        if (error)
            Sandbox::noteWriteFailure(path, error.value());
        return answer;
    }

    int openUnnamedFile(int folder, const char* path, int access)
    {
        if (s_refusesUnnamedFiles.load()) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return ::openat(folder, path, O_TMPFILE | access | O_CLOEXEC, 0600);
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
    if (isRefused(path, error))
        return 0;
    return noted(fs::remove_all(path, error), path, error);
}

void rename(const fs::path& from, const fs::path& to, std::error_code& error)
{
    if (isRefused(from, error) || isRefused(to, error))
        return;
    fs::rename(from, to, error);
    noted(true, to, error);
}

void copy(const fs::path& from, const fs::path& to, fs::copy_options options, std::error_code& error)
{
    if (isRefused(to, error))
        return;
    fs::copy(from, to, options, error);
    noted(true, to, error);
}

bool copyFile(const fs::path& from, const fs::path& to, fs::copy_options options, std::error_code& error)
{
    if (isRefused(to, error))
        return false;
    return noted(fs::copy_file(from, to, options, error), to, error);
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
    return fs::path(name.data());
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
