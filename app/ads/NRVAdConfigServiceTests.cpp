#include "app/ads/NRVAdConfigService.h"

#include "app/ads/NRVAdConfig.h"
#include "app/ads/NRVAdSlot.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVRemoteServiceTestBundle.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace NRVRemoteServiceTestBundle;

namespace {

constexpr const char* kProduction = "http://127.0.0.1:8080/ads/config.json";
constexpr const char* kTest = "http://127.0.0.1:8080/ads/test/config.json";
constexpr const char* kFirstCopy = R"({"adSlots": [{"slotName": "first.copy", "adUnitSuffix": "/f"}]})";

void installBundle(platform::TestEnvironment& env, const std::string& firstCopy = kFirstCopy)
{
    install(env.sandbox(), "4.2", { { "NRVAdConfigService", { kProduction, kTest } } },
        { { "NRVAdConfigService.json", firstCopy } });
}

std::string firstSlotName(const std::shared_ptr<NRVAdConfigService>& service)
{
    auto config = service->adConfig();
    if (!config)
        return "(no configuration)";
    if (config->adSlots().empty())
        return "(no slots)";
    return config->adSlots()[0]->slotName().value_or("(no name)");
}

// Refreshes and answers the download with the body; answers the address asked.
std::string download(
    platform::TestEnvironment& env, const std::shared_ptr<NRVAdConfigService>& service, const std::string& body)
{
    service->refresh();
    env.runUntilIdle();
    auto request = env.transport()->lastRequest();
    if (!request)
        return "(no request)";
    env.transport()->respond(request->identifier, 200, body);
    env.runUntilIdle();
    return request->url();
}

} // namespace

TEST(NRVAdConfigService, StartsFromTheFirstCopyAndIsReadyAtOnce)
{
    platform::TestEnvironment env;
    installBundle(env);
    auto service = NRVAdConfigService::sharedInstance();
    EXPECT_TRUE(service->ready());
    EXPECT_FALSE(service->adConfig());
    env.runUntilIdle();
    EXPECT_EQ(firstSlotName(service), "first.copy");
    EXPECT_EQ(readFile(service->fullyQualifiedPathToCachedFile()), kFirstCopy);
    EXPECT_EQ(service->fullyQualifiedPathToCachedFile().filename(), "NRVAdConfigService.json");
}

TEST(NRVAdConfigService, OnlyAJSONObjectReplacesTheConfiguration)
{
    platform::TestEnvironment env;
    installBundle(env);
    auto service = NRVAdConfigService::sharedInstance();
    env.runUntilIdle();

    EXPECT_EQ(download(env, service, R"({"adSlots": [{"slotName": "downloaded"}]})"), kProduction);
    EXPECT_EQ(firstSlotName(service), "downloaded");
    auto kept = service->adConfig();

    struct Case {
        const char* name;
        const char* body;
        const char* logged;
    };
    const Case cases[] = {
        { "not JSON", "<html>busy</html>", "Error parsing JSON: " },
        { "an array", "[1, 2]", "not an object" },
        { "a string", "\"text\"", "not an object" },
        { "cut short", R"({"adSlots": [)", "Error parsing JSON: " },
    };
    auto lastGood = readFile(service->fullyQualifiedPathToCachedFile());
    for (auto& test : cases) {
        download(env, service, test.body);
        EXPECT_EQ(service->adConfig(), kept) << test.name;
        EXPECT_TRUE(env.log().contains(test.logged)) << test.name;
        // Checked before it replaces anything: the last good copy stays on disk for the next start.
        EXPECT_EQ(readFile(service->fullyQualifiedPathToCachedFile()), lastGood) << test.name;
    }
    EXPECT_TRUE(env.log().contains("Unable to load remote file: "));
    // The first copy is not read in place of a damaged download while a configuration is in force.
    EXPECT_FALSE(env.log().contains("try to use local json file"));

    // An unreadable file falls back to the first copy.
    service->loadFromCache(env.sandbox() / "missing.json");
    EXPECT_TRUE(env.log().contains("try to use local json file"));
    EXPECT_EQ(firstSlotName(service), "first.copy");
}

TEST(NRVAdConfigService, ADamagedFileAtStartGivesWayToTheFirstCopy)
{
    // Damaged on disk by something other than a download (downloads are checked first): text that
    // is no configuration, and bytes that are no text at all.
    for (std::string damaged :
        { std::string("garbage from a captive portal"), std::string("\xff\xfe\x00\x81random", 10) }) {
        platform::TestEnvironment env;
        installBundle(env);
        {
            auto service = NRVAdConfigService::sharedInstance();
            env.runUntilIdle();
            writeFile(service->fullyQualifiedPathToCachedFile(), damaged);
        }
        // The next start of the program sets it aside once; the one after finds the first copy.
        for (int start = 0; start < 2; ++start) {
            platform::SingletonRegistry::shared().resetAllForTesting();
            installBundle(env);
            auto service = NRVAdConfigService::sharedInstance();
            env.runUntilIdle();
            EXPECT_EQ(firstSlotName(service), "first.copy");
            EXPECT_EQ(readFile(service->fullyQualifiedPathToCachedFile()), kFirstCopy);
        }
        EXPECT_EQ(env.log().count("The kept file of NRVAdConfigService could not be read"), 1u);
    }
}

TEST(NRVAdConfigService, NoConfigurationWhenNothingCanBeRead)
{
    platform::TestEnvironment env;
    installBundle(env, "not json either");
    auto service = NRVAdConfigService::sharedInstance();
    env.runUntilIdle();
    EXPECT_FALSE(service->adConfig());

    std::filesystem::remove(service->fullyQualifiedPathToCachedFile());
    std::filesystem::remove(env.sandbox() / "Norvane.app" / "NRVAdConfigService.json");
    service->loadFromCache(service->fullyQualifiedPathToCachedFile());
    EXPECT_TRUE(env.log().contains("local json error"));
    EXPECT_FALSE(service->adConfig());
}

TEST(NRVAdConfigService, TestModeIsKeptAndPicksTheTestServerInDiagnosticMode)
{
    platform::TestEnvironment env;
    installBundle(env);
    auto service = NRVAdConfigService::sharedInstance();
    env.runUntilIdle();
    EXPECT_FALSE(service->isInTestMode());
    EXPECT_EQ(service->currentMode(), 0);

    // Setting the flag downloads again, from production while the diagnostic mode is off.
    service->setTestMode(true);
    env.runUntilIdle();
    ASSERT_TRUE(env.transport()->lastRequest());
    EXPECT_EQ(env.transport()->lastRequest()->url(), kProduction);
    EXPECT_EQ(KZServiceDefaults::objectForKey(NRVAdConfigService::kAdsTestModeKey), platform::Value(true));
    EXPECT_EQ(service->currentMode(), 1);
    env.transport()->respond(env.transport()->lastRequest()->identifier, 200, "{}");
    env.runUntilIdle();

    // Turning the diagnostic mode on downloads again, now from the test server.
    NRVMasterService::sharedInstance()->setDiagnosticModeEnabled(true);
    env.runUntilIdle();
    EXPECT_EQ(env.transport()->lastRequest()->url(), kTest);
    env.transport()->respond(env.transport()->lastRequest()->identifier, 200, "{}");
    env.runUntilIdle();

    // The flag survives a restart.
    platform::SingletonRegistry::shared().resetAllForTesting();
    installBundle(env);
    EXPECT_TRUE(NRVAdConfigService::sharedInstance()->isInTestMode());
}
