/*
 * Checks three things that show up only at run time: the picture names found in the sources must
 * exist in the assembled bundle, the classes declared in the scanned headers must be registered,
 * and the layout files must load. The helpers walk the source tree and read files as plain text,
 * so what has to be checked is gathered by pattern and new code is covered without editing a test.
 * The first two tests collect what is missing before they assert, so one run reports the whole
 * list.
 */
#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"
#include "app/startup/NRVStartupBundle.h"
#include "platform/base/Object.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/MainBundleImageProvider.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/LayoutLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// This test program is linked as `norvane` is (see app/CMakeLists.txt): what it finds by name, the
// program finds too.

namespace {

// Searches subfolders too. A folder that does not exist gives an empty list, so a caller that must
// find something has to check the count itself. The name must be longer than the ending: a file
// called just ".h" is not taken.
std::vector<std::filesystem::path> filesEndingIn(const std::filesystem::path& folder, const std::string& ending)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // The overload with an error code does not throw, and leaving here keeps the iterator below
    // from throwing on a missing folder.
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

// A file that cannot be opened reads as empty text; no error is raised.
std::string contents(const std::filesystem::path& file)
{
    std::ifstream stream(file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The marks match anywhere in the name, so "LayoutFilesTests.cpp" is left out through "Tests.".
// Otherwise names made up for tests would be demanded of the bundle.
bool isSourceOfTheProgram(const std::filesystem::path& file)
{
    std::string name = file.filename().string();
    for (const char* mark : { "Tests.", "TestSupport", "Benchmark", "Fuzz" }) {
        if (name.find(mark) != std::string::npos)
            return false;
    }
    return true;
}

// Every picture name that the application's and the core library's code and layout files use:
// names asked of the image lookup, picture file names written in the code, the pictures of the
// layout files, and the built names kept in testdata/picture-names.txt.
std::set<std::string> pictureNamesOfTheSources()
{
    std::set<std::string> names;
    std::set<std::string> notPictures;
    // The percent sign is excluded so that a format string such as "icon_%d" is not taken for a
    // finished name.
    std::regex lookup(R"re(imageNamed\("([^"%]+)"\))re");
    std::regex fileName(R"re("([A-Za-z0-9_ @-]+\.(?:png|jpg))")re");
    // The captured value is either one quoted string or an object up to its first closing brace;
    // the loop below tells them apart by the first character.
    std::regex layoutPicture(R"re("(?:image|backgroundImage)"\s*:\s*("[^"]*"|\{[^}]*\}))re");
    // Takes the strings that follow a colon, so an object's values are collected and its keys are
    // not.
    std::regex quoted(R"re(:\s*"([^"]+)")re");
    auto collect = [&](const std::string& text, const std::regex& pattern) {
        for (std::sregex_iterator match(text.begin(), text.end(), pattern), end; match != end; ++match)
            names.insert((*match)[1].str());
    };
    std::filesystem::path root(NRV_SOURCE_DIR);
    for (const char* folder : { "app", "kzcore" }) {
        for (const char* ending : { ".cpp", ".h" }) {
            for (auto& file : filesEndingIn(root / folder, ending)) {
                if (!isSourceOfTheProgram(file))
                    continue;
                auto text = contents(file);
                collect(text, lookup);
                collect(text, fileName);
            }
        }
        for (auto& file : filesEndingIn(root / folder, ".layout.json")) {
            auto text = contents(file);
            for (std::sregex_iterator match(text.begin(), text.end(), layoutPicture), end; match != end; ++match) {
                std::string value = (*match)[1].str();
                // The capture still has its quotes, so "sun.png" loses its first and last
                // character. An object may name several pictures, and each of its string values is
                // taken.
                if (value.starts_with('"'))
                    names.insert(value.substr(1, value.size() - 2));
                else
                    collect(value, quoted);
            }
        }
    }
    std::istringstream kept(contents(root / "app/testdata/picture-names.txt"));
    for (std::string line; std::getline(kept, line);) {
        if (line.empty() || line.starts_with('#'))
            continue;
        if (line.starts_with("not a picture: "))
            notPictures.insert(line.substr(15));
        else
            names.insert(line);
    }
    // These names come from a function and not from a literal, so the patterns above cannot see
    // them. Both ends count: 48 codes.
    for (int code = 0; code <= 47; ++code)
        names.insert(NRVWeatherThemeServiceIOS::iconNameForKZIndex(code));
    names.erase("");
    // Exclusions come after the last insertion, so they win wherever the name was found.
    for (auto& name : notPictures)
        names.erase(name);
    return names;
}

} // namespace

TEST(LinkedLikeTheProgram, EveryPictureThatTheSourcesNameIsInTheProgramsBundle)
{
    // The bundle exactly as `norvane` makes it: the resources, the core library's bundle and the
    // pictures drawn at build time.
    platform::TestEnvironment env;
    auto bundle = env.sandbox() / "Norvane.app";
    // A true result means that the copy failed, and the test stops because the checks below need
    // the bundle.
    ASSERT_FALSE(NRVStartupBundle::prepareCopy(bundle, NRVStartupBundle::Sources::inSourceTree(NRV_SOURCE_DIR)));
    platform::Bundle::setMainBundlePath(bundle);
    platform::MainBundleImageProvider::install();
    auto names = pictureNamesOfTheSources();
    // An empty or tiny set would let the loop below pass without testing anything.
    EXPECT_GT(names.size(), 100u);
    EXPECT_TRUE(names.contains("4_day.jpg") && names.contains("empty_mask.png")) << "the background table is read";
    for (double scale : { 1.0, 2.0 }) {
        std::vector<std::string> missing;
        for (auto& name : names) {
            // A name is missing only if neither the application's folder nor the core library's
            // bundle inside it has the picture.
            if (!platform::Image::imageNamedInFolder(name, bundle, scale)
                && !platform::Image::imageNamedInFolder(name, bundle / "KZCore.bundle", scale))
                missing.push_back(name);
        }
        EXPECT_TRUE(missing.empty()) << "at scale " << scale << ": " << ::testing::PrintToString(missing);
    }
    auto background = platform::Image::imageNamed("4_day.jpg");
    ASSERT_TRUE(background);
    // The buffer is measured in pixels: 320 at scale 1, 640 at scale 2.
    EXPECT_EQ(background->pixelBuffer().width, 320 * static_cast<int>(background->scale())) << "the picture decodes";
}

TEST(LinkedLikeTheProgram, EveryClassOfTheScreenLibrariesIsRegistered)
{
    // A class that registers itself from an object file nothing refers to would be missing here.
    std::regex declaration(R"(^\s*PLATFORM_OBJECT\((\w+),)");
    std::vector<std::string> missing;
    int seen = 0;
    for (const char* folder : { "app", "kzcore", "platform/ui", "platform/map" }) {
        for (auto& header : filesEndingIn(std::filesystem::path(NRV_SOURCE_DIR) / folder, ".h")) {
            std::istringstream lines(contents(header));
            // Read line by line because the pattern is anchored at the start of a line, which
            // leaves out the macro's own #define and declarations behind a comment sign.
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
    // Guards against a pattern or folder that matches nothing, which would leave the list of
    // missing classes empty as well.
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
            // The loader is given the name without the ending: "a.layout.json" is asked for as
            // "a".
            std::string name = fileName.substr(0, fileName.size() - ending.size());
            SCOPED_TRACE(file.string());
            // Outlets to the owner are left unconnected; any other fault raises.
            platform::LayoutLoader::Objects objects;
            EXPECT_NO_THROW(objects = platform::LayoutLoader::loadNamedInFolder(name, file.parent_path(), nullptr));
            // A load that throws leaves the list empty, so it fails here too; a file that loads
            // but makes no objects fails only here.
            EXPECT_FALSE(objects.empty());
        }
    }
}
