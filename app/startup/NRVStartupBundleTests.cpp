#include "app/startup/NRVStartupBundle.h"

#include "app/startup/NRVRunHousekeeping.h"
#include "platform/base/Log.h"
#include "platform/base/ProcessFolder.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileChanges.h"
#include "platform/foundation/FileManager.h"
#include "platform/testing/SmallDisk.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/testing/TestInChild.h"
#include "platform/values/PropertyList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How the resources name the sample service.
constexpr const char* kSampleOrigin = "http://sample.norvane.test";

// A small resource tree: an Info.plist, an image list and a first copy of a document that name the
// sample service, a file
// at the top, one in a localization folder, and the core library's bundle beside the resources.
struct SourceTree {
    explicit SourceTree(const fs::path& root)
        : sources { root / "App", root / "Core" / "KZCore.bundle", root / "Artwork" }
    {
        fs::create_directories(sources.applicationResources / "en.lproj");
        fs::create_directories(sources.coreBundle);
        write(sources.applicationResources / "Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>CFBundleIdentifier</key><string>com.norvane.weather</string>"
            "<key>PV3JSONDatasource</key><array><string>sample.norvane.test</string></array>"
            "</dict></plist>\n");
        write(sources.applicationResources / "StormDeskImages.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><dict>"
            "<key>ImageURL</key><string>http://sample.norvane.test/images/a.png</string></dict></array></plist>\n");
        write(sources.applicationResources / "NRVBeaconService.xml",
            "<beacons><baseurl name=\"usage\">http://sample.norvane.test/usage/beacon?</baseurl></beacons>\n");
        write(sources.applicationResources / "picture.png", "picture");
        write(sources.applicationResources / "en.lproj" / "Localizable.strings", "\"a\" = \"b\";\n");
        write(sources.coreBundle / "core.png", "core picture");
        // The build's drawings: one name the resources lack, one they have, the generator's mark.
        fs::create_directories(sources.generatedArtwork);
        write(sources.generatedArtwork / "4_day.jpg", "drawn background");
        write(sources.generatedArtwork / "picture.png", "drawn picture");
        write(sources.generatedArtwork / ".generated", "");
    }

    static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

    NRVStartupBundle::Sources sources;
};

