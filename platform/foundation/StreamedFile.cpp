#include "platform/foundation/StreamedFile.h"

#include "platform/base/Format.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

    // A temporary file this run made, as the system knows it.
    struct MadeTemporaryFile {
        std::filesystem::path path;
        dev_t device;
        ino_t inode;
    };

    std::mutex& madeTemporaryFilesLock()
    {
        // Reached by a download that ends as the process goes, after the statics have gone.
        static auto* lock = new std::mutex;
        return *lock;
    }

    std::vector<MadeTemporaryFile>& madeTemporaryFiles()
    {
        static auto* files = new std::vector<MadeTemporaryFile>;
        return *files;
    }

    // Whether the name still names that regular file: one put in its place since is someone else's.
    bool isNamedStill(const std::filesystem::path& path, dev_t device, ino_t inode)
    {
        struct stat named;
        return !::lstat(path.c_str(), &named) && S_ISREG(named.st_mode) && named.st_dev == device
            && named.st_ino == inode;
    }

    // Remembers a temporary file just made. Those whose names no longer name them (put in place,
    // removed) are forgotten on the way, so the list holds only the run's temporary files that stand.
    void noteMadeFile(const std::filesystem::path& path, dev_t device, ino_t inode)
    {
        if (!FileManager::isTemporaryWriteName(path.filename().string()))
            return;
        std::lock_guard guard(madeTemporaryFilesLock());
        auto& files = madeTemporaryFiles();
        std::erase_if(
            files, [](const MadeTemporaryFile& file) { return !isNamedStill(file.path, file.device, file.inode); });
        files.push_back({ path, device, inode });
    }

    void forgetMadeFile(const std::filesystem::path& path)
    {
        std::lock_guard guard(madeTemporaryFilesLock());
        std::erase_if(madeTemporaryFiles(), [&](const MadeTemporaryFile& file) { return file.path == path; });
    }

} // namespace

StreamedFile::~StreamedFile() { close(); }

bool StreamedFile::open(const std::filesystem::path& path, FileError* error)
{
    return openAt(AT_FDCWD, path.c_str(), O_TRUNC, path, error);
}

bool StreamedFile::openNewInFolder(
    int folder, const std::string& name, const std::filesystem::path& path, FileError* error)
{
    return openAt(folder, name.c_str(), O_EXCL | O_NOFOLLOW, path, error);
}

bool StreamedFile::openAt(int folder, const char* name, int flags, const std::filesystem::path& path, FileError* error)
{
    close();
    m_path.clear();
    m_hasFailed = false;
    int code = Sandbox::writeRefusal(path).value_or(0);
    if (!code) {
        // Made with the permissions the process's mask leaves, as a stream of the library makes it.
        m_descriptor = ::openat(folder, name, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
        if (m_descriptor < 0) {
            code = errno;
            Sandbox::noteWriteFailure(path, code);
        }
    }
    struct stat opened {};
    if (!code && ::fstat(m_descriptor, &opened)) {
        code = errno;
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    if (!code) {
        m_path = path;
        m_device = opened.st_dev;
        m_inode = opened.st_ino;
        noteMadeFile(path, m_device, m_inode);
        return true;
    }
    if (error)
        *error = FileError { code, path, format("Could not write %s: %s", path.string(), std::strerror(code)) };
    return false;
}

bool StreamedFile::write(std::string_view bytes)
{
    if (m_descriptor < 0 || m_hasFailed)
        return false;
    while (!bytes.empty()) {
        ssize_t written = ::write(m_descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_hasFailed = true;
            // A write that takes nothing without an error has met the end of the disk.
            Sandbox::noteWriteFailure(m_path, written < 0 ? errno : ENOSPC);
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool StreamedFile::close()
{
    if (m_descriptor < 0)
        return false;
    bool isClosed = ::close(m_descriptor) == 0;
    // A full disk may answer only when the file is closed.
    if (!isClosed)
        Sandbox::noteWriteFailure(m_path, errno);
    bool isWhole = isClosed && !m_hasFailed;
    m_descriptor = -1;
    return isWhole;
}

void StreamedFile::discard()
{
    if (m_path.empty())
        return;
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
    // A file put in its place since is someone else's, and a device it was opened on (a test's
    // full disk) is no file to remove.
    if (isNamedStill(m_path, m_device, m_inode))
        ::unlink(m_path.c_str());
    forgetMadeFile(m_path);
    m_path.clear();
}

bool StreamedFile::removeRunsOwnTemporaryFile(const std::filesystem::path& path)
{
    std::lock_guard guard(madeTemporaryFilesLock());
    auto& files = madeTemporaryFiles();
    auto made
        = std::find_if(files.begin(), files.end(), [&](const MadeTemporaryFile& file) { return file.path == path; });
    if (made == files.end())
        return false;
    bool isRemoved = isNamedStill(made->path, made->device, made->inode) && !::unlink(path.c_str());
    files.erase(made);
    return isRemoved;
}

} // namespace platform
