#include "app/startup/NRVStartupBundle.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/values/PropertyList.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A small resource tree: an Info.plist, an image list and a first copy of a document that name the
// placeholder server, a file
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
            "<key>PV3JSONDatasource</key><array><string>127.0.0.1:8080</string></array>"
            "</dict></plist>\n");
        write(sources.applicationResources / "StormDeskImages.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><dict>"
            "<key>ImageURL</key><string>http://127.0.0.1:8080/images/a.png</string></dict></array></plist>\n");
        write(sources.applicationResources / "NRVBeaconService.xml",
            "<beacons><baseurl name=\"usage\">http://127.0.0.1:8080/usage/beacon?</baseurl></beacons>\n");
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

TEST(NRVStartupBundle, ServerAuthorityIsReplacedInEveryTextAndOverridesReplaceWholeKeys)
{
    auto info = platform::Value::makeDictionary({
        { "NRVPushRegister", platform::Value::makeArray({ "http://127.0.0.1:8080", "http://127.0.0.1:8080/x" }) },
        { "PV3JSONDatasource", platform::Value::makeArray({ "127.0.0.1:8080" }) },
        { "Nested", platform::Value::makeDictionary({ { "a", "127.0.0.1:8080 and 127.0.0.1:8080" } }) },
        { "Other", "http://127.0.0.1:80801" },
        { "Count", 3 },
    });
    auto changed = NRVStartupBundle::infoDictionaryWithServerAuthority(info, "127.0.0.1:41234");
    EXPECT_EQ(changed,
        platform::Value::makeDictionary({
            { "NRVPushRegister", platform::Value::makeArray({ "http://127.0.0.1:41234", "http://127.0.0.1:41234/x" }) },
            { "PV3JSONDatasource", platform::Value::makeArray({ "127.0.0.1:41234" }) },
            { "Nested", platform::Value::makeDictionary({ { "a", "127.0.0.1:41234 and 127.0.0.1:41234" } }) },
            { "Other", "http://127.0.0.1:412341" },
            { "Count", 3 },
        }));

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
        std::string("127.0.0.1:5555"),
        platform::Value::makeDictionary({ { "PV3APIKey", "other-api-key" }, { "NRVTwitterSecret", "other-secret" },
            { "NRVAppStoreID", "4242" } })));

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
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("PV3JSONDatasource")[0], platform::Value("127.0.0.1:5555"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleIdentifier"), platform::Value("com.norvane.weather"));
    // The Storm Desk's image list names the same server.
    auto images = platform::FileManager::defaultManager()->contentsAtPath(folder / "StormDeskImages.plist");
    auto list = images ? platform::PropertyList::parse(*images) : std::nullopt;
    ASSERT_TRUE(list && list->array() && !list->array()->empty());
    EXPECT_TRUE((*list)[0].optionalString("ImageURL").value_or("").starts_with("http://127.0.0.1:5555/images/"));
}

TEST(NRVStartupBundle, ResourcesWithoutAnInfoPlistAreRefused)
{
    platform::TestEnvironment env;
    auto empty = env.sandbox() / "Empty.app";
    std::filesystem::create_directories(empty);
    auto error = NRVStartupBundle::makeBundle(
        env.sandbox() / "Copy.app", { empty, empty / "KZCore.bundle", {} }, std::nullopt, platform::Value());
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("no Info.plist"), std::string::npos);
}

TEST(NRVStartupBundle, ACopyIsKeptWhileItsSourcesStayAndWhatNamesTheRunIsWrittenEveryTime)
{
    platform::TestEnvironment env;
    SourceTree tree(env.sandbox() / "sources");
    auto bundle = env.sandbox() / "tmp" / "Norvane.app";
    ASSERT_FALSE(NRVStartupBundle::makeBundle(bundle, tree.sources, std::string("127.0.0.1:1111"),
        platform::Value::makeDictionary({ { "NRVAppStoreID", "1" } })));
    auto copied = inode(bundle / "picture.png");
    ASSERT_NE(copied, 0u);
    EXPECT_EQ(readText(bundle / "KZCore.bundle" / "core.png"), "core picture");

    ASSERT_FALSE(NRVStartupBundle::makeBundle(bundle, tree.sources, std::string("127.0.0.1:2222"),
        platform::Value::makeDictionary({ { "NRVAppStoreID", "2" } })));
    EXPECT_EQ(inode(bundle / "picture.png"), copied) << "the copy was made again";
    EXPECT_EQ(infoOf(bundle, "PV3JSONDatasource")[0], platform::Value("127.0.0.1:2222"));
    EXPECT_EQ(infoOf(bundle, "NRVAppStoreID"), platform::Value("2"));
    // The image list is made again from its source, not from the copy that named the last server.
    EXPECT_NE(readText(bundle / "StormDeskImages.plist").find("http://127.0.0.1:2222/images/a.png"), std::string::npos);

    EXPECT_NE(readText(bundle / "NRVBeaconService.xml").find("http://127.0.0.1:2222/usage/beacon?"), std::string::npos);

    // Real servers: nothing names the placeholder server, which nobody configured. The pictures'
    // list names the configured image server; what has no configured server keeps only its path.
    ASSERT_FALSE(NRVStartupBundle::makeBundle(bundle, tree.sources, std::nullopt,
        platform::Value::makeDictionary({ { "ImageServerDatasource",
            platform::Value::makeDictionary({ { "MapImageServer", "https://images.test:444/base?x=1" } }) } })));
    EXPECT_EQ(inode(bundle / "picture.png"), copied);
    EXPECT_EQ(infoOf(bundle, "PV3JSONDatasource")[0], platform::Value(""));
    EXPECT_TRUE(infoOf(bundle, "NRVAppStoreID").isNull());
    EXPECT_NE(readText(bundle / "StormDeskImages.plist").find("<string>https://images.test:444/images/a.png</string>"),
        std::string::npos);
    EXPECT_NE(readText(bundle / "NRVBeaconService.xml").find(">/usage/beacon?<"), std::string::npos);
    for (auto& entry : fs::recursive_directory_iterator(bundle)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(readText(entry.path()).find("127.0.0.1:"), std::string::npos) << entry.path();
        }
    }
}

