#pragma once

// For tests: the files of the source tree that compare readers on every sample the project holds.

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The files under `root` whose extension is one of `extensions`, with their bytes, leaving out
// build folders and the repository's own records.
inline std::vector<std::pair<std::filesystem::path, std::string>> sourceTreeFiles(
    const std::filesystem::path& root, std::initializer_list<std::string_view> extensions)
{
    std::vector<std::pair<std::filesystem::path, std::string>> files;
    for (auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        auto path = entry.path().string();
        if (!entry.is_regular_file() || path.find("/build") != std::string::npos || path.find("/.git/") != std::string::npos)
            continue;
        auto extension = entry.path().extension().string();
        bool wanted = false;
        for (auto candidate : extensions)
            wanted = wanted || extension == candidate;
        if (!wanted)
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream contents;
        contents << file.rdbuf();
        files.emplace_back(entry.path(), contents.str());
    }
    return files;
}

} // namespace platform