std::string readText(const fs::path& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

ino_t inode(const fs::path& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

platform::Value infoOf(const fs::path& bundle, const char* key)
{
    auto copy = platform::Bundle::bundleWithPath(bundle);
    return copy ? copy->objectForInfoDictionaryKey(key) : platform::Value();
}

} // namespace

TEST(NRVStartupBundle, OverridesReplaceWholeKeys)
{
    auto info = platform::Value::makeDictionary({
        { "PV3JSONDatasource", platform::Value::makeArray({ "sample.norvane.test" }) },
        { "Count", 3 },
    });
    auto overridden = NRVStartupBundle::infoDictionaryWithOverrides(info,
        platform::Value::makeDictionary(
            { { "PV3JSONDatasource", platform::Value::makeArray({ "data.test" }) }, { "PV3APIKey", "real" } }));
    EXPECT_EQ(*overridden.find("PV3JSONDatasource"), platform::Value::makeArray({ "data.test" }));
    EXPECT_EQ(*overridden.find("PV3APIKey"), platform::Value("real"));
    EXPECT_EQ(*overridden.find("Count"), platform::Value(3));
}

TEST(NRVStartupBundle, CopyHoldsTheResourcesTheCoreBundleAndTheChangedInfoPlist)
{
    platform::TestEnvironment env;
    auto folder = env.sandbox() / "tmp" / "Norvane.app";
    // A leftover of an earlier run is replaced.
    std::filesystem::create_directories(folder / "stale");
    ASSERT_FALSE(NRVStartupBundle::makeBundle(folder, NRVStartupBundle::Sources::inSourceTree(NRV_SOURCE_DIR),
        platform::Value::makeDictionary(
            { { "PV3APIKey", "other-api-key" }, { "NRVTwitterSecret", "other-secret" }, { "NRVAppStoreID", "4242" } }),
        kSampleOrigin));

    EXPECT_FALSE(std::filesystem::exists(folder / "stale"));
    EXPECT_TRUE(std::filesystem::exists(folder / "en.lproj" / "Localizable.strings"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "KZCore.bundle"));
    auto bundle = platform::Bundle::bundleWithPath(folder);
    ASSERT_TRUE(bundle);
    // Secrets reach the program from memory; the file it wrote holds none of them.
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("PV3APIKey"), platform::Value("other-api-key"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("NRVTwitterSecret"), platform::Value("other-secret"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("NRVAppStoreID"), platform::Value("4242"));
    auto written = platform::FileManager::defaultManager()->contentsAtPath(folder / "Info.plist");
    ASSERT_TRUE(written);
    std::string text(written->begin(), written->end());
    EXPECT_EQ(text.find("other-"), std::string::npos);
    EXPECT_NE(text.find("4242"), std::string::npos);
    for (auto [name, isSecret] : std::initializer_list<std::pair<const char*, bool>> { { "PV3APIKey", true },
             { "KZPV3CLientKey", true }, { "NRVKickappsDeveloperKey", true }, { "NRVFacebookAPISecret", true },
             { "PV3JSONDatasource", false }, { "CFBundleIdentifier", false } })
        EXPECT_EQ(NRVStartupBundle::isSecretInfoKey(name), isSecret) << name;
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("PV3JSONDatasource")[0], platform::Value("sample.norvane.test"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleIdentifier"), platform::Value("com.norvane.weather"));
    // The Storm Desk's image list names the sample service too.
    auto images = platform::FileManager::defaultManager()->contentsAtPath(folder / "StormDeskImages.plist");
    auto list = images ? platform::PropertyList::parse(*images) : std::nullopt;
    ASSERT_TRUE(list && list->array() && !list->array()->empty());
    EXPECT_TRUE((*list)[0].optionalString("ImageURL").value_or("").starts_with("http://sample.norvane.test/images/"));
}

TEST(NRVStartupBundle, ResourcesWithoutAnInfoPlistAreRefused)
{
    platform::TestEnvironment env;
    auto empty = env.sandbox() / "Empty.app";
    std::filesystem::create_directories(empty);
    auto error = NRVStartupBundle::makeBundle(
        env.sandbox() / "Copy.app", { empty, empty / "KZCore.bundle", {} }, platform::Value(), kSampleOrigin);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("no Info.plist"), std::string::npos);
}

// Runs on the embedded default leave the copy as it was made: nothing in it follows the run. A
// configuration changes only the keys it names and the lists of pictures, and the next run on the
// default puts them back.
TEST(NRVStartupBundle, ACopyIsKeptWhileItsSourcesStayAndRunsOnTheDefaultLeaveItAsItIs)
{
    platform::TestEnvironment env;
    SourceTree tree(env.sandbox() / "sources");
    auto bundle = env.sandbox() / "tmp" / "Norvane.app";
    ASSERT_FALSE(NRVStartupBundle::makeBundle(bundle, tree.sources, platform::Value(), kSampleOrigin));
    std::map<std::string, std::pair<ino_t, std::string>> made;
    for (auto* name : { "picture.png", "Info.plist", "StormDeskImages.plist", "NRVBeaconService.xml" })
        made[name] = { inode(bundle / name), readText(bundle / name) };
    EXPECT_EQ(readText(bundle / "KZCore.bundle" / "core.png"), "core picture");
    auto isAsMade = [&] {
        for (auto& [name, file] : made) {
            if (inode(bundle / name) != file.first || readText(bundle / name) != file.second)
                return false;
        }
        return true;
    };

    ASSERT_FALSE(NRVStartupBundle::makeBundle(bundle, tree.sources, platform::Value(), kSampleOrigin));
    EXPECT_TRUE(isAsMade()) << "a run on the default wrote the copy again";
    EXPECT_EQ(infoOf(bundle, "PV3JSONDatasource")[0], platform::Value("sample.norvane.test"));

    // Real servers: the pictures' list names the configured image server; what has no configured
    // server keeps the sample service's reserved name, which nothing maps.
    auto configured = platform::Value::makeDictionary({ { "NRVAppStoreID", "2" },
        { "ImageServerDatasource",
            platform::Value::makeDictionary({ { "MapImageServer", "https://images.test:444/base?x=1" } }) } });
    // Whether a run would change the copy's files, asked without writing (a home that refuses writes):
    // a secret is never written, another configuration is.
    auto holds = [&](const platform::Value& overrides) {
        return NRVStartupBundle::holdsRunFiles(bundle, tree.sources, overrides, kSampleOrigin, std::nullopt);
    };
    EXPECT_TRUE(holds(platform::Value()));
    EXPECT_TRUE(holds(platform::Value::makeDictionary({ { "PV3APIKey", "a-key" } })));
    EXPECT_FALSE(holds(configured));
    EXPECT_TRUE(isAsMade());
    ASSERT_FALSE(NRVStartupBundle::makeBundle(bundle, tree.sources, configured, kSampleOrigin));
    EXPECT_TRUE(holds(configured));
    EXPECT_FALSE(holds(platform::Value()));
    EXPECT_EQ(inode(bundle / "picture.png"), made["picture.png"].first) << "the copy was made again";
    EXPECT_EQ(infoOf(bundle, "NRVAppStoreID"), platform::Value("2"));
    EXPECT_EQ(infoOf(bundle, "PV3JSONDatasource")[0], platform::Value("sample.norvane.test"));
    EXPECT_NE(readText(bundle / "StormDeskImages.plist").find("<string>https://images.test:444/images/a.png</string>"),
        std::string::npos);
    EXPECT_EQ(readText(bundle / "NRVBeaconService.xml"), made["NRVBeaconService.xml"].second);

    ASSERT_FALSE(NRVStartupBundle::makeBundle(bundle, tree.sources, platform::Value(), kSampleOrigin));
    EXPECT_TRUE(infoOf(bundle, "NRVAppStoreID").isNull());
    for (auto& [name, file] : made)
        EXPECT_EQ(readText(bundle / name), file.second) << name;
}

TEST(NRVStartupBundle, NoResourceNamesALoopbackPort)
{
    auto sources = NRVStartupBundle::Sources::inSourceTree(NRV_SOURCE_DIR);
    size_t sampleAddresses = 0;
    for (auto& folder : { sources.applicationResources, sources.coreBundle }) {
        for (auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file())
                continue;
            auto text = readText(entry.path());
            EXPECT_EQ(text.find("127.0.0.1:"), std::string::npos) << entry.path();
            for (size_t at = text.find(kSampleOrigin); at != std::string::npos; at = text.find(kSampleOrigin, at + 1))
                ++sampleAddresses;
        }
    }
    EXPECT_GT(sampleAddresses, 100u);
}

TEST(NRVStartupBundle, ACopyIsMadeAgainWhenItsSourcesChangeOrItIsNotWhole)
{
    struct Case {
        const char* name;
        std::function<void(const SourceTree&, const fs::path& bundle)> change;
    };
    auto later
        = [](const fs::path& path) { fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(10)); };
    const Case cases[] = {
        { "a resource edited",
            [](const SourceTree& tree, const fs::path&) {
                SourceTree::write(tree.sources.applicationResources / "picture.png", "another picture");
            } },
        { "a resource edited to the same size",
            [&](const SourceTree& tree, const fs::path&) {
                SourceTree::write(tree.sources.applicationResources / "picture.png", "PICTURE");
                later(tree.sources.applicationResources / "picture.png");
            } },
        { "a resource added",
            [](const SourceTree& tree, const fs::path&) {
                SourceTree::write(tree.sources.applicationResources / "en.lproj" / "More.strings", "more");
            } },
        { "a core resource edited",
            [](const SourceTree& tree, const fs::path&) {
                SourceTree::write(tree.sources.coreBundle / "core.png", "another core picture");
            } },
        { "a copied file cut short",
            [](const SourceTree&, const fs::path& bundle) {
                fs::resize_file(bundle / "en.lproj" / "Localizable.strings", 3);
            } },
        { "a copied file removed",
            [](const SourceTree&, const fs::path& bundle) { fs::remove(bundle / "picture.png"); } },
        { "a copied picture overwritten in place at its own size",
            [](const SourceTree&, const fs::path& bundle) {
                std::fstream file(bundle / "4_day.jpg", std::ios::in | std::ios::out | std::ios::binary);
                file.write("\xff\x00\x13\x37", 4);
            } },
        { "a copied file overwritten at its own size with its modification time put back",
            [](const SourceTree&, const fs::path& bundle) {
                // Its manifest written well after it was listed. Where times come in whole seconds
                // the write below most often falls in the second of its listed change time, which
                // it then keeps: only the bytes can tell.
                fs::last_write_time(bundle / ".NorvaneBundleContents",
                    fs::last_write_time(bundle / ".NorvaneBundleContents") + std::chrono::seconds(10));
                auto path = bundle / "en.lproj" / "Localizable.strings";
                auto written = fs::last_write_time(path);
                std::fstream(path, std::ios::in | std::ios::out | std::ios::binary).write("'", 1);
                fs::last_write_time(path, written);
            } },
        { "a copied file replaced by another of its size",
            [](const SourceTree&, const fs::path& bundle) {
                SourceTree::write(bundle / "replacement", "PICTURE");
                fs::rename(bundle / "replacement", bundle / "picture.png");
            } },
        { "a copy without its manifest of contents",
            [](const SourceTree&, const fs::path& bundle) { fs::remove(bundle / ".NorvaneBundleContents"); } },
        { "a copy without its stamp",
            [](const SourceTree&, const fs::path& bundle) {
                fs::remove(bundle / NRVStartupBundle::kSourcesStampName);
            } },
    };
    for (auto& each : cases) {
        platform::TestEnvironment env;
        SourceTree tree(env.sandbox() / "sources");
        auto bundle = env.sandbox() / "tmp" / "Norvane.app";
        ASSERT_FALSE(NRVStartupBundle::makeBundle(bundle, tree.sources, platform::Value(), kSampleOrigin));
        auto copied = inode(bundle / "KZCore.bundle" / "core.png");
        // What a run killed while copying left beside the copy.
        fs::create_directories(env.sandbox() / "tmp" / ".Norvane.app.Ab12Cd");
        each.change(tree, bundle);

        ASSERT_FALSE(NRVStartupBundle::makeBundle(bundle, tree.sources, platform::Value(), kSampleOrigin)) << each.name;
        EXPECT_NE(inode(bundle / "KZCore.bundle" / "core.png"), copied) << each.name;
        for (auto& entry : fs::recursive_directory_iterator(tree.sources.applicationResources)) {
            auto relative = entry.path().lexically_relative(tree.sources.applicationResources);
            if (entry.is_regular_file() && relative != "Info.plist") {
                EXPECT_EQ(readText(bundle / relative), readText(entry.path())) << each.name << ": " << relative;
            }
        }
        EXPECT_EQ(readText(bundle / "KZCore.bundle" / "core.png"), readText(tree.sources.coreBundle / "core.png"))
            << each.name;
        EXPECT_EQ(infoOf(bundle, "PV3JSONDatasource")[0], platform::Value("sample.norvane.test")) << each.name;
        std::vector<std::string> beside;
        for (auto& entry : fs::directory_iterator(env.sandbox() / "tmp"))
            beside.push_back(entry.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string> { "Norvane.app" }) << each.name;
    }
}