TEST(NRVStartupBundle, EveryResourceThatNamesTheSampleServersIsWrittenForEachRun)
{
    auto sources = NRVStartupBundle::Sources::inSourceTree(NRV_SOURCE_DIR);
    for (auto& folder : { sources.applicationResources, sources.coreBundle }) {
        for (auto& entry : fs::recursive_directory_iterator(folder)) {
            auto name = entry.path().filename().string();
            if (!entry.is_regular_file() || name == "Info.plist")
                continue;
            auto text = readText(entry.path());
            bool namesServer = text.find(NRVStartupBundle::kSampleServerAuthority) != std::string::npos
                || text.find(NRVStartupBundle::kSecureSampleServerAuthority) != std::string::npos;
            bool isRunFile = std::ranges::find(NRVStartupBundle::kRunFileNames, name)
                != std::end(NRVStartupBundle::kRunFileNames);
            EXPECT_EQ(namesServer, isRunFile && entry.path().parent_path() == sources.applicationResources)
                << entry.path();
        }
    }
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
                // Listed well before its manifest was written, so its status alone could pass it.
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
        ASSERT_FALSE(
            NRVStartupBundle::makeBundle(bundle, tree.sources, std::string("127.0.0.1:1111"), platform::Value()));
        auto copied = inode(bundle / "KZCore.bundle" / "core.png");
        // What a run killed while copying left beside the copy.
        fs::create_directories(env.sandbox() / "tmp" / ".Norvane.app.Ab12Cd");
        each.change(tree, bundle);

        ASSERT_FALSE(
            NRVStartupBundle::makeBundle(bundle, tree.sources, std::string("127.0.0.1:2222"), platform::Value()))
            << each.name;
        EXPECT_NE(inode(bundle / "KZCore.bundle" / "core.png"), copied) << each.name;
        for (auto& entry : fs::recursive_directory_iterator(tree.sources.applicationResources)) {
            auto relative = entry.path().lexically_relative(tree.sources.applicationResources);
            if (entry.is_regular_file() && relative != "Info.plist" && relative != "StormDeskImages.plist"
                && relative != "NRVBeaconService.xml") {
                EXPECT_EQ(readText(bundle / relative), readText(entry.path())) << each.name << ": " << relative;
            }
        }
        EXPECT_EQ(readText(bundle / "KZCore.bundle" / "core.png"), readText(tree.sources.coreBundle / "core.png"))
            << each.name;
        EXPECT_EQ(infoOf(bundle, "PV3JSONDatasource")[0], platform::Value("127.0.0.1:2222")) << each.name;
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

    fs::remove_all(restored);
    fs::copy(made, restored, fs::copy_options::recursive);
    std::fstream(restored / "KZCore.bundle" / "core.png", std::ios::in | std::ios::out | std::ios::binary).write("C", 1);
    copied = inode(restored / "KZCore.bundle" / "core.png");
    ASSERT_FALSE(NRVStartupBundle::prepareCopy(restored, tree.sources));
    EXPECT_NE(inode(restored / "KZCore.bundle" / "core.png"), copied);
    EXPECT_EQ(readText(restored / "KZCore.bundle" / "core.png"), "core picture");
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

// On the embedded default the program sends only to its sample service: every loopback address of
// the run's resources names the service (its https listener through the keys the program sets).
TEST(NRVStartupBundle, EveryLoopbackAddressOfARunOnTheSampleServiceIsTheServices)
{
    platform::TestEnvironment env;
    auto folder = env.sandbox() / "tmp" / "Norvane.app";
    ASSERT_FALSE(NRVStartupBundle::makeBundle(folder, NRVStartupBundle::Sources::inSourceTree(NRV_SOURCE_DIR),
        std::string("127.0.0.1:5555"),
        platform::Value::makeDictionary({ { "NRVKickappsSOAPEndpoint", "https://127.0.0.1:5556/soap/KaSoapSvc" },
            { "NRVKickappsRESTBaseURL", "https://127.0.0.1:5556/rest" } })));
    size_t addresses = 0;
    for (auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        auto text = readText(entry.path());
        for (size_t at = text.find("127.0.0.1:"); at != std::string::npos; at = text.find("127.0.0.1:", at + 1)) {
            auto port = text.substr(at + 10, 4);
            EXPECT_TRUE(port == "5555" || port == "5556") << entry.path() << ": " << text.substr(at, 20);
            ++addresses;
        }
    }
    EXPECT_GT(addresses, 100u);
}
