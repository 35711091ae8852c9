#pragma once

// A folder of its own for a fuzz target's process (a home for the sandbox, the files an input is
// written to), removed when the process ends. libFuzzer's fork mode runs a process per job, and a
// job that crashes, times out or runs out of memory leaves through _Exit, which runs no exit
// handler: the next job removes the folders of jobs that no longer run. Header only, as a fuzz
// target links only the library of its own folder.
#include "platform/base/ProcessFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform::fuzzing {

// This process's folder, made at the first call; the program ends when it cannot be made.
inline const std::filesystem::path& processFolder()
{
    static const auto* folder = [] {
        constexpr const char* kPrefix = "nrv-fuzz-";
        std::error_code error;
        auto temporary = std::filesystem::temp_directory_path(error);
        if (!error)
            sweepEndedProcessFolders(temporary, kPrefix);
        auto made = error ? std::filesystem::path() : makeProcessFolder(temporary, kPrefix);
        if (made.empty())
            std::abort();
        return new std::filesystem::path(made);
    }();
    return *folder;
}

} // namespace platform::fuzzing
