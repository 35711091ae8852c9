#pragma once

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace platform::testing {

// A folder of the test's own in the temporary folder, under a name nobody else holds, removed with
// everything in it when the test ends. A fixed name in the shared temporary folder would meet
// another run of the same test program, started at the same time, writing or removing it; `path`
// is empty when none could be made.
struct ScratchFolder {
    ScratchFolder()
    {
        std::error_code error;
        auto temporary = std::filesystem::temp_directory_path(error);
        if (error)
            return;
        std::string pattern = (temporary / "nrv-scratch-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The names of what lies in the folder.
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (auto& entry : std::filesystem::directory_iterator(path))
            found.insert(entry.path().filename().string());
        return found;
    }

    std::filesystem::path path;
};

} // namespace platform::testing
