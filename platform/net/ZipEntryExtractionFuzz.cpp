#include "platform/net/ZipArchive.h"

#include "platform/testing/FuzzFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Any bytes as a downloaded "config.xml.zip": only the one entry "config.xml" may come out, as one
// regular file at the destination, or nothing at all; an earlier file there stays whole on a
// refusal, and nothing else is left in the folder.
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
    auto destination = root / "config.xml";
    std::ofstream(destination) << "earlier";
    platform::ZipLimits limits;
    limits.maximumEntrySize = 1 << 20;
    limits.maximumTotalSize = 4 << 20;
    auto error = platform::ZipArchive::extractEntryToFile(archive, "config.xml", destination, limits);
    if (fs::is_symlink(destination) || !fs::is_regular_file(destination))
        std::abort();
    if (error) {
        std::ifstream earlier(destination);
        std::string text;
        earlier >> text;
        if (text != "earlier")
            std::abort();
    }
    for (auto& entry : fs::directory_iterator(root)) {
        auto name = entry.path().filename().string();
        if (name != "input.zip" && name != "config.xml")
            std::abort();
    }
    fs::remove_all(root);
    return 0;
}
