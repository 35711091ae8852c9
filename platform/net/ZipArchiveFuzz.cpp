#include "platform/net/ZipArchive.h"

#include "platform/base/SafeFileName.h"
#include "platform/testing/FuzzFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Any bytes as a downloaded archive: a refusal leaves nothing behind, and whatever comes out is
// regular files and folders inside the destination.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fs::path root = platform::fuzzing::processFolder() / "zip";
    fs::remove_all(root);
    fs::create_directories(root);
    auto archive = root / "input.zip";
    {
        std::ofstream output(archive, std::ios::binary);
        output.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::ZipLimits limits;
    limits.maximumEntrySize = 1 << 20;
    limits.maximumTotalSize = 4 << 20;
    auto folder = root / "out";
    auto error = platform::ZipArchive::extractAllToFolder(archive, folder, limits);
    if (error) {
        if (fs::exists(folder))
            std::abort();
    } else {
        for (auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_symlink() || !(entry.is_regular_file() || entry.is_directory()))
                std::abort();
            if (!platform::isPathInside(folder, entry.path()))
                std::abort();
        }
    }
    for (auto& entry : fs::directory_iterator(root)) {
        auto name = entry.path().filename().string();
        if (name != "input.zip" && name != "out")
            std::abort();
    }
    fs::remove_all(root);
    return 0;
}
