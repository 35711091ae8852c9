#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Why a file operation failed: the system's error number, the path and a readable description
// ("Could not write /…/file: No space left on device").
struct FileError {
    int code { 0 };
    std::filesystem::path path;
    std::string description;
};

} // namespace platform
