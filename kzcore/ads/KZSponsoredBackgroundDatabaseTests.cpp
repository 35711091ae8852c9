#include "kzcore/ads/KZSponsoredBackgroundDatabase.h"
#include "kzcore/ads/KZSponsoredBackgroundTestSupport.h"
#include "kzcore/foundation/NSFileManagerKZ.h"
#include "platform/base/Exception.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/Locale.h"
#include "platform/intl/Screen.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/DamagedPictures.h"
#include "platform/testing/SmallDisk.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"
#include "tools/sampleservice/SampleCampaignRoutes.h"
#include "tools/sampleservice/SampleClimate.h"
#include "tools/sampleservice/SampleDataService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace {

using platform::FakeTransport;
using platform::TestEnvironment;
using platform::Value;

std::string jpeg(const char* name)
{
    auto bytes = KZSponsoredBackgroundTestSupport::drawnPicture(name)->jpegData(0.8);
    return std::string(bytes.begin(), bytes.end());
}

// A campaign for every locale, current on the test's day, with the image ids and no targets
// unless the extra members say so.
std::string campaignJSON(const char* id, std::vector<const char*> imageIds, const char* extra = "")
{
    std::string images;
    for (auto imageId : imageIds) {
        if (!images.empty())
            images += ",";
        images += platform::format(R"({"id":"%@","cnd":"rain","startTime":"000000","endTime":"235959",)"
                                   R"("imageUrlSm":"http://127.0.0.1/sm/%@.jpg","imageUrlMe":"http://127.0.0.1/me/%@.jpg",)"
                                   R"("imageUrlLg":"http://127.0.0.1/lg/%@.jpg"})",
            imageId, imageId, imageId, imageId);
    }
    return platform::format(R"({"campaignId":"%@","startDate":"20250601000000","endDate":"20250630000000",)"
                            R"("onClickUrl":"http://127.0.0.1/click/%@","beaconUrl":"http://127.0.0.1/beacon/%@",)"
                            R"("locale":"*","images":[%@]%@})",
        id, id, id, images, extra);
}

KZSponsoredBackgroundDatabase::Campaigns campaigns(std::vector<std::string> elements)
{
    KZSponsoredBackgroundDatabase::Campaigns list;
    for (auto& element : elements)
        list.push_back(KZSponsoredBackgroundCampaign::sponsoredBackgroundCampaignWithJSON(*platform::JSON::parse(element)));
    return list;
}

struct Fixture {
    TestEnvironment env;
    std::shared_ptr<FakeTransport> transport = env.transport();
    std::shared_ptr<KZSponsoredBackgroundDatabase> store;

    explicit Fixture(bool answerImages = true)
    {
        if (answerImages) {
            transport->setResponder([](const platform::HTTPRequest& request) -> std::optional<FakeTransport::Answer> {
                FakeTransport::Answer answer;
                answer.body = jpeg(request.url().path().c_str());
                return answer;
            });
        }
    }
    KZSponsoredBackgroundDatabase& open()
    {
        store = std::make_shared<KZSponsoredBackgroundDatabase>();
        return *store;
    }
    void load(std::vector<std::string> elements)
    {
        store->loadCampaigns(campaigns(std::move(elements)));
        env.runUntilIdle();
    }
    std::vector<Value::Dictionary> rows(const char* sql = "select * from CampaignBackgrounds order by rowid")
    {
        auto reader = platform::SQLiteDatabase::open(
            KZSponsoredBackgroundDatabase::databasePath(), platform::SQLiteDatabase::Mode::ReadWriteCreate);
        return reader->query(sql).value_or(std::vector<Value::Dictionary> {});
    }
    std::vector<std::string> column(const char* name, const char* sql = "select * from CampaignBackgrounds order by rowid")
    {
        std::vector<std::string> values;
        for (auto& row : rows(sql))
            values.push_back(row.optionalString(name).value_or("NULL"));
        return values;
    }
    std::vector<std::string> requestedPaths() const
    {
        std::vector<std::string> paths;
        for (auto& request : transport->requests())
            paths.push_back(request.request.url().path());
        return paths;
    }
};

TEST(KZSponsoredBackgroundDatabase, StoresRowsAsPicturesArriveAndReusesStoredBytes)
{
    Fixture f;
    auto& store = f.open();
    ASSERT_TRUE(store.isDatabaseOpen());
    EXPECT_EQ(3, store.deviceSize());
    f.load({ campaignJSON("c1", { "rain1", "clr1" }),
        campaignJSON("ended", { "old" }, R"(,"endDate":"20250614000000")"),
        campaignJSON("french", { "fr" }, R"(,"locale":"fr_*")") });
    EXPECT_EQ((std::vector<std::string> { "/lg/rain1.jpg", "/lg/clr1.jpg" }), f.requestedPaths());
    EXPECT_EQ((std::vector<std::string> { "rain1", "clr1" }), f.column("imageid"));
    auto row = f.rows().front();
    EXPECT_EQ("20250601000000", row.optionalString("startdate").value_or(""));
    EXPECT_EQ("235959", row.optionalString("endtime").value_or(""));
    EXPECT_EQ("http://127.0.0.1/click/c1", row.optionalString("onclickurl").value_or(""));
    // No targets at all: "nil" in the six targeting columns.
    for (const char* name : { "gender", "maritalstatus", "agerange", "geotype", "country", "geovalues" })
        EXPECT_EQ("nil", row.optionalString(name).value_or("")) << name;
    // The temporary files are gone once their bytes are stored.
    EXPECT_FALSE(std::filesystem::exists(NSFileManagerKZ::privateDocumentsPath() / "c1_rain1.jpg"));

    // Loading again, or after a restart, rebuilds the rows from the stored bytes at once.
    f.store = nullptr;
    auto& again = f.open();
    again.loadCampaigns(campaigns({ campaignJSON("c1", { "rain1", "clr1" }) }));
    EXPECT_EQ((std::vector<std::string> { "rain1", "clr1" }), f.column("imageid"));
    f.env.runUntilIdle();
    EXPECT_EQ(2u, f.transport->requestCount());

    auto found = again.backgroundImageWithImageId(std::string("rain1"));
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->isDefault());
    EXPECT_EQ("rain1", found->imageName().value_or(""));
    EXPECT_EQ("http://127.0.0.1/click/c1", found->clickURL().value_or(""));
    EXPECT_EQ("http://127.0.0.1/beacon/c1", found->beaconURL().value_or(""));
    EXPECT_EQ(jpeg("/lg/rain1.jpg").size(), found->imageData()->size());
    EXPECT_FALSE(again.backgroundImageWithImageId(std::string("unknown")));
    EXPECT_THROW(again.backgroundImageWithImageId(std::nullopt), platform::AssertionFailure);
}