// A copy copied file by file (a home restored from a backup) has new file numbers and times: its
// files are checked by their bytes, and it is kept while they hold what they were copied with.
TEST(NRVStartupBundle, ACopyWhoseFilesAreNewIsCheckedByItsBytesAndKept)
{
    platform::TestEnvironment env;
    SourceTree tree(env.sandbox() / "sources");
    auto made = env.sandbox() / "made" / "Norvane.app";
    ASSERT_FALSE(NRVStartupBundle::prepareCopy(made, tree.sources));
    auto restored = env.sandbox() / "restored" / "Norvane.app";
    fs::create_directories(restored.parent_path());
    fs::copy(made, restored, fs::copy_options::recursive);
    auto copied = inode(restored / "KZCore.bundle" / "core.png");
    ASSERT_FALSE(NRVStartupBundle::prepareCopy(restored, tree.sources));
    EXPECT_EQ(inode(restored / "KZCore.bundle" / "core.png"), copied) << "the copy was made again";
    // Kept again, its files now listed by their own statuses, which still show an edit whose
    // modification time was put back.
    ASSERT_FALSE(NRVStartupBundle::prepareCopy(restored, tree.sources));
    EXPECT_EQ(inode(restored / "KZCore.bundle" / "core.png"), copied) << "the copy was made again";
    auto strings = restored / "en.lproj" / "Localizable.strings";
    auto written = fs::last_write_time(strings);
    std::fstream(strings, std::ios::in | std::ios::out | std::ios::binary).write("'", 1);
    fs::last_write_time(strings, written);
    ASSERT_FALSE(NRVStartupBundle::prepareCopy(restored, tree.sources));
    EXPECT_EQ(readText(strings), readText(tree.sources.applicationResources / "en.lproj" / "Localizable.strings"));

    fs::remove_all(restored);
    fs::copy(made, restored, fs::copy_options::recursive);
    std::fstream(restored / "KZCore.bundle" / "core.png", std::ios::in | std::ios::out | std::ios::binary)
        .write("C", 1);
    copied = inode(restored / "KZCore.bundle" / "core.png");
    ASSERT_FALSE(NRVStartupBundle::prepareCopy(restored, tree.sources));
    EXPECT_NE(inode(restored / "KZCore.bundle" / "core.png"), copied);
    EXPECT_EQ(readText(restored / "KZCore.bundle" / "core.png"), "core picture");
}

