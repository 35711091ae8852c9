#include "app/startup/NRVRunHousekeeping.h"

#include "app/services/NRVNetworkService.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/FakeTransport.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/testing/DamagedPropertyLists.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/PropertyList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDownloadName = "0F8FAD5B-D9CB-469F-A165-70867728950E";

std::vector<std::string> namesInTemporaryFolder()
{
    return platform::FileManager::defaultManager()->contentsOfDirectoryAtPath(platform::Sandbox::temporary()).value_or(
        std::vector<std::string>());
}

TEST(NRVRunHousekeeping, AConfigurationFileIsAPropertyListDictionaryOrAClearError)
{
    platform::TestEnvironment env;
    auto file = env.sandbox() / "servers.plist";
    auto files = platform::FileManager::defaultManager();
    for (auto& damaged : platform::damagedPropertyLists()) {
        ASSERT_TRUE(files->writeStringToPathAtomically(damaged.bytes, file));
        std::string error;
        EXPECT_FALSE(NRVRunHousekeeping::readConfigurationFile(file, error)) << damaged.name;
        EXPECT_NE(error.find("is not a property list dictionary"), std::string::npos) << damaged.name << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(NRVRunHousekeeping::readConfigurationFile(env.sandbox() / "missing.plist", error));
    EXPECT_NE(error.find("cannot read the configuration file"), std::string::npos);

    auto sound = platform::PropertyList::write(
        platform::Value::makeDictionary({ { "PV3APIKey", "sample" } }), platform::PropertyList::Format::XML);
    ASSERT_TRUE(files->writeDataToPathAtomically(*sound, file));
    auto configuration = NRVRunHousekeeping::readConfigurationFile(file, error);
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->optionalString("PV3APIKey"), "sample");
}

TEST(NRVRunHousekeeping, TheSweepRemovesOnlyTheApplicationsTemporaryFiles)
{
    platform::TestEnvironment env;
    auto folder = platform::Sandbox::temporary();
    fs::create_directories(folder / "Norvane.app");
    fs::create_directories(folder / "1A2B3C4D-0000-4000-8000-00000000000F" / "entry");
    std::ofstream(folder / kDownloadName) << "half a download";
    std::ofstream(folder / "notes.txt") << "someone else's";
    std::ofstream(folder / "0F8FAD5B-D9CB-469F-A165-70867728950E.txt") << "not ours either";

    EXPECT_EQ(NRVRunHousekeeping::sweepTemporaryFiles(), 2u);
    EXPECT_EQ(namesInTemporaryFolder(),
        (std::vector<std::string> { "0F8FAD5B-D9CB-469F-A165-70867728950E.txt", "Norvane.app", "notes.txt" }));
    EXPECT_EQ(NRVRunHousekeeping::sweepTemporaryFiles(), 0u);
    for (auto [name, isOurs] : std::initializer_list<std::pair<const char*, bool>> {
             { kDownloadName, true }, { "0f8fad5b-d9cb-469f-a165-70867728950e", true },
             { "0F8FAD5B-D9CB-469F-A165-70867728950", false }, { "0F8FAD5B_D9CB_469F_A165_70867728950E", false },
             { "GF8FAD5B-D9CB-469F-A165-70867728950E", false } })
        EXPECT_EQ(NRVRunHousekeeping::isApplicationTemporaryName(name), isOurs) << name;
}

