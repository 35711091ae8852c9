#include "platform/base/Sandbox.h"

#include "platform/base/ProcessFolder.h"

#include <mutex>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

    std::mutex& homeLock()
    {
        static std::mutex* lock = new std::mutex;
        return *lock;
    }

    std::filesystem::path& homePath()
    {
        static auto* path = new std::filesystem::path;
        return *path;
    }

    void createStandardFolders(const std::filesystem::path& home)
    {
        std::error_code error;
        for (auto sub : { "Library/Caches", "Library/Preferences", "Documents", "tmp" })
            std::filesystem::create_directories(home / sub, error);
    }

    // A program that never names its home (a fuzz target, a tool) shares no folder with another
    // process and leaves none behind: its own, in the temporary folder, removed at its exit.
    std::filesystem::path defaultHome()
    {
        std::error_code error;
        auto temporary = std::filesystem::temp_directory_path(error);
        if (error)
            temporary = "/tmp";
        auto made = makeProcessFolder(temporary, Sandbox::kDefaultHomePrefix);
        // Where none can be made, the stores find no folder and keep what they hold in memory.
        return made.empty()
            ? temporary / (std::string(Sandbox::kDefaultHomePrefix) + std::to_string(::getpid()) + "-unmade")
            : made;
    }

} // namespace

std::filesystem::path Sandbox::home()
{
    std::lock_guard lock(homeLock());
    if (homePath().empty()) {
        homePath() = defaultHome();
        createStandardFolders(homePath());
    }
    return homePath();
}

void Sandbox::setHome(const std::filesystem::path& path, bool createsStandardFolders)
{
    std::lock_guard lock(homeLock());
    homePath() = std::filesystem::absolute(path);
    if (createsStandardFolders)
        createStandardFolders(homePath());
}

} // namespace platform