// A file system without unnamed files (a network one, say) stamps its time only on a named file. A
// home that refuses writes keeps every entry and time while its copy is checked by its bytes; a
// plain home still lists its copy after such a time and keeps no stamp.
TEST(NRVStartupBundle, ACopyIsCheckedWithoutAFileMadeWhereTheFileSystemHasNoUnnamedFiles)
{
    platform::TestEnvironment env;
    platform::FileChanges::setRefusesUnnamedFilesForTesting(true);
    SourceTree tree(env.sandbox() / "sources");
    auto homeCopy = env.sandbox() / "tmp" / "Norvane.app";
    ASSERT_FALSE(NRVStartupBundle::prepareCopy(homeCopy, tree.sources));
    EXPECT_TRUE(readText(homeCopy / ".NorvaneBundleContents").starts_with("listed after\t"));
    auto stamps = [&] {
        return std::ranges::count_if(fs::directory_iterator(homeCopy), [](auto& entry) {
            return entry.path().filename().string().starts_with(NRVStartupBundle::kClockStampPrefix);
        });
    };
    EXPECT_EQ(stamps(), 0);

    // A file written again with its own bytes is read to be checked.
    SourceTree::write(homeCopy / "picture.png", "picture");
    platform::Sandbox::refuseWritesForTheRun(EROFS);
    // Times long past, so that an entry made and removed at once still shows on a coarse clock.
    const struct timespec longAgo[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    std::vector<std::pair<fs::path, std::string>> before;
    auto entries = [&] {
        std::vector<std::pair<fs::path, std::string>> found;
        for (auto& entry : fs::recursive_directory_iterator(env.sandbox() / "tmp")) {
            struct stat status { };
            ::lstat(entry.path().c_str(), &status);
            found.emplace_back(entry.path(),
                std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + " "
                    + std::to_string(status.st_ino) + " " + (entry.is_regular_file() ? readText(entry.path()) : ""));
        }
        std::ranges::sort(found);
        return found;
    };
    ::utimensat(AT_FDCWD, homeCopy.c_str(), longAgo, AT_SYMLINK_NOFOLLOW);
    before = entries();
    std::string failure;
    EXPECT_EQ(NRVStartupBundle::prepareCopyForRefusingHome(homeCopy, tree.sources, failure), homeCopy) << failure;
    EXPECT_EQ(entries(), before);
    platform::FileChanges::setRefusesUnnamedFilesForTesting(false);
}

TEST(NRVStartupBundle, DrawnPicturesFillInWhatTheResourcesLack)
{
    platform::TestEnvironment env;
    SourceTree tree(env.sandbox() / "sources");
    auto copy = env.sandbox() / "Norvane.app";
    ASSERT_FALSE(NRVStartupBundle::prepareCopy(copy, tree.sources));
    EXPECT_EQ(readText(copy / "4_day.jpg"), "drawn background");
    EXPECT_EQ(readText(copy / "picture.png"), "picture") << "the resources' own file wins";
    EXPECT_FALSE(fs::exists(copy / ".generated"));

    // A new drawing makes a new copy; a missing artwork folder adds nothing and fails nothing.
    SourceTree::write(tree.sources.generatedArtwork / "4_day.jpg", "drawn again");
    ASSERT_FALSE(NRVStartupBundle::prepareCopy(copy, tree.sources));
    EXPECT_EQ(readText(copy / "4_day.jpg"), "drawn again");
    fs::remove_all(tree.sources.generatedArtwork);
    ASSERT_FALSE(NRVStartupBundle::prepareCopy(copy, tree.sources));
    EXPECT_FALSE(fs::exists(copy / "4_day.jpg"));
    EXPECT_TRUE(fs::exists(copy / "picture.png"));

    // A home whose copy was made by a build that drew no pictures takes them in at the next start.
    SourceTree drawing(env.sandbox() / "sources");
    ASSERT_FALSE(NRVStartupBundle::prepareCopy(copy, drawing.sources));
    EXPECT_EQ(readText(copy / "4_day.jpg"), "drawn background");
}

// The https listener's addresses are answered only once it has started, when one is first read;
// one that cannot start leaves them out.
TEST(NRVStartupBundle, TheSampleHttpsServerStartsWhenItsAddressIsFirstRead)
{
    for (bool canStart : { true, false }) {
        platform::TestEnvironment env;
        auto folder = env.sandbox() / "tmp" / "Norvane.app";
        int starts = 0;
        auto start = [&] {
            ++starts;
            return canStart;
        };
        ASSERT_FALSE(NRVStartupBundle::makeBundle(folder, NRVStartupBundle::Sources::inSourceTree(NRV_SOURCE_DIR),
            platform::Value(), kSampleOrigin,
            NRVStartupBundle::DeferredServer { "https://sample.norvane.test", start }));
        EXPECT_EQ(starts, 0);
        EXPECT_EQ(readText(folder / "Info.plist").find("https://sample.norvane.test"), std::string::npos);
        auto endpoint = infoOf(folder, "NRVKickappsSOAPEndpoint");
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(
            endpoint, canStart ? platform::Value("https://sample.norvane.test/soap/KaSoapSvc") : platform::Value());
        infoOf(folder, "NRVKickappsRESTBaseURL");
        EXPECT_EQ(starts, 1);
    }
}

// Run by the next test in a process of its own, whose temporary folder is a fresh one: prepares the
// copy for a home that refuses writes and says which copy the run would use.
TEST(NRVStartupBundle, DISABLED_ChildPreparesTheCopyOfARefusingHome)
{
    auto* root = std::getenv("NRV_TEST_SOURCES");
    auto* homeCopy = std::getenv("NRV_TEST_HOME_COPY");
    if (!root || !homeCopy)
        GTEST_SKIP() << "run by the test of a refusing home";
    NRVStartupBundle::Sources sources { fs::path(root) / "App", fs::path(root) / "Core" / "KZCore.bundle",
        fs::path(root) / "Artwork" };
    std::string failure;
    auto copy = NRVStartupBundle::prepareCopyForRefusingHome(homeCopy, sources, failure);
    std::printf("copy=%s\n", copy.c_str());
    ASSERT_FALSE(copy.empty()) << failure;
    EXPECT_FALSE(NRVStartupBundle::writeRunFiles(copy, sources, platform::Value(), kSampleOrigin));
    for (auto& [name, source] : { std::pair { "picture.png", sources.applicationResources / "picture.png" },
             std::pair { "4_day.jpg", sources.generatedArtwork / "4_day.jpg" },
             std::pair { "KZCore.bundle/core.png", sources.coreBundle / "core.png" } })
        EXPECT_EQ(readText(copy / name), readText(source)) << name;
}

// A home on a read-only or full disk whose copy is whole is used in place; once the program's
// resources are newer than the copy, the run makes its own in the temporary folder, says so in its
// log, leaves the home as it was and the temporary folder empty when it ends. Skipped where the
// machine allows no mount.
TEST(NRVStartupBundle, ARefusingHomeWhoseCopyIsOutOfDateRunsOnACopyOfItsOwn)
{
    using platform::SmallDisk::Fault;
    for (auto fault : { Fault::ReadOnly, Fault::Full }) {
        auto failures = platform::SmallDisk::runInChild([fault]() -> std::string {
            platform::TestEnvironment env;
            SourceTree tree(env.sandbox() / "sources");
            auto home = env.sandbox() / "home";
            auto temporary = env.sandbox() / "temporary";
            fs::create_directories(temporary);
            platform::SmallDisk::Mounted disk(home, 256 * 1024);
            auto homeCopy = home / "tmp" / "Norvane.app";
            if (NRVStartupBundle::makeBundle(homeCopy, tree.sources, platform::Value(), kSampleOrigin))
                return "the home's copy could not be made";
            auto before = platform::SmallDisk::contentsOf(home);
            if (!disk.refuse(fault))
                return "the fault could not be turned on";
            auto run = [&] {
                auto child
                    = platform::testing::runTestInChild("NRVStartupBundle.DISABLED_ChildPreparesTheCopyOfARefusingHome",
                        "TMPDIR='" + temporary.string() + "' NRV_TEST_SOURCES='" + (env.sandbox() / "sources").string()
                            + "' NRV_TEST_HOME_COPY='" + homeCopy.string() + "'",
                        true);
                return child.value_or(platform::testing::ChildTestRun {});
            };
            auto copyOf = [](const std::string& output) {
                auto at = output.find("copy=");
                return at == std::string::npos ? fs::path()
                                               : fs::path(output.substr(at + 5, output.find('\n', at) - at - 5));
            };
            std::string failures;
            auto inPlace = run();
            if (inPlace.exitCode != 0 || copyOf(inPlace.output) != homeCopy)
                failures += "a whole copy was not used in place:\n" + inPlace.output;

            SourceTree::write(tree.sources.applicationResources / "picture.png", "a newer picture");
            auto own = run();
            auto copy = copyOf(own.output);
            if (own.exitCode != 0 || copy.parent_path().parent_path() != temporary
                || !copy.parent_path().filename().string().starts_with(NRVStartupBundle::kRunsOwnCopyPrefix))
                failures += "the run did not make its own copy in the temporary folder:\n" + own.output;
            if (own.output.find(
                    "is out of date and the home refuses writes: this run uses a copy of its own at " + copy.string())
                == std::string::npos)
                failures += "the log does not say where the run's copy is:\n" + own.output;
            if (platform::SmallDisk::contentsOf(home) != before)
                failures += "the home changed\n";
            if (!fs::is_empty(temporary))
                failures += "the run's own copy was left behind\n";
            return failures;
        });
        if (!failures)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        EXPECT_EQ("", *failures) << (fault == Fault::ReadOnly ? "read-only" : "full");
    }
}

namespace {

// Points the temporary folder at `folder` for as long as it lives.
class TemporaryFolderSetting {
public:
    explicit TemporaryFolderSetting(const fs::path& folder)
    {
        if (auto* setting = std::getenv("TMPDIR"))
            m_earlier = setting;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderSetting()
    {
        if (m_earlier)
            ::setenv("TMPDIR", m_earlier->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> m_earlier;
};

} // namespace

// A disk with a little room, which the copy of the resources fills part way (a first run, or the
// first after an update of the resources): the half copy goes at once, the home refuses writes from
// then on, told once, and the run goes on with a copy of its own in the temporary folder, the home
// left as it was. A whole copy whose run files the disk refuses is left to the home the same way.
// Skipped where the machine allows no mount.
TEST(NRVStartupBundle, ACopyTheDiskCutShortGoesAndTheRunGoesOnWithOneOfItsOwn)
{
    enum class Run { First, AfterAnUpdate, RunFilesRefused };
    for (auto run : { Run::First, Run::AfterAnUpdate, Run::RunFilesRefused }) {
        auto failures = platform::SmallDisk::runInChild([run]() -> std::string {
            platform::TestEnvironment env;
            SourceTree tree(env.sandbox() / "sources");
            auto temporary = env.sandbox() / "temporary";
            fs::create_directories(temporary);
            TemporaryFolderSetting setting(temporary);
            auto home = env.sandbox() / "home";
            platform::SmallDisk::Mounted disk(home, 256 * 1024);
            platform::Sandbox::setHome(home);
            std::vector<std::string> told;
            auto earlierTell = platform::setTellSink([&told](std::string_view line) { told.emplace_back(line); });
            auto homeCopy = platform::Sandbox::temporary() / "Norvane.app";
            if (run != Run::First
                && NRVStartupBundle::makeBundle(homeCopy, tree.sources, platform::Value(), kSampleOrigin))
                return "the home's copy could not be made";
            // More than the disk holds, so the copy meets a full disk part way.
            std::string large(512 * 1024, 'p');
            if (run == Run::RunFilesRefused) {
                if (!disk.refuse(platform::SmallDisk::Fault::Full))
                    return "the disk could not be filled";
            } else {
                SourceTree::write(tree.sources.applicationResources / "large.png", large);
            }
            auto before = platform::SmallDisk::contentsOf(home);

            std::string failures;
            std::string failure;
            auto copy = NRVStartupBundle::prepareCopyForTheRun(homeCopy, tree.sources, failure);
            if (copy.empty())
                return "no copy: " + failure;
            auto overrides = platform::Value::makeDictionary({ { "PV3JSONDatasource", "example.test" } });
            auto used = NRVStartupBundle::writeRunFilesForTheRun(
                copy, homeCopy, tree.sources, overrides, kSampleOrigin, std::nullopt, failure);
            platform::setTellSink(std::move(earlierTell));
            if (used.empty())
                return "the run files have no copy: " + failure;
            if (used.parent_path().parent_path() != temporary
                || !used.parent_path().filename().string().starts_with(NRVStartupBundle::kRunsOwnCopyPrefix))
                failures += "the run does not use a copy of its own: " + used.string() + "\n";
            if (run != Run::RunFilesRefused && readText(used / "large.png") != large)
                failures += "the run's copy does not hold the resources\n";
            if (infoOf(used, "PV3JSONDatasource") != platform::Value("example.test"))
                failures += "the run's copy does not hold the run's files\n";
            if (platform::Sandbox::writeRefusal(home) != ENOSPC)
                failures += "the home takes writes still\n";
            if (told.size() != 1 || told[0].find(std::strerror(ENOSPC)) == std::string::npos)
                failures += "the refusal was told " + std::to_string(told.size()) + " times\n";
            for (auto& entry : fs::directory_iterator(platform::Sandbox::temporary())) {
                if (entry.path().filename().string().starts_with(".Norvane.app."))
                    failures += "a half copy was left: " + entry.path().string() + "\n";
            }
            if (platform::SmallDisk::contentsOf(home) != before)
                failures += "the home changed\n";
            return failures;
        });
        if (!failures)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        EXPECT_EQ("", *failures) << static_cast<int>(run);
    }
}

// A run's own copy that no live run holds goes at any run's start, whatever number its folder
// carries; a live run's stays, one numbered as the first process too, and so does what is not a
// copy's folder.
TEST(NRVStartupBundle, EveryStartSweepsTheCopiesOfRunsThatEnded)
{
    platform::TestEnvironment env;
    auto temporary = env.sandbox() / "temporary";
    std::string prefix = NRVStartupBundle::kRunsOwnCopyPrefix;
    auto killed = temporary / (prefix + "1-a1b2c3") / "Norvane.app";
    auto live = temporary / (prefix + "1-d4e5f6");
    auto home = temporary / (std::string(platform::Sandbox::kDefaultHomePrefix) + "1-g7h8i9");
    for (auto& folder : { killed, live, home })
        fs::create_directories(folder);
    SourceTree::write(killed / "Info.plist", "a killed run's");
    int held = ::open(live.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_TRUE(platform::lockAsOwner(held));
    TemporaryFolderSetting setting(temporary);

    EXPECT_EQ(NRVStartupBundle::sweepCopiesOfEndedRuns(), 1u);
    EXPECT_FALSE(fs::exists(killed.parent_path()));
    EXPECT_TRUE(fs::is_directory(live));
    EXPECT_TRUE(fs::is_directory(home));
    ::close(held);
    EXPECT_EQ(NRVStartupBundle::sweepCopiesOfEndedRuns(), 1u);
    EXPECT_FALSE(fs::exists(live));
}

// Whatever its home, every start sweeps what killed runs left in the temporary folder, of each kind
// a run makes there (its copy of the resources, its own files); a live run's stay.
TEST(NRVStartupBundle, EveryStartSweepsWhatEndedRunsLeftOfEveryKind)
{
    platform::TestEnvironment env;
    auto temporary = env.sandbox() / "temporary";
    std::string copyPrefix = NRVStartupBundle::kRunsOwnCopyPrefix;
    std::string filesPrefix = NRVRunHousekeeping::kRunsOwnFilesPrefix;
    auto killedCopy = temporary / (copyPrefix + "7-a1b2c3") / "Norvane.app";
    auto killedFiles = temporary / (filesPrefix + "7-d4e5f6") / "SampleDataService";
    auto live = temporary / (filesPrefix + "8-g7h8i9");
    for (auto& folder : { killedCopy, killedFiles, live })
        fs::create_directories(folder);
    SourceTree::write(killedFiles / "certificate.pem", "a killed run's");
    int held = ::open(live.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_TRUE(platform::lockAsOwner(held));
    TemporaryFolderSetting setting(temporary);

    EXPECT_EQ(NRVRunHousekeeping::sweepFoldersOfEndedRuns(), 2u);
    EXPECT_FALSE(fs::exists(killedCopy.parent_path()));
    EXPECT_FALSE(fs::exists(killedFiles.parent_path()));
    EXPECT_TRUE(fs::is_directory(live));
    ::close(held);
}