TEST(NRVRunHousekeeping, WritesThatAKillCutOffAreSweptFromTheFoldersOfKeptFiles)
{
    platform::TestEnvironment env;
    auto library = platform::Sandbox::library();
    auto bundle = platform::Sandbox::temporary() / "Norvane.app";
    struct Case {
        fs::path path;
        bool isLeftOver;
    } cases[] = {
        { platform::Sandbox::preferences() / ".com.norvane.weather.plist.nrvtmp-Ab12Cd", true },
        { platform::Sandbox::preferences() / "com.norvane.weather.plist", false },
        { library / "Private Documents" / "NRVBeaconService" / ".config.xml.Qx81Zz", true },
        { library / "Private Documents" / "NRVBeaconService" / "config.xml", false },
        { library / "PrivateDocuments" / "services" / "KZThrottleService" / ".configuration.js.nrvtmp-000aaa", true },
        { platform::Sandbox::documents() / ".custombg.png.nrvtmp-Zz9Yy8", true },
        { platform::Sandbox::documents() / "custombg.png", false },
        { platform::Sandbox::caches() / "com.norvane.settings.plist.tmp", true },
        { platform::Sandbox::caches() / "com.norvane.settings.plist", false },
        { bundle / ".Info.plist.4711", true },
        { bundle / "KZCore.bundle" / ".Info.plist.nrvtmp-x1y2z3", true },
        { bundle / "Info.plist", false },
        { bundle / ".NorvaneBundleSources", false },
    };
    size_t leftOvers = 0;
    for (auto& c : cases) {
        fs::create_directories(c.path.parent_path());
        std::ofstream(c.path) << "x";
        leftOvers += c.isLeftOver;
    }
    EXPECT_EQ(NRVRunHousekeeping::sweepInterruptedWrites(), leftOvers);
    for (auto& c : cases)
        EXPECT_EQ(fs::exists(c.path), !c.isLeftOver) << c.path;
    EXPECT_EQ(NRVRunHousekeeping::sweepInterruptedWrites(), 0u);
}

TEST(NRVRunHousekeeping, StoppingCancelsDownloadsAndLeavesNoTemporaryFile)
{
    platform::TestEnvironment env;
    int failures = 0;
    auto target = platform::Sandbox::library() / "config.xml";
    NRVNetworkService::sharedInstance()->downloadURLToPathSuccessFailure(
        *platform::URL::create("http://127.0.0.1:8080/config.xml"), target,
        [](const platform::URL&, const fs::path&) { FAIL() << "a cancelled download succeeded"; },
        [&failures](const platform::URL&, const fs::path&, const NRVNetworkService::DownloadError&) { ++failures; });
    env.runUntilIdle();
    auto request = env.transport()->lastRequest();
    ASSERT_TRUE(request && request->request.bodyDestination());
    // What the transport had written when the program was told to end.
    fs::create_directories(request->request.bodyDestination()->parent_path());
    std::ofstream(*request->request.bodyDestination()) << "<config>half";
    ASSERT_FALSE(namesInTemporaryFolder().empty());

    auto isStopped = NRVRunHousekeeping::beginStoppingServices();
    env.runUntilIdle();
    EXPECT_TRUE(isStopped());
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(namesInTemporaryFolder().empty());
    EXPECT_FALSE(fs::exists(target));
}

} // namespace

namespace {

std::string bytesOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// What the program does to a home before anything else at its start.
void start()
{
    NRVRunHousekeeping::sweepTemporaryFiles();
    NRVRunHousekeeping::sweepInterruptedWrites();
    NRVRunHousekeeping::removeKeptDocumentsNamingLoopbackPorts();
}

} // namespace

