#include "kzcore/ads/KZSponsoredBackgroundService.h"
#include "kzcore/ads/KZSponsoredBackgroundTestSupport.h"
#include "kzcore/services/KZServiceManager.h"
#include "kzcore/services/store/KZServiceTestInfo.h"
#include "platform/base/Exception.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using platform::FakeTransport;
using platform::TestEnvironment;
using platform::Value;

constexpr const char* kEntry0 = "http://127.0.0.1/sponsoredbackgrounds/campaigns.json";
constexpr const char* kEntry1 = "http://127.0.0.1/sponsoredbackgrounds/test.json";

std::string document(const char* stamp, const char* campaigns)
{
    return platform::format(R"({"version":"1.0","moddatetime":"%@","campaigns":%@})", stamp, campaigns);
}

std::string campaign(const char* imageId)
{
    return platform::format(R"({"campaignId":"c","endDate":"20991231000000","startDate":"20250101000000","locale":"*",)"
                            R"("images":[{"id":"%@","cnd":"rain","startTime":"000000","endTime":"235959",)"
                            R"("imageUrlLg":"http://127.0.0.1/img/%@.jpg"}]})",
        imageId, imageId);
}

struct Fixture {
    TestEnvironment env;
    std::shared_ptr<FakeTransport> transport = env.transport();
    std::shared_ptr<KZSponsoredBackgroundService> service;

    Fixture()
    {
        KZServiceTestInfo::installWithAddresses(env.sandbox(), "1.0", {}, true,
            Value::Dictionary { { Value("KZSponsoredBackgroundService"), Value::makeArray({ kEntry0, kEntry1 }) } });
        auto bytes = KZSponsoredBackgroundTestSupport::drawnPicture("campaign")->jpegData(0.8);
        transport->setResponder([body = std::string(bytes.begin(), bytes.end())](
                                    const platform::HTTPRequest& request) -> std::optional<FakeTransport::Answer> {
            if (!request.url().path().starts_with("/img/"))
                return std::nullopt;
            FakeTransport::Answer answer;
            answer.body = body;
            return answer;
        });
        service = KZSponsoredBackgroundService::sharedInstance();
    }
    bool take(const std::string& text)
    {
        bool isTaken = service->updateServiceWithJSON(*platform::JSON::parse(text));
        env.runUntilIdle();
        return isTaken;
    }
    size_t imageRequests() const
    {
        size_t count = 0;
        for (auto& request : transport->requests())
            count += request.request.url().path().starts_with("/img/");
        return count;
    }
    size_t rows() const
    {
        auto file = platform::SQLiteDatabase::open(
            KZSponsoredBackgroundDatabase::databasePath(), platform::SQLiteDatabase::Mode::ReadWriteCreate);
        return file->query("select imageid from CampaignBackgrounds")->size();
    }
};

TEST(KZSponsoredBackgroundServiceFile, RegistersAndTakesItsFirstCopy)
{
    Fixture f;
    EXPECT_EQ("KZ Sponsored Background Service", f.service->name());
    EXPECT_EQ("1.0", f.service->fileVersion());
    EXPECT_EQ(0, f.service->getFileType());
    EXPECT_EQ("first-copy", f.service->currentLoadSet().value_or(""));
    // The first copy holds no campaigns, and is no answer of the server.
    EXPECT_EQ(KZFileBasedService::ServerDocument::NotAsked, f.service->serverDocument());
    EXPECT_TRUE(f.env.log().contains("Registering Service: KZ Sponsored Background Service"));
    EXPECT_FALSE(f.service->imageForName("unknown"));
    EXPECT_THROW(f.service->updateServiceWithJSON(Value()), platform::AssertionFailure);
}

TEST(KZSponsoredBackgroundServiceFile, TakesEachDocumentOnceAndKeepsTheLastGoodCampaigns)
{
    Fixture f;
    EXPECT_TRUE(f.take(document("s1", ("[" + campaign("rain1") + "]").c_str())));
    EXPECT_EQ(1u, f.imageRequests());
    EXPECT_EQ(1u, f.rows());
    EXPECT_TRUE(f.service->imageForName("rain1"));

    // The same stamp again changes nothing.
    auto statements = f.service->database()->statementCount();
    EXPECT_TRUE(f.take(document("s1", "[]")));
    EXPECT_EQ(statements, f.service->database()->statementCount());
    EXPECT_EQ(1u, f.rows());

    // "campaigns" not an array is refused and its stamp not remembered: the same stamp with a
    // good list is taken afterwards. Identical campaigns come back from the stored bytes.
    EXPECT_FALSE(f.take(document("s2", R"({"id":"x"})")));
    EXPECT_EQ(1u, f.rows());
    EXPECT_EQ("s1", f.service->currentLoadSet().value_or(""));
    EXPECT_TRUE(f.take(document("s2", ("[" + campaign("rain1") + "]").c_str())));
    EXPECT_EQ(1u, f.rows());
    EXPECT_EQ(1u, f.imageRequests());

    // An empty list clears the rows and downloads nothing; a missing list does the same.
    EXPECT_TRUE(f.take(document("s3", "[]")));
    EXPECT_EQ(0u, f.rows());
    EXPECT_TRUE(f.take(R"({"version":"1.0"})"));
    EXPECT_EQ(1u, f.imageRequests());

    // A restart takes the cached document again although its stamp did not change.
    EXPECT_TRUE(f.take(document("s4", ("[" + campaign("rain1") + "]").c_str())));
    auto restarted = std::make_shared<KZSponsoredBackgroundService>();
    std::filesystem::create_directories(restarted->configurationPath().parent_path());
    std::ofstream(restarted->configurationPath()) << document("s4", ("[" + campaign("rain1") + "]").c_str());
    restarted->serviceDidRegister();
    EXPECT_EQ("s4", restarted->currentLoadSet().value_or(""));
    EXPECT_EQ(1u, f.rows());
}

