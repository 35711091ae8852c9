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
    // Folders are judged by their own names, not by the path above the root, which may itself lie in
    // a folder called "build..."; build trees are not walked at all.
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const auto& entry = *it;
        auto name = entry.path().filename().string();
        if (entry.is_directory() && (name.starts_with("build") || name == ".git")) {
            it.disable_recursion_pending();
            continue;
        }
        if (!entry.is_regular_file())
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
