#include "app/startup/NRVRunHousekeeping.h"

#include "app/services/NRVNetworkService.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/FakeTransport.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/testing/DamagedPropertyLists.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/PropertyList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDownloadName = ".download.nrvtmp-Ab12Cd";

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
    fs::create_directories(folder / ".download.nrvtmp-Zz9yY8" / "entry");
    std::ofstream(folder / kDownloadName) << "half a download";
    std::ofstream(folder / "notes.txt") << "someone else's";
    // Names that earlier builds gave their downloads are no longer taken for the program's.
    std::ofstream(folder / "0F8FAD5B-D9CB-469F-A165-70867728950E") << "not ours either";

    EXPECT_EQ(NRVRunHousekeeping::sweepTemporaryFiles(), 2u);
    EXPECT_EQ(namesInTemporaryFolder(),
        (std::vector<std::string> { "0F8FAD5B-D9CB-469F-A165-70867728950E", "Norvane.app", "notes.txt" }));
    EXPECT_EQ(NRVRunHousekeeping::sweepTemporaryFiles(), 0u);
    // What downloads are named is what the sweep takes.
    auto fresh = NRVNetworkService::sharedInstance()->tempFileName();
    EXPECT_EQ(fresh.parent_path(), folder);
    EXPECT_TRUE(NRVRunHousekeeping::isApplicationTemporaryName(fresh.filename().string())) << fresh;
}

