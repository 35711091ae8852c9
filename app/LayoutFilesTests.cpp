#include "platform/base/Object.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/LayoutLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// This test program is linked as `norvane` is (see app/CMakeLists.txt): what it finds by name, the
// program finds too.

namespace {

std::vector<std::filesystem::path> filesEndingIn(const std::filesystem::path& folder, const std::string& ending)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return found;
    for (auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() > ending.size()
            && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            found.push_back(entry.path());
    }
    return found;
}

std::string contents(const std::filesystem::path& file)
{
    std::ifstream stream(file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

} // namespace

TEST(LinkedLikeTheProgram, EveryClassOfTheScreenLibrariesIsRegistered)
{
    // A class that registers itself from an object file nothing refers to would be missing here.
    std::regex declaration(R"(^\s*PLATFORM_OBJECT\((\w+),)");
    std::vector<std::string> missing;
    int seen = 0;
    for (const char* folder : { "app", "kzcore", "platform/ui", "platform/map" }) {
        for (auto& header : filesEndingIn(std::filesystem::path(NRV_SOURCE_DIR) / folder, ".h")) {
            std::istringstream lines(contents(header));
            for (std::string line; std::getline(lines, line);) {
                std::smatch match;
                if (!std::regex_search(line, match, declaration))
                    continue;
                ++seen;
                if (!platform::ClassRegistry::shared().isRegistered(match[1]))
                    missing.push_back(match[1].str() + " (" + header.filename().string() + ")");
            }
        }
    }
    EXPECT_GT(seen, 50);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

TEST(LinkedLikeTheProgram, EveryLayoutFileOfTheBundlesLoads)
{
    platform::TestEnvironment env;
    std::vector<std::filesystem::path> folders { NRV_APP_RESOURCES_DIR, NRV_KZCORE_RESOURCES_DIR };
    const std::string ending = ".layout.json";
    for (auto& folder : folders) {
        for (auto& file : filesEndingIn(folder, ending)) {
            std::string fileName = file.filename().string();
            std::string name = fileName.substr(0, fileName.size() - ending.size());
            SCOPED_TRACE(file.string());
            // Outlets to the owner are left unconnected; any other fault raises.
            platform::LayoutLoader::Objects objects;
            EXPECT_NO_THROW(objects = platform::LayoutLoader::loadNamedInFolder(name, file.parent_path(), nullptr));
            EXPECT_FALSE(objects.empty());
        }
    }
}