// A person's files that name a loopback address with a port are theirs: two starts leave every
// byte as it was, however often the home is looked at.
TEST(NRVRunHousekeeping, APersonsFilesNamingALoopbackPortStayByteForByteOverTwoStarts)
{
    platform::TestEnvironment env;
    auto documents = platform::Sandbox::documents();
    fs::create_directories(documents / "project");
    auto list = platform::PropertyList::write(platform::Value::makeDictionary({ { "server", "http://127.0.0.1:8080" },
                                                  { "when", platform::Value(platform::Date(1e9)) } }),
        platform::PropertyList::Format::Binary);
    ASSERT_TRUE(list);
    std::ofstream(documents / "servers.plist", std::ios::binary)
        .write(reinterpret_cast<const char*>(list->data()), static_cast<std::streamsize>(list->size()));
    std::ofstream(documents / "project" / "notes.txt")
        << "ssh to 127.0.0.1:22, the feed at http://127.0.0.1:8080/feed\n";
    {
        auto store = platform::SQLiteDatabase::open(
            documents / "feeds.sqlite", platform::SQLiteDatabase::Mode::ReadWriteCreate);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->execute("CREATE TABLE feed (url TEXT)"));
        ASSERT_TRUE(store->execute("INSERT INTO feed VALUES ('http://127.0.0.1:8080/feed')"));
    }
    std::map<fs::path, std::string> planted;
    for (auto& entry : fs::recursive_directory_iterator(documents)) {
        if (entry.is_regular_file())
            planted[entry.path()] = bytesOf(entry.path());
    }
    ASSERT_EQ(planted.size(), 3u);

    start();
    // A home whose record of the check was lost is looked at again.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        NRVRunHousekeeping::kKeptSampleAddressesCheckedKey);
    start();
    for (auto& [path, bytes] : planted)
        EXPECT_EQ(bytesOf(path), bytes) << path;
    auto reread = platform::PropertyList::parse(*list);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->optionalString("server"), "http://127.0.0.1:8080");
}

// Documents the program kept from a build that named the sample service by its loopback port go
// once, so they are fetched again; what names the service by its reserved name, what is not a
// loopback port and what a link leads to stay.
TEST(NRVRunHousekeeping, KeptDocumentsNamingALoopbackPortAreRemovedOnceAndNothingElse)
{
    platform::TestEnvironment env;
    auto application = platform::Sandbox::library() / "Private Documents";
    auto core = platform::Sandbox::library() / "PrivateDocuments" / "services";
    fs::create_directories(application / "NRVUSVideoService");
    fs::create_directories(core);
    auto write = [](const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };
    write(application / "NRVUSVideoService" / "config.xml",
        "<rss><thumbnail url=\"http://127.0.0.1:41234/t.png\"/></rss>");
    write(application / "NRVBeaconService.xml", "<beacons>http://sample.norvane.test/usage?</beacons>");
    write(application / "other.xml", "<a>10.127.0.0.1:80 and 127.0.0.1: and 127.0.0.1</a>");
    // A name across two blocks of the reader.
    write(core / "large.js", std::string(64 * 1024 - 5, ' ') + "https://127.0.0.1:41235/soap");
    write(core / "campaigns.sqlite", std::string("SQLite format 3\0", 16) + "http://127.0.0.1:41234/click");
    write(core / "campaigns.sqlite-wal", "journal");
    write(env.sandbox() / "elsewhere.txt", "http://127.0.0.1:8080/");
    fs::create_symlink(env.sandbox() / "elsewhere.txt", core / "link.txt");

    EXPECT_EQ(NRVRunHousekeeping::removeKeptDocumentsNamingLoopbackPorts(), 3u);
    EXPECT_FALSE(fs::exists(application / "NRVUSVideoService" / "config.xml"));
    EXPECT_FALSE(fs::exists(core / "large.js"));
    EXPECT_FALSE(fs::exists(core / "campaigns.sqlite"));
    EXPECT_FALSE(fs::exists(core / "campaigns.sqlite-wal"));
    EXPECT_TRUE(fs::exists(application / "NRVBeaconService.xml"));
    EXPECT_TRUE(fs::exists(application / "other.xml"));
    EXPECT_TRUE(fs::is_symlink(core / "link.txt"));
    EXPECT_EQ(bytesOf(env.sandbox() / "elsewhere.txt"), "http://127.0.0.1:8080/");
    EXPECT_TRUE(env.log().contains("Removed 3 kept documents"));

    // Once per home: later starts do not look again.
    write(application / "later.xml", "http://127.0.0.1:41234/");
    EXPECT_EQ(NRVRunHousekeeping::removeKeptDocumentsNamingLoopbackPorts(), 0u);
    EXPECT_TRUE(fs::exists(application / "later.xml"));
}