TEST(KZSponsoredBackgroundDatabase, TheScreenChoosesThePictureSize)
{
    struct Case {
        std::optional<double> scale;
        platform::ScreenSize bounds;
        int size;
        const char* path;
    };
    for (auto& c : std::vector<Case> { { 1.0, { 320, 480 }, 1, "/sm/a.jpg" }, { 2.0, { 320, 480 }, 2, "/me/a.jpg" },
             { 2.0, { 320, 568 }, 3, "/lg/a.jpg" } }) {
        Fixture f;
        platform::Screen::setScaleForTesting(c.scale);
        platform::Screen::setBoundsForTesting(c.bounds);
        auto& store = f.open();
        EXPECT_EQ(c.size, store.deviceSize());
        f.load({ campaignJSON("c", { "a" }) });
        EXPECT_EQ(std::vector<std::string> { c.path }, f.requestedPaths());
    }
}

TEST(KZSponsoredBackgroundDatabase, TheLocaleRuleOnAnEnglishUnitedStatesDevice)
{
    Fixture f;
    auto& store = f.open();
    const std::vector<std::pair<const char*, bool>> cases = {
        { "*", true }, { "en_*", true }, { "en_US", true }, { "fr_*", false }, { "en_us", false }, { "en", false },
        { "en_US_x", false }, { "fr_FR", false },
    };
    for (auto& [locale, isValid] : cases)
        EXPECT_EQ(isValid, store.validLocaleForCampaign(std::string(locale))) << locale;
    EXPECT_THROW(store.validLocaleForCampaign(std::string()), platform::AssertionFailure);
    EXPECT_THROW(store.validLocaleForCampaign(std::nullopt), platform::AssertionFailure);
}

TEST(KZSponsoredBackgroundDatabase, FlattensTargetsAndSkipsConflicts)
{
    Fixture f;
    f.open();
    f.load({
        campaignJSON("demo", { "d1" }, R"(,"demographics":[{"gender":"m","agerange":"18-34"},{"gender":"f","maritalstatus":"s","agerange":"18-34"}])"),
        campaignJSON("ages", { "a1" }, R"(,"demographics":[{"agerange":"18-34"},{"agerange":"35-49"}])"),
        campaignJSON("geo", { "g1" }, R"(,"geotargets":[{"dma":"US,501"},{"dma":"US"},{"homedma":"US,803"}])"),
        campaignJSON("countries", { "k1" }, R"(,"geotargets":[{"dma":"US,501"},{"dma":"CA,12"}])"),
    });
    auto rows = f.rows();
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("d1", rows[0].optionalString("imageid").value_or(""));
    EXPECT_EQ("m,f", rows[0].optionalString("gender").value_or(""));
    EXPECT_EQ("s", rows[0].optionalString("maritalstatus").value_or(""));
    EXPECT_EQ("18-34", rows[0].optionalString("agerange").value_or(""));
    EXPECT_EQ("nil", rows[0].optionalString("geotype").value_or(""));
    // The last type stays; a target without a value adds nothing to the joined values.
    EXPECT_EQ("homedma", rows[1].optionalString("geotype").value_or(""));
    EXPECT_EQ("US", rows[1].optionalString("country").value_or(""));
    EXPECT_EQ("501,803", rows[1].optionalString("geovalues").value_or(""));
    EXPECT_EQ("nil", rows[1].optionalString("gender").value_or(""));
    EXPECT_TRUE(f.env.log().contains("Campaign ages has a bad demographics: multiple age ranges that don't match."));
    EXPECT_TRUE(f.env.log().contains(
        "Multiple geotargets have different countries when the geotarget type is not country for campaign countries. Skipping."));
}

