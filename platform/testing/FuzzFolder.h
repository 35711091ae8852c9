#pragma once

// A folder of its own for a fuzz target's process (a home for the sandbox, the files an input is
// written to), removed when the process ends. libFuzzer's fork mode runs a process per job, and a
// job that crashes, times out or runs out of memory leaves through _Exit, which runs no exit
// handler: so before making its own, a process removes the folders of processes that no longer
// run. Header only, as a fuzz target links only the library of its own folder.
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace platform::fuzzing {

inline constexpr std::string_view kFolderPrefix = "nrv-fuzz-";

// The folder of a process that has ended, by its name "nrv-fuzz-<process id>-<random>".
inline bool isLeftByAnEndedProcess(std::string_view name)
{
    if (!name.starts_with(kFolderPrefix))
        return false;
    name.remove_prefix(kFolderPrefix.size());
    pid_t owner = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), owner);
    if (error != std::errc() || end == name.data() + name.size() || *end != '-' || owner <= 0 || owner == ::getpid())
        return false;
    return ::kill(owner, 0) != 0 && errno == ESRCH;
}

// This process's folder, made at the first call; the program ends when it cannot be made.
inline const std::filesystem::path& processFolder()
{
    static const auto* folder = [] {
        std::error_code error;
        auto temporary = std::filesystem::temp_directory_path(error);
        if (error)
            std::abort();
        for (auto& entry : std::filesystem::directory_iterator(temporary, error)) {
            std::error_code ignored;
            if (isLeftByAnEndedProcess(entry.path().filename().native()))
                std::filesystem::remove_all(entry.path(), ignored);
        }
        std::string pattern
            = (temporary / (std::string(kFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        auto* made = new std::filesystem::path(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(processFolder(), ignored);
        });
        return made;
    }();
    return *folder;
}

} // namespace platform::fuzzing