TEST(NRVRunHousekeeping, WritesThatAKillCutOffAreSweptFromTheFoldersOfKeptFilesOnly)
{
    platform::TestEnvironment env;
    auto library = platform::Sandbox::library();
    auto caches = platform::Sandbox::caches();
    auto documents = platform::Sandbox::documents();
    auto bundle = platform::Sandbox::temporary() / "Norvane.app";
    // The program's own temporary files, in each folder where it keeps files.
    const fs::path leftOvers[] = {
        platform::Sandbox::preferences() / ".com.norvane.weather.plist.nrvtmp-Ab12Cd",
        library / "Private Documents" / "NRVBeaconService" / ".config.xml.nrvtmp-Qx81Zz",
        library / "PrivateDocuments" / ".KZSponsoredBackground.sqlite.nrvtmp-a1b2c3",
        library / "PrivateDocuments" / "services" / "KZThrottleService" / ".configuration.js.nrvtmp-000aaa",
        caches / ".com.norvane.settings.plist.nrvtmp-Zz9Yy8",
        caches / "MapCache" / ".radar_0123.tile.nrvtmp-Mm12Nn",
        caches / "SDImageCache" / ".a1b2.nrvtmp-Sd00Ic",
        caches / "AppCache" / ".0231_poi.POICache.nrvtmp-Ap9Ca1",
        documents / ".custombg.png.nrvtmp-Zz9Yy8",
        bundle / "KZCore.bundle" / ".Info.plist.nrvtmp-x1y2z3",
    };
    // A person's files, hidden ones named like what earlier builds took for their temporary files
    // among them, and the program's kept files.
    const fs::path kept[] = {
        documents / ".journal.backup",
        documents / ".x.123456",
        documents / ".settings.plist.Qx81Zz",
        documents / "project" / ".build.config",
        documents / "project" / ".notes.nrvtmp-Ab12Cd",
        documents / "custombg.png",
        platform::Sandbox::preferences() / "com.norvane.weather.plist",
        library / "Private Documents" / "NRVBeaconService" / "config.xml",
        library / "Private Documents" / "NRVBeaconService" / ".config.xml.Qx81Zz",
        caches / "com.norvane.settings.plist.tmp",
        caches / "MapCache" / "radar_0123.tile",
        bundle / ".Info.plist.4711",
        bundle / "Info.plist",
        bundle / ".NorvaneBundleSources",
    };
    auto files = platform::FileManager::defaultManager();
    auto bytes = [](const fs::path& path) { return "bytes of " + path.filename().string() + std::string("\0\xff", 2); };
    auto make = [&bytes](const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes(path);
    };
    std::for_each(std::begin(leftOvers), std::end(leftOvers), make);
    std::for_each(std::begin(kept), std::end(kept), make);
    EXPECT_EQ(NRVRunHousekeeping::sweepInterruptedWrites(), std::size(leftOvers));
    EXPECT_EQ(NRVRunHousekeeping::sweepInterruptedWrites(), 0u);
    for (auto& path : leftOvers)
        EXPECT_FALSE(fs::exists(path)) << path;
    for (auto& path : kept) {
        auto read = files->contentsAtPath(path);
        EXPECT_EQ(read ? std::string(read->begin(), read->end()) : "", bytes(path)) << path;
    }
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

TEST(NRVRunHousekeeping, KeptDocumentsNameTheSampleServiceOfThisRun)
{
    struct Case {
        const char* text;
        const char* expected;
        int secureAuthorityAsked;
    };
    // The https authority is asked for once a text names an https address, and only then.
    const Case cases[] = {
        { "<media:thumbnail url=\"http://127.0.0.1:41234/video/thumbnails/a.png\"/>",
            "<media:thumbnail url=\"http://127.0.0.1:5000/video/thumbnails/a.png\"/>", 0 },
        { "https://127.0.0.1:41235/soap and 127.0.0.1:8080", "https://127.0.0.1:5001/soap and 127.0.0.1:5000", 1 },
        { "https://127.0.0.1:41235/a https://127.0.0.1:41236/b", "https://127.0.0.1:5001/a https://127.0.0.1:5001/b",
            1 },
        { "http://127.0.0.1:5000/already", "http://127.0.0.1:5000/already", 0 },
        { "127.0.0.1: no port, 10.127.0.0.1:80, http://example.com:8080",
            "127.0.0.1: no port, 10.127.0.0.1:80, http://example.com:8080", 0 },
    };
    int asked = 0;
    auto secureAuthority = [&asked] {
        ++asked;
        return std::string("127.0.0.1:5001");
    };
    for (auto& test : cases) {
        asked = 0;
        EXPECT_EQ(
            NRVRunHousekeeping::textWithSampleAuthorities(test.text, "127.0.0.1:5000", secureAuthority), test.expected);
        EXPECT_EQ(asked, test.secureAuthorityAsked) << test.text;
    }

    platform::TestEnvironment env;
    auto folder = platform::Sandbox::library() / "Private Documents";
    auto files = platform::FileManager::defaultManager();
    ASSERT_TRUE(files->createDirectoryAtPathWithIntermediateDirectories(folder / "NRVUSVideoService", true));
    ASSERT_TRUE(files->writeStringToPathAtomically(
        "<rss><item><thumbnail url=\"http://127.0.0.1:41234/t.png\"/></item></rss>",
        folder / "NRVUSVideoService" / "config.xml"));
    ASSERT_TRUE(files->writeStringToPathAtomically("<rss>http://127.0.0.1:5000/t.png</rss>", folder / "current.xml"));
    std::string binary("bplist00\0http://127.0.0.1:41234", 31);
    ASSERT_TRUE(files->writeStringToPathAtomically(binary, folder / "record.plist"));

    asked = 0;
    EXPECT_EQ(NRVRunHousekeeping::rewriteKeptSampleAddresses("127.0.0.1:5000", secureAuthority), 1u);
    EXPECT_EQ(asked, 0) << "no kept document names an https address";
    auto text = [&](const fs::path& path) {
        auto bytes = files->contentsAtPath(path);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    };
    EXPECT_EQ(text(folder / "NRVUSVideoService" / "config.xml"),
        "<rss><item><thumbnail url=\"http://127.0.0.1:5000/t.png\"/></item></rss>");
    EXPECT_EQ(text(folder / "record.plist"), binary) << "an authority of another length would move the list's offsets";
    EXPECT_EQ(NRVRunHousekeeping::rewriteKeptSampleAddresses("127.0.0.1:5000", secureAuthority), 0u);
}

// The core library keeps its campaign document, its stores and its archives elsewhere; ports of
// two runs have the same length.
TEST(NRVRunHousekeeping, KeptStoresAndArchivesNameTheSampleServiceOfThisRun)
{
    platform::TestEnvironment env;
    auto folder = platform::Sandbox::library() / "PrivateDocuments" / "services";
    auto files = platform::FileManager::defaultManager();
    ASSERT_TRUE(files->createDirectoryAtPathWithIntermediateDirectories(folder, true));
    ASSERT_TRUE(files->writeStringToPathAtomically(
        "{\"onclickurl\":\"http://127.0.0.1:41234/landing\"}", folder / "configuration.js"));
    std::string archive("bplist00\x5fhttp://127.0.0.1:41234/a.jpg\0\x01", 38);
    ASSERT_TRUE(files->writeStringToPathAtomically(archive, folder / "record.archive"));
    auto store = folder / "campaigns.sqlite";
    auto refusing = folder / "refusing.sqlite";
    {
        auto database = platform::SQLiteDatabase::open(store, platform::SQLiteDatabase::Mode::ReadWriteCreate);
        ASSERT_TRUE(database);
        ASSERT_TRUE(database->execute("CREATE TABLE campaign (id INTEGER PRIMARY KEY, onclickurl TEXT, image BLOB, hits INTEGER)"));
        ASSERT_TRUE(database->execute("INSERT INTO campaign (onclickurl, image, hits) VALUES (?, ?, 3)",
            { platform::Value("http://127.0.0.1:41234/click?x=1"), platform::Value(platform::Value::Data { 1, 2, 3 }) }));
        ASSERT_TRUE(database->execute("INSERT INTO campaign (onclickurl, hits) VALUES ('https://127.0.0.1:41235/b', 4)"));
        auto other = platform::SQLiteDatabase::open(refusing, platform::SQLiteDatabase::Mode::ReadWriteCreate);
        ASSERT_TRUE(other);
        ASSERT_TRUE(other->execute("CREATE TABLE beacon (url TEXT)"));
        ASSERT_TRUE(other->execute("INSERT INTO beacon VALUES ('http://127.0.0.1:41234/b1'), ('http://127.0.0.1:41234/b2')"));
        ASSERT_TRUE(other->execute(
            "CREATE TRIGGER keep BEFORE UPDATE ON beacon WHEN old.url LIKE '%b2' BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    }

    EXPECT_EQ(NRVRunHousekeeping::rewriteKeptSampleAddresses("127.0.0.1:50000", [] { return std::string("127.0.0.1:50001"); }), 3u);
    auto text = [&](const fs::path& path) {
        auto bytes = files->contentsAtPath(path);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    };
    EXPECT_EQ(text(folder / "configuration.js"), "{\"onclickurl\":\"http://127.0.0.1:50000/landing\"}");
    EXPECT_EQ(text(folder / "record.archive"), std::string("bplist00\x5fhttp://127.0.0.1:50000/a.jpg\0\x01", 38));
    auto database = platform::SQLiteDatabase::open(store, platform::SQLiteDatabase::Mode::ReadOnly);
    auto rows = database->query("SELECT onclickurl, image, hits FROM campaign ORDER BY id");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].optionalString("onclickurl"), "http://127.0.0.1:50000/click?x=1");
    EXPECT_EQ((*rows)[0].optionalData("image"), (platform::Value::Data { 1, 2, 3 }));
    EXPECT_EQ((*rows)[0].optionalInt64("hits"), 3);
    EXPECT_EQ((*rows)[1].optionalString("onclickurl"), "https://127.0.0.1:50001/b");
    // A store that refuses part of the change keeps all of it as it was.
    auto kept = platform::SQLiteDatabase::open(refusing, platform::SQLiteDatabase::Mode::ReadOnly)->query("SELECT url FROM beacon");
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 2u);
    EXPECT_EQ((*kept)[0].optionalString("url"), "http://127.0.0.1:41234/b1");
    EXPECT_TRUE(env.log().contains("Could not rewrite the servers kept in"));
}