TEST(KZSponsoredBackgroundDatabase, OneDownloadServesEveryCampaignOfTheCurrentLoad)
{
    Fixture f(false);
    f.open();
    f.load({ campaignJSON("one", { "shared" }), campaignJSON("two", { "shared" }) });
    ASSERT_EQ(1u, f.transport->requestCount());
    EXPECT_EQ(1u, f.store->pendingDownloadCount());
    FakeTransport::Answer picture;
    picture.body = jpeg("shared");
    f.transport->respondToNext(picture);
    f.env.runUntilIdle();
    EXPECT_EQ((std::vector<std::string> { "shared", "shared" }), f.column("imageid"));
    EXPECT_EQ((std::vector<std::string> { "http://127.0.0.1/click/one", "http://127.0.0.1/click/two" }), f.column("onclickurl"));

    // A slow download overtaken by a newer load stores its bytes but brings back no dropped campaign.
    f.load({ campaignJSON("old", { "slow" }) });
    f.load({ campaignJSON("new", { "other" }) });
    ASSERT_EQ(3u, f.transport->requestCount());
    picture.body = jpeg("slow");
    f.transport->respondToNext(picture);
    f.transport->respondToNext(picture);
    f.env.runUntilIdle();
    EXPECT_EQ(std::vector<std::string> { "other" }, f.column("imageid"));
    EXPECT_EQ(3u, f.rows("select imageid from CampaignBackgroundImages").size());
    EXPECT_EQ(0u, f.store->pendingDownloadCount());

    // A picture that never comes leaves no row, and the store says one of its pictures failed.
    EXPECT_EQ(0u, f.store->failedDownloadCount());
    f.load({ campaignJSON("lost", { "lost" }) });
    f.transport->respondToNext(FakeTransport::Answer::failure(platform::URLError::TimedOut));
    f.env.runUntilIdle();
    EXPECT_EQ(0u, f.store->pendingDownloadCount());
    EXPECT_EQ(1u, f.store->failedDownloadCount());
    EXPECT_FALSE(f.store->downloadRefusedByDisk());
    EXPECT_TRUE(f.rows("select imageid from CampaignBackgroundImages where imageid = 'lost'").empty());
}

