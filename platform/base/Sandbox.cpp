#include "platform/base/Sandbox.h"

#include <mutex>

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

} // namespace

std::filesystem::path Sandbox::home()
{
    std::lock_guard lock(homeLock());
    if (homePath().empty()) {
        homePath() = std::filesystem::temp_directory_path() / "norvane-home";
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
