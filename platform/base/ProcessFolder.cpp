#include "platform/base/ProcessFolder.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

    struct MadeFolder {
        std::filesystem::path path;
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

    void removeMadeFolders()
    {
        std::vector<MadeFolder> folders;
        {
            std::lock_guard lock(madeLock());
            folders.swap(madeFolders());
        }
        for (auto& folder : folders) {
            // A child forked from the process that made it exits through the same handlers.
            if (folder.owner != ::getpid())
                continue;
            std::error_code ignored;
            std::filesystem::remove_all(folder.path, ignored);
        }
    }

    // A folder itself (not a link to one) that this user owns.
    bool isOwnFolder(const std::filesystem::path& path)
    {
        struct stat status;
        return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
    }

} // namespace

bool isProcessFolderOfAnEndedProcess(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix))
        return false;
    name.remove_prefix(prefix.size());
    pid_t owner = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), owner);
    if (error != std::errc() || end == name.data() + name.size() || *end != '-' || owner <= 0 || owner == ::getpid())
        return false;
    return hasProcessEnded(owner);
}

bool hasProcessEnded(pid_t process) { return ::kill(process, 0) != 0 && errno == ESRCH; }

std::filesystem::path systemTemporaryFolder()
{
    std::error_code error;
    auto temporary = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : temporary;
}

std::filesystem::path makeProcessFolder(const std::filesystem::path& parent, std::string_view prefix)
{
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(parent, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (isProcessFolderOfAnEndedProcess(it->path().filename().native(), prefix) && isOwnFolder(it->path())) {
            std::error_code ignored;
            std::filesystem::remove_all(it->path(), ignored);
        }
    }
    std::string pattern = (parent / (std::string(prefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return {};
    std::filesystem::path made(pattern);
    std::lock_guard lock(madeLock());
    static bool registered = std::atexit(removeMadeFolders) == 0;
    if (!registered) {
        std::filesystem::remove_all(made, error);
        return {};
    }
    madeFolders().push_back({ made, ::getpid() });
    return made;
}

} // namespace platform