TEST(KZSponsoredBackgroundDatabase, RefusesWhatDownloadedDataMustNotDo)
{
    Fixture f(false);
    f.open();
    auto privateDocuments = NSFileManagerKZ::privateDocumentsPath();
    std::filesystem::create_directories(privateDocuments.parent_path() / "x");
    f.load({
        campaignJSON("../x", { "../../y" }),
        campaignJSON("ftp", { "f1" }, R"(,"images":[{"id":"f1","imageUrlLg":"ftp://127.0.0.1/f1.jpg"}])"),
        campaignJSON("noid", { "n1" }, R"(,"images":[{"imageUrlLg":"http://127.0.0.1/n.jpg"}])"),
        R"({"campaignId":"nolocale","endDate":"20250630000000","images":[{"id":"z","imageUrlLg":"http://127.0.0.1/z.jpg"}]})",
        R"({"campaignId":"noend","locale":"*","images":[{"id":"z","imageUrlLg":"http://127.0.0.1/z.jpg"}]})",
    });
    EXPECT_TRUE(f.env.log().contains("Campaign ftp image f1 has no http or https address; skipped"));
    EXPECT_TRUE(f.env.log().contains("Campaign noid has an image without an id; skipped"));
    EXPECT_TRUE(f.env.log().contains("Campaign nolocale has no locale; skipped"));
    EXPECT_TRUE(f.env.log().contains("Campaign noend has no end date; skipped"));
    ASSERT_EQ(1u, f.transport->requestCount());

    // The hostile ids stay one file name inside the private documents.
    FakeTransport::Answer answer;
    answer.body = "<html>not a picture</html>";
    auto download = f.transport->lastRequest()->identifier;
    f.transport->respond(download, answer);
    f.env.runUntilIdle();
    EXPECT_TRUE(f.env.log().contains("Campaign image ../../y is not a whole PNG or JPEG picture; not stored"));
    EXPECT_TRUE(f.rows().empty());
    EXPECT_TRUE(f.rows("select imageid from CampaignBackgroundImages").empty());
    for (auto& entry : std::filesystem::directory_iterator(privateDocuments))
        EXPECT_EQ(".db", entry.path().extension()) << entry.path();
    EXPECT_TRUE(std::filesystem::is_empty(privateDocuments.parent_path() / "x"));

    // A blob insert that fails leaves the image without a row.
    f.rows("drop table CampaignBackgroundImages");
    f.load({ campaignJSON("c", { "blob" }) });
    answer.body = jpeg("blob");
    f.transport->respondToNext(answer);
    f.env.runUntilIdle();
    EXPECT_TRUE(f.env.log().contains("Failed to insert image: no such table: CampaignBackgroundImages"));
    EXPECT_TRUE(f.rows().empty());
}

TEST(KZSponsoredBackgroundDatabase, KeepsOnlyWholePicturesAndDropsAStoredOneFoundDamagedWhenShown)
{
    Fixture f(false);
    f.open().loadDefaultImages(KZSponsoredBackgroundTestSupport::weatherBackgroundDefaultImages());
    auto whole = jpeg("whole");
    auto png = platform::encodePNG(platform::PixelBuffer(32, 48));
    const std::string cut = [&] {
        auto bytes = platform::cutPicture(std::vector<uint8_t>(whole.begin(), whole.end()));
        return std::string(bytes.begin(), bytes.end());
    }();
    const std::string undecodable = [&] {
        auto bytes = platform::undecodablePNG(png);
        return std::string(bytes.begin(), bytes.end());
    }();
    // "cut" serves rain (icon code 11), "damaged" clear skies (icon code 31).
    auto document = campaignJSON("c1", {},
        R"(,"images":[{"id":"cut","cnd":"rain","startTime":"000000","endTime":"235959","imageUrlLg":"http://127.0.0.1/lg/cut.jpg"},)"
        R"({"id":"damaged","cnd":"clr","startTime":"000000","endTime":"235959","imageUrlLg":"http://127.0.0.1/lg/damaged.jpg"}])");
    auto answerEach = [&f](const std::string& cutBody, const std::string& damagedBody) {
        auto pending = f.transport->pendingRequests();
        ASSERT_EQ(2u, pending.size());
        for (auto& request : pending) {
            FakeTransport::Answer answer;
            answer.body = request.request.url().path() == "/lg/cut.jpg" ? cutBody : damagedBody;
            f.transport->respond(request.identifier, answer);
        }
        f.env.runUntilIdle();
    };
    auto shownFor = [&f](int32_t iconCode) {
        auto found = f.store->getBackgroundImageWithIconCodeTimeOfDaySuppressSponsoredBackgroundDateForLocation(
            iconCode, KZSponsoredBackgroundDefaultImageTimeOfDayDay, false, std::nullopt);
        return found && !found->isDefault() ? found->imageName().value_or("?") : std::string("default");
    };

    // Downloaded cut short, or whole-looking but undecodable: neither is stored nor shown.
    f.load({ document });
    answerEach(cut, undecodable);
    EXPECT_TRUE(f.env.log().contains("Campaign image cut is not a whole PNG or JPEG picture; not stored"));
    EXPECT_TRUE(f.env.log().contains("Campaign image damaged is not a whole PNG or JPEG picture; not stored"));
    EXPECT_TRUE(f.rows("select imageid from CampaignBackgroundImages").empty());
    EXPECT_EQ("default", shownFor(11));
    EXPECT_EQ("default", shownFor(31));
    // The next load of the document asks for both again.
    f.load({ document });
    answerEach(whole, std::string(png.begin(), png.end()));
    EXPECT_EQ(4u, f.transport->requestCount());
    EXPECT_EQ("cut", shownFor(11));
    EXPECT_EQ("damaged", shownFor(31));

    // Pictures damaged on the disk after they were stored (or stored by an earlier run that took
    // them by their header alone).
    {
        auto writer = platform::SQLiteDatabase::open(
            KZSponsoredBackgroundDatabase::databasePath(), platform::SQLiteDatabase::Mode::ReadWriteCreate);
        auto bytes = [](const std::string& text) { return Value(Value::Data(text.begin(), text.end())); };
        ASSERT_TRUE(writer->execute(
            "update CampaignBackgroundImages set image = ? where imageid = 'cut'", { bytes(cut) }));
        ASSERT_TRUE(writer->execute(
            "update CampaignBackgroundImages set image = ? where imageid = 'damaged'", { bytes(undecodable) }));
    }
    f.store = nullptr;
    auto& restarted = f.open();
    restarted.loadDefaultImages(KZSponsoredBackgroundTestSupport::weatherBackgroundDefaultImages());
    // The start's load takes the stored bytes as they are: it decodes none of them.
    f.load({ document });
    EXPECT_EQ(4u, f.transport->requestCount());
    EXPECT_EQ((std::vector<std::string> { "cut", "damaged" }),
        f.column("imageid", "select imageid from CampaignBackgroundImages order by imageid"));
    EXPECT_FALSE(f.env.log().contains("Stored campaign image"));
    // Found when shown: neither is drawn, and both are dropped.
    EXPECT_EQ("default", shownFor(11));
    EXPECT_FALSE(restarted.backgroundImageWithImageId(std::string("damaged")));
    EXPECT_EQ("default", shownFor(31));
    EXPECT_TRUE(f.rows("select imageid from CampaignBackgroundImages").empty());
    EXPECT_TRUE(f.env.log().contains("Stored campaign image cut is not a whole picture; dropped to be fetched again"));
    // The next load fetches both again, and the whole pictures are shown.
    f.load({ document });
    answerEach(whole, std::string(png.begin(), png.end()));
    EXPECT_EQ(6u, f.transport->requestCount());
    EXPECT_EQ("cut", shownFor(11));
    EXPECT_EQ("damaged", shownFor(31));
}

TEST(KZSponsoredBackgroundDatabase, HealsMissingTablesAndDamagedFilesAndSurvivesAFailedOpen)
{
    {
        // A file without tables gets them at the next open.
        Fixture f;
        auto path = KZSponsoredBackgroundDatabase::databasePath();
        platform::SQLiteDatabase::open(path, platform::SQLiteDatabase::Mode::ReadWriteCreate)->execute("create table Other (x)");
        f.open();
        f.load({ campaignJSON("c", { "a" }) });
        EXPECT_EQ(1u, f.rows().size());
        EXPECT_THROW(f.store->version(), platform::AssertionFailure);
        EXPECT_TRUE(f.store->setVersion(3));
        EXPECT_EQ(3u, f.store->version());
    }
    {
        // A damaged file is created anew.
        Fixture f;
        std::ofstream(KZSponsoredBackgroundDatabase::databasePath()) << std::string(8192, 'z');
        f.open();
        EXPECT_TRUE(f.store->isDatabaseOpen());
        EXPECT_TRUE(f.env.log().contains("Sponsored background database is not a usable database; creating it anew"));
        f.load({ campaignJSON("c", { "a" }) });
        EXPECT_EQ(1u, f.rows().size());
    }
    for (auto* what : { "folder", "pipe" }) {
        // Something that is no file in the store's place is set aside once and the store made anew.
        Fixture f;
        auto path = KZSponsoredBackgroundDatabase::databasePath();
        if (std::string(what) == "folder") {
            std::filesystem::create_directories(path / "inside");
            std::ofstream(path / "inside" / "file") << "someone's";
        } else
            ASSERT_EQ(0, ::mkfifo(path.c_str(), 0644));
        std::ofstream(path.string() + "-journal") << "a journal of the store it replaced";
        auto& store = f.open();
        EXPECT_TRUE(store.isDatabaseOpen()) << what;
        EXPECT_EQ(1u, f.env.log().count("The sponsored background database could not be read (it is no file); set "
                                        "aside as \"sponsoredservice.db.damaged\" and it is created anew"))
            << what;
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(platform::damagedFilePath(path)))) << what;
        f.load({ campaignJSON("c", { "a" }) });
        EXPECT_EQ(1u, f.rows().size()) << what;
        EXPECT_TRUE(store.backgroundImageWithImageId(std::string("a"))) << what;
        // The next start opens the new store without a word.
        f.open();
        EXPECT_TRUE(f.store->isDatabaseOpen()) << what;
        EXPECT_EQ(1u, f.env.log().count("could not be read")) << what;
    }
    {
        // A file that cannot be opened leaves the defaults working and the database alone.
        Fixture f;
        // The store's folder is a file: no store can be made in it.
        auto folder = platform::Sandbox::library() / "PrivateDocuments";
        std::ofstream(folder) << "x";
        auto& store = f.open();
        EXPECT_FALSE(store.isDatabaseOpen());
        EXPECT_TRUE(f.env.log().contains("Failed to open sponsored background database"));
        EXPECT_TRUE(store.loadCampaigns(campaigns({ campaignJSON("c", { "a" }) })));
        f.env.runUntilIdle();
        EXPECT_EQ(0u, f.transport->requestCount());
        EXPECT_FALSE(store.backgroundImageWithImageId(std::string("a")));
        store.loadDefaultImages(KZSponsoredBackgroundTestSupport::weatherBackgroundDefaultImages());
        EXPECT_EQ("1_day.jpg",
            store.getBackgroundImageWithIconCodeTimeOfDaySuppressSponsoredBackgroundDateForLocation(31, 0, false, std::nullopt)
                ->imagePath()
                .value_or(""));
    }
}

TEST(KZSponsoredBackgroundDatabase, ALockedFileKeepsItsBytesAndWaitsForTheNextStart)
{
    using namespace std::chrono_literals;
    Fixture f;
    f.open();
    f.load({ campaignJSON("c", { "a" }) });
    f.store = nullptr;
    // The waits stay short: three tries of 20 ms against a lock that does not go.
    platform::SQLiteDatabase::setBusyTimeout(20ms);
    auto other = platform::SQLiteDatabase::open(
        KZSponsoredBackgroundDatabase::databasePath(), platform::SQLiteDatabase::Mode::ReadWriteCreate);
    ASSERT_TRUE(other->execute("begin exclusive"));

    auto& locked = f.open();
    EXPECT_FALSE(locked.isDatabaseOpen());
    EXPECT_TRUE(f.env.log().contains("Sponsored background database cannot be read now (database is locked)"));
    EXPECT_FALSE(f.env.log().contains("creating it anew"));
    ASSERT_TRUE(other->execute("commit"));
    EXPECT_EQ(1u, f.rows("select imageid from CampaignBackgroundImages").size());

    // A reload while another connection writes keeps the rows it found and asks for the document again.
    auto& store = f.open();
    ASSERT_TRUE(store.isDatabaseOpen());
    ASSERT_TRUE(other->execute("begin immediate"));
    EXPECT_FALSE(store.loadCampaigns(campaigns({ campaignJSON("d", { "a" }) })));
    ASSERT_TRUE(other->execute("commit"));
    EXPECT_EQ(std::vector<std::string> { "http://127.0.0.1/click/c" }, f.column("onclickurl"));
    EXPECT_TRUE(store.loadCampaigns(campaigns({ campaignJSON("d", { "a" }) })));
    EXPECT_EQ(std::vector<std::string> { "http://127.0.0.1/click/d" }, f.column("onclickurl"));
    EXPECT_TRUE(store.backgroundImageWithImageId(std::string("a")));
    EXPECT_EQ(1u, f.transport->requestCount());
    platform::SQLiteDatabase::setBusyTimeout(platform::SQLiteDatabase::kDefaultBusyTimeout);
}

// A warm store started on a disk that refuses its writes: the file is left as it was, and the
// reload goes into a copy of it in memory, so the run shows the campaigns of the new document with
// the pictures the file holds. Skipped where the machine allows no mount.
TEST(KZSponsoredBackgroundDatabase, ADiskThatRefusesItsWritesLeavesTheFileAndKeepsCampaignsInMemory)
{
    using platform::SmallDisk::Fault;
    for (auto fault : { Fault::ReadOnly, Fault::Full }) {
        auto failures = platform::SmallDisk::runInChild([fault]() -> std::string {
            std::string failures;
            auto check = [&failures](bool holds, const char* what) {
                if (!holds)
                    failures += std::string(what) + "\n";
            };
            Fixture f;
            auto folder = NSFileManagerKZ::privateDocumentsPath();
            platform::SmallDisk::Mounted disk(folder);
            f.open();
            f.load({ campaignJSON("c", { "a" }) });
            f.store = nullptr;
            auto kept = platform::SmallDisk::contentsOf(folder);
            if (!disk.refuse(fault))
                return "the fault could not be turned on";

            auto& store = f.open();
            check(store.isDatabaseOpen(), "the store did not open");
            check(store.loadCampaigns(campaigns({ campaignJSON("d", { "a", "b" }) })), "the reload answered NO");
            f.env.runUntilIdle();
            check(store.isDatabaseOpen(), "the store closed");
            auto reason
                = fault == Fault::ReadOnly ? "(attempt to write a readonly database)" : "(database or disk is full)";
            check(f.env.log().contains(std::string(reason)
                      + ": the file is left as it is and this run keeps the sponsored backgrounds in memory"),
                "no line says why");
            // The new picture cannot be kept by this disk; the one the file holds is shown, as the
            // reload's campaign.
            check(store.failedDownloadCount() == 1, "the new picture's download did not fail");
            // The run names the disk that refused it.
            auto& refusal = store.downloadRefusedByDisk();
            check(refusal && refusal->folder == folder.string() && !refusal->reason.empty(),
                "the disk that refused the download is not named");
            auto shown = store.getBackgroundImageWithIconCodeTimeOfDaySuppressSponsoredBackgroundDateForLocation(
                11, 0, false, std::nullopt);
            check(shown && !shown->isDefault() && shown->imageName() == "a", "the kept picture is not shown");
            check(shown && shown->clickURL() == "http://127.0.0.1/click/d", "the reload's rows are not in memory");
            // Written in memory only, and read back from there.
            check(store.setVersion(2) && store.version() == 2, "the version was not kept in memory");
            check(platform::SmallDisk::contentsOf(folder) == kept, "the store's files changed");
            return failures;
        });
        if (!failures)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        EXPECT_EQ("", *failures) << (fault == Fault::ReadOnly ? "read-only" : "full");
    }
}

TEST(KZSponsoredBackgroundDatabase, SetsAsideAFileWhoseTablesHaveAnotherLayout)
{
    auto lowerCased = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    struct Case {
        std::string statement;
        bool isSetAside;
    };
    const std::vector<Case> cases = {
        { "create table campaignbackgrounds (imageid text, shown integer)", true },
        { "create table CAMPAIGNBACKGROUNDIMAGES (imageid, image)", true },
        { "create view version as select 1 as version", true },
        { "create index CampaignBackgroundImages on Other (x)", true },
        // SQLite's names carry no case: the store's own layout in other letters is the store's.
        { lowerCased(KZSponsoredBackgroundDatabase::kCreateCampaignTable), false },
        // Its own tables, but a trigger that refuses the deletes of every reload.
        { "create trigger keep before delete on Other begin select raise(abort, 'kept'); end", true },
    };
    for (auto& c : cases) {
        Fixture f;
        auto path = KZSponsoredBackgroundDatabase::databasePath();
        auto file = platform::SQLiteDatabase::open(path, platform::SQLiteDatabase::Mode::ReadWriteCreate);
        ASSERT_TRUE(file->execute("create table Other (x)"));
        if (c.statement.starts_with("create trigger")) {
            ASSERT_TRUE(file->execute(KZSponsoredBackgroundDatabase::kCreateCampaignTable));
            ASSERT_TRUE(file->execute(
                "create trigger refuse before delete on CampaignBackgrounds begin select raise(abort, 'kept'); end"));
        }
        ASSERT_TRUE(file->execute(c.statement)) << c.statement;
        file = nullptr;
        std::ofstream(platform::damagedFilePath(path)) << "set aside by an earlier start";

        f.open();
        ASSERT_TRUE(f.store->isDatabaseOpen()) << c.statement;
        EXPECT_EQ(c.isSetAside ? 1u : 0u,
            f.env.log().count("Sponsored background database holds tables of another layout; "
                              "set aside as \"sponsoredservice.db.damaged\" and created anew"))
            << c.statement;
        // The copy an earlier start set aside gives way to the newer one.
        auto setAside = platform::FileManager::defaultManager()->contentsAtPath(platform::damagedFilePath(path));
        ASSERT_TRUE(setAside) << c.statement;
        EXPECT_EQ(c.isSetAside ? "SQLite format 3" : "set aside by an",
            std::string(setAside->begin(), setAside->begin() + std::min<size_t>(setAside->size(), 15)))
            << c.statement;
        f.load({ campaignJSON("c", { "a" }) });
        EXPECT_EQ(1u, f.rows().size()) << c.statement;

        // The next start finds the store's own file.
        f.env.log().clear();
        f.open();
        EXPECT_TRUE(f.store->isDatabaseOpen());
        EXPECT_FALSE(f.env.log().contains("set aside")) << c.statement;
        EXPECT_TRUE(f.store->backgroundImageWithImageId(std::string("a"))) << c.statement;
    }
}

TEST(KZSponsoredBackgroundDatabase, AReloadIsWholeAndKeepsOneRowPerPictureOfACampaign)
{
    Fixture f;
    f.open();
    // Named twice: one download, one row, and a campaign that can win the selection.
    f.load({ campaignJSON("twice", { "a", "b", "a" }) });
    EXPECT_EQ((std::vector<std::string> { "/lg/a.jpg", "/lg/b.jpg" }), f.requestedPaths());
    EXPECT_EQ((std::vector<std::string> { "a", "b" }), f.column("imageid"));
    EXPECT_TRUE(f.env.log().contains("Campaign twice names image a twice; one row kept"));
    // From the stored bytes as well.
    f.load({ campaignJSON("twice", { "a", "a" }), campaignJSON("other", { "a" }) });
    EXPECT_EQ((std::vector<std::string> { "a", "a" }), f.column("imageid"));
    EXPECT_EQ((std::vector<std::string> { "http://127.0.0.1/click/twice", "http://127.0.0.1/click/other" }),
        f.column("onclickurl"));

    // A reload that fails part way leaves the rows of the last one.
    KZSponsoredBackgroundDatabase::Campaigns broken = campaigns({ campaignJSON("new", { "b" }) });
    broken.push_back(nullptr);
    EXPECT_THROW(f.store->loadCampaigns(broken), platform::AssertionFailure);
    EXPECT_EQ((std::vector<std::string> { "http://127.0.0.1/click/twice", "http://127.0.0.1/click/other" }),
        f.column("onclickurl"));
}

// A campaign whose pictures have these ids, each fetched from an address of its place in the list.
std::string campaignNaming(const char* id, const std::vector<std::string>& imageIds)
{
    std::string images;
    for (size_t index = 0; index < imageIds.size(); ++index) {
        images += platform::format(R"(%@{"id":%@,"cnd":"rain","startTime":"000000","endTime":"235959",)"
                                   R"("imageUrlLg":"http://127.0.0.1/lg/%@/%@.jpg"})",
            index ? "," : "", *platform::JSON::write(Value(imageIds[index])), id, std::to_string(index));
    }
    return campaignJSON(id, {}, platform::format(R"(,"images":[%@])", images).c_str());
}

TEST(KZSponsoredBackgroundDatabase, AReloadFindsItsStoredPicturesInOneRead)
{
    Fixture f;
    f.open();
    // Ids as a document may write them: each must find its own bytes and no other's.
    const std::vector<std::string> stored = { "plain", "quote\"d", "back\\slash", "it's", "ünïcode", "per%cent",
        "a,b", "two words", "[\"x\"]", "0" };
    f.load({ campaignNaming("first", stored) });
    ASSERT_EQ(stored.size(), f.transport->requestCount());
    ASSERT_EQ(stored.size(), f.rows("select imageid from CampaignBackgroundImages").size());

    // After a restart, ids that differ from a stored one only a little are fetched; the rest are
    // taken from the store at once.
    f.store = nullptr;
    f.open();
    const std::vector<std::string> unstored = { "plai", "PLAIN", "plain-", "quote", "it''s", "x", "1", "null" };
    auto named = stored;
    named.insert(named.end(), unstored.begin(), unstored.end());
    f.store->loadCampaigns(campaigns({ campaignNaming("second", named) }));
    EXPECT_EQ(stored, f.column("imageid"));
    f.env.runUntilIdle();
    auto paths = f.requestedPaths();
    std::set<std::string> fetched;
    for (auto path = paths.begin() + static_cast<std::ptrdiff_t>(stored.size()); path != paths.end(); ++path)
        fetched.insert(named[std::stoul(path->substr(path->rfind('/') + 1))]);
    EXPECT_EQ(std::set<std::string>(unstored.begin(), unstored.end()), fetched);
    EXPECT_EQ(unstored.size(), paths.size() - stored.size());
    EXPECT_EQ(named.size(), f.rows().size());

    // A reload over stored pictures runs one statement a picture, its row, and no look-up for it.
    auto statementsOfReload = [&f, &named](size_t pictures) {
        auto before = f.store->statementCount();
        f.store->loadCampaigns(campaigns({ campaignNaming("second", std::vector<std::string>(named.begin(),
            named.begin() + static_cast<std::ptrdiff_t>(pictures))) }));
        return f.store->statementCount() - before;
    };
    EXPECT_EQ(10u, statementsOfReload(12) - statementsOfReload(2));
    EXPECT_EQ(named.size(), f.rows("select imageid from CampaignBackgroundImages").size());
    EXPECT_EQ(0u, f.store->pendingDownloadCount());
}

TEST(KZSponsoredBackgroundDatabase, AReloadWritesTheRowsOnlyWhenTheyChange)
{
    Fixture f;
    f.open();
    // A second connection sees "pragma data_version" move whenever the store commits a change.
    auto watcher = platform::SQLiteDatabase::open(
        KZSponsoredBackgroundDatabase::databasePath(), platform::SQLiteDatabase::Mode::ReadWriteCreate);
    ASSERT_TRUE(watcher);
    auto dataVersion = [&watcher] {
        auto rows = watcher->query("pragma data_version");
        return rows && !rows->empty() ? rows->front().optionalInt64("data_version").value_or(-1) : -1;
    };
    // Picture "a" is named by both campaigns: the first of its rows gives the addresses it is shown with.
    const std::vector<std::string> base = { campaignJSON("c1", { "a", "b" }), campaignJSON("c2", { "c", "a" }) };
    const std::vector<std::string> baseIds = { "a", "a", "b", "c" };
    // The rows of different pictures stand in the order the pictures arrived in.
    auto pictures = [&f] {
        auto ids = f.column("imageid");
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    struct Case {
        const char* name;
        std::vector<std::string> document;
        bool isWritten;
        std::vector<std::string> imageIds;
        const char* clickURLOfA;
    };
    const std::vector<Case> cases = {
        { "the same document", base, false, baseIds, "http://127.0.0.1/click/c1" },
        // The rows of different pictures may stand in any order, as pictures arrive.
        { "the pictures of a campaign the other way round", { campaignJSON("c1", { "b", "a" }), base[1] }, false,
            baseIds, "http://127.0.0.1/click/c1" },
        { "the campaigns the other way round", { base[1], base[0] }, true, baseIds, "http://127.0.0.1/click/c2" },
        { "another click address",
            { campaignJSON("c1", { "a", "b" }, R"(,"onClickUrl":"http://127.0.0.1/new")"), base[1] }, true, baseIds,
            "http://127.0.0.1/new" },
        { "a picture fewer", { campaignJSON("c1", { "a" }), base[1] }, true, { "a", "a", "c" },
            "http://127.0.0.1/click/c1" },
        { "no campaigns", {}, true, {}, nullptr },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.load(base);
        ASSERT_EQ(baseIds, pictures());
        auto before = dataVersion();
        f.load(c.document);
        EXPECT_EQ(c.isWritten, dataVersion() != before);
        EXPECT_EQ(c.imageIds, pictures());
        auto shown = f.store->backgroundImageWithImageId(std::string("a"));
        EXPECT_EQ(c.clickURLOfA ? std::optional<std::string>(c.clickURLOfA) : std::nullopt,
            shown ? shown->clickURL() : std::nullopt);
    }
    EXPECT_EQ(3u, f.transport->requestCount());

    // Bytes dropped since the last load (found damaged when shown) take their row away with the
    // next load of the same document, and the picture comes back with its row once fetched again.
    f.load(base);
    ASSERT_TRUE(watcher->execute("delete from CampaignBackgroundImages where imageid = ?", { Value("b") }));
    f.store->loadCampaigns(campaigns(base));
    EXPECT_EQ((std::vector<std::string> { "a", "a", "c" }), pictures());
    f.env.runUntilIdle();
    EXPECT_EQ(baseIds, pictures());
    EXPECT_EQ(4u, f.transport->requestCount());
}

TEST(KZSponsoredBackgroundDatabase, TakesTheSampleServicesCampaigns)
{
    Fixture f(false);
    platform::Transport::setShared(platform::CurlTransport::create({}));
    SampleDataService service;
    ASSERT_TRUE(service.start());
    auto& store = f.open();
    auto document = platform::JSON::parse(SampleCampaignRoutes::campaignDocument(f.env.now(), service.baseURL()));
    KZSponsoredBackgroundDatabase::Campaigns list;
    auto elements = document->dictionary()->optionalArray("campaigns");
    for (auto& element : *elements)
        list.push_back(KZSponsoredBackgroundCampaign::sponsoredBackgroundCampaignWithJSON(element));
    store.loadCampaigns(list);
    ASSERT_TRUE(f.env.runUntil([&] { return store.pendingDownloadCount() == 0; }));
    // The ended and the French campaigns get no rows.
    const char* byId = "select * from CampaignBackgrounds order by imageid";
    EXPECT_EQ((std::vector<std::string> { "sample-cld", "sample-clr", "sample-clr-early", "sample-clr-late",
                  "sample-demo-sun", "sample-geo-cld", "sample-rain", "sample-snow", "sample-sun", "sample-thdr" }),
        f.column("imageid", byId));
    EXPECT_EQ((std::vector<std::string> { "nil", "nil", "nil", "nil", "nil", "dma", "nil", "nil", "nil", "nil" }),
        f.column("geotype", byId));
    EXPECT_EQ((std::vector<std::string> { "nil", "nil", "nil", "nil", "nil", "501", "nil", "nil", "nil", "nil" }),
        f.column("geovalues", byId));
    EXPECT_EQ((std::vector<std::string> { "nil", "nil", "nil", "nil", "f", "nil", "nil", "nil", "nil", "nil" }),
        f.column("gender", byId));
    EXPECT_EQ((std::vector<std::string> { "000000", "060000", "000000", "180001", "000000", "000000", "000000",
                  "000000", "000000", "000000" }),
        f.column("starttime", byId));
    // Cloud has a geo-targeted picture too, which no place meets: the untargeted one is the one winner.
    auto cloud = store.getCampaignBackgroundForConditionAndDate("cld", std::nullopt);
    ASSERT_TRUE(cloud);
    EXPECT_EQ("sample-cld", cloud->optionalString("imageid").value_or(""));
    // Whatever sky a sample place reports, by day or by night, and at whatever hour of the phone's
    // day, exactly one picture wins: the screenshot run photographs it on any day.
    auto today = platform::DateFormatter::fixedFormat("yyyyMMdd").stringFromDate(platform::Date(f.env.now()));
    auto moments = platform::DateFormatter::fixedFormat("yyyyMMddHHmmss");
    for (int sky = 0; sky <= static_cast<int>(SampleClimate::Sky::Snow); ++sky) {
        auto& look = SampleClimate::look(static_cast<SampleClimate::Sky>(sky));
        for (int icon : { look.dayIcon, look.nightIcon }) {
            auto condition = KZSponsoredBackgroundDatabase::conditionText(icon);
            for (const char* time : { "000000", "055959", "060000", "120000", "180000", "180001", "235959" }) {
                EXPECT_TRUE(store.getCampaignBackgroundForConditionAndDate(condition, moments.dateFromString(today + time)))
                    << "icon " << icon << " (" << condition << ") at " << time;
            }
        }
    }

    // An image address that answers a page is not stored.
    auto page = platform::JSON::parse(SampleCampaignRoutes::campaignDocument(f.env.now(), service.baseURL(), "not-a-picture"));
    auto pageElements = page->dictionary()->optionalArray("campaigns");
    store.loadCampaigns(KZSponsoredBackgroundDatabase::Campaigns {
        KZSponsoredBackgroundCampaign::sponsoredBackgroundCampaignWithJSON(pageElements->at(0)) });
    ASSERT_TRUE(f.env.runUntil([&] { return store.pendingDownloadCount() == 0; }));
    EXPECT_TRUE(f.rows().empty());
    EXPECT_TRUE(f.env.log().contains("Campaign image sample-page is not a whole PNG or JPEG picture; not stored"));

    // Last, as the phone stays French to the test's end: a French phone takes the French campaign's
    // snow, since the untargeted skies name no snow beside it.
    platform::Locale::setCurrentForTesting("fr_FR");
    platform::Locale::setPreferredLanguagesForTesting({ "fr-FR" });
    store.loadCampaigns(list);
    ASSERT_TRUE(f.env.runUntil([&] { return store.pendingDownloadCount() == 0; }));
    auto snow = store.getCampaignBackgroundForConditionAndDate("snow", std::nullopt);
    ASSERT_TRUE(snow);
    EXPECT_EQ("sample-fr-snow", snow->optionalString("imageid").value_or(""));
    platform::Transport::setShared(nullptr);
}

} // namespace