// A copy is passed over unread only when its bytes are those of the document taken last and that
// document's stamp is the one kept; any other copy is read and taken as before.
TEST(KZSponsoredBackgroundServiceFile, ReadsAgainEveryCopyItHasNotJustTaken)
{
    Fixture f;
    auto write = [&f](const char* name, const std::string& text) {
        auto path = f.env.sandbox() / name;
        std::ofstream(path) << text;
        return path;
    };
    auto stamped = write("stamped.js", document("s1", ("[" + campaign("rain1") + "]").c_str()));
    auto unstamped = write("unstamped.js", R"({"version":"1.0","campaigns":[)" + campaign("rain2") + "]}");
    auto statements = [&f] { return f.service->database()->statementCount(); };

    EXPECT_TRUE(f.service->updateServiceFromFile(stamped));
    EXPECT_EQ("s1", f.service->currentLoadSet().value_or(""));
    auto taken = statements();
    EXPECT_TRUE(f.service->updateServiceFromFile(stamped));
    EXPECT_EQ(taken, statements());

    // Another document taken in between: the same bytes are then a change, and read again.
    EXPECT_TRUE(f.take(document("s2", "[]")));
    EXPECT_EQ(0u, f.rows());
    EXPECT_TRUE(f.service->updateServiceFromFile(stamped));
    f.env.runUntilIdle();
    EXPECT_EQ("s1", f.service->currentLoadSet().value_or(""));
    EXPECT_EQ(1u, f.rows());

    // Without a stamp a document is taken each time it comes, so its bytes are never passed over.
    for (int round = 0; round < 2; ++round) {
        auto before = statements();
        EXPECT_TRUE(f.service->updateServiceFromFile(unstamped));
        f.env.runUntilIdle();
        EXPECT_LT(before, statements());
        EXPECT_FALSE(f.service->currentLoadSet());
    }
    // Bytes that differ from the taken ones are read, and a broken copy refused.
    EXPECT_TRUE(f.service->updateServiceFromFile(stamped));
    EXPECT_FALSE(f.service->updateServiceFromFile(write("broken.js", document("s1", "[").c_str())));
    EXPECT_TRUE(f.service->updateServiceFromFile(stamped));
    EXPECT_EQ(1u, f.rows());
}

TEST(KZSponsoredBackgroundServiceFile, RefreshesHourlyFromItsAddressAndEntryOneInDiagnosticMode)
{
    Fixture f;
    KZServiceManager::sharedInstance()->startServices();
    f.env.runUntilIdle();
    ASSERT_EQ(1u, f.transport->pendingRequests().size());
    EXPECT_EQ(kEntry0, f.transport->pendingRequests().front().url());
    EXPECT_EQ(KZFileBasedService::ServerDocument::OnItsWay, f.service->serverDocument());
    // The campaigns' pictures are fetched as the store's own work, which outlives the document's
    // and which a wait for the pictures hears.
    std::vector<platform::Progress::ActivityId> picturesSentIn;
    auto bytes = KZSponsoredBackgroundTestSupport::drawnPicture("campaign")->jpegData(0.8);
    f.transport->setResponder([&picturesSentIn, body = std::string(bytes.begin(), bytes.end())](
                                  const platform::HTTPRequest& request) -> std::optional<FakeTransport::Answer> {
        if (!request.url().path().starts_with("/img/"))
            return std::nullopt;
        picturesSentIn.push_back(platform::Progress::current());
        FakeTransport::Answer answer;
        answer.body = body;
        return answer;
    });
    f.transport->respondToNext(
        FakeTransport::Answer::json(document("hourly", ("[" + campaign("rain2") + "]").c_str())));
    f.env.runUntilIdle();
    EXPECT_EQ("hourly", f.service->currentLoadSet().value_or(""));
    EXPECT_EQ(KZFileBasedService::ServerDocument::Taken, f.service->serverDocument());
    ASSERT_EQ(1u, picturesSentIn.size());
    ASSERT_TRUE(f.service->database());
    EXPECT_EQ(f.service->database()->pictureWork(), picturesSentIn[0]);
    EXPECT_NE(platform::Progress::kNone, picturesSentIn[0]);
    EXPECT_EQ(1u, f.rows());

    f.env.fastForwardBy(3600);
    ASSERT_EQ(1u, f.transport->pendingRequests().size());
    EXPECT_EQ(kEntry0, f.transport->pendingRequests().front().url());
    f.transport->respondToNext({ 404, {}, {}, 0, std::nullopt });
    f.env.runUntilIdle();
    EXPECT_EQ(KZFileBasedService::ServerDocument::Failed, f.service->serverDocument());

    KZServiceManager::sharedInstance()->setDiagnosticModeEnabled(true);
    f.service->setCurrentMode(1);
    f.env.runUntilIdle();
    ASSERT_EQ(1u, f.transport->pendingRequests().size());
    EXPECT_EQ(kEntry1, f.transport->pendingRequests().front().url());
    f.transport->respondToNext({ 404, {}, {}, 0, std::nullopt });
    f.env.runUntilIdle();
}

} // namespace
