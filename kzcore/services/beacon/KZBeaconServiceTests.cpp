/*
 * Runs the beacon service against a fake transport and a sandbox, checking log lines, files and
 * request counts. One test takes it through registration, start, a refused download and the next
 * hourly refresh; the other checks that start and emit throw when no data source is alive. The
 * service holds its source weakly, so each test controls the source's lifetime through its own
 * shared pointer.
 */
#include "kzcore/services/beacon/KZBeaconService.h"
#include "kzcore/services/store/KZServiceTestInfo.h"
#include "platform/base/Exception.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using platform::TestEnvironment;

class TokenSource : public KZTokenDatasource {
public:
    std::string valueForToken(const std::string&) override { return "value"; }
};

TEST(KZBeaconService, StartsWithItsDatasourceAndRefusesEveryDocument)
{
    // The environment supplies the sandbox, the log, the transport and the clock that the rest of
    // the test reads, so it has to exist before the service does.
    TestEnvironment env;
    KZServiceTestInfo::installWithAddresses(
        env.sandbox(), "4.1", { { "KZBeaconService", "http://127.0.0.1:9/beacons.js" } }, true);
    auto service = KZBeaconService::sharedInstance();
    EXPECT_TRUE(env.log().contains("Registering Service: KZ Beacon Service"));
    // The shipped first copy is read and refused: the service keeps no configuration.
    EXPECT_TRUE(env.log().contains("Unable to load default configuration:"));
    EXPECT_FALSE(std::filesystem::exists(service->configurationPath()));

    // This local pointer must live to the end of the test: the service keeps only a weak
    // reference, and both the start and the second emitBeacon assert that the source is still
    // there.
    auto datasource = std::make_shared<TokenSource>();
    service->setDatasource(datasource);
    EXPECT_EQ(datasource, service->datasource());
    service->emitBeacon("launch");
    KZServiceManager::sharedInstance()->startServices();
    env.runUntilIdle();
    EXPECT_EQ(KZServiceStateStarted, service->state());
    EXPECT_TRUE(env.log().contains("Starting Service: KZ Beacon Service"));
    // The start's refresh downloads the document, which is refused and deleted like the first copy.
    ASSERT_EQ(1u, env.transport()->requestCount());
    EXPECT_EQ("http://127.0.0.1:9/beacons.js", env.transport()->lastRequest()->url());
    // The body is well-formed JSON sent with status 200, so the refusal comes from
    // updateServiceWithJSON returning false and not from a failed transfer or parse.
    ASSERT_TRUE(
        env.transport()->respond(env.transport()->lastRequest()->identifier, 200, R"({"version":"1.0","beacons":[]})"));
    env.runUntilIdle();
    EXPECT_TRUE(env.log().contains("Unable to load new configuration, removing it"));
    EXPECT_FALSE(std::filesystem::exists(service->downloadPath()));
    EXPECT_FALSE(std::filesystem::exists(service->configurationPath()));

    // Another hour brings another download and nothing else: a beacon sends nothing.
    service->emitBeacon("launch");
    // 3600 seconds matches the "1h" refresh rule set in the constructor, so the request count goes
    // from 1 to 2; the emitBeacon just before adds none.
    env.fastForwardBy(3600);
    EXPECT_EQ(2u, env.transport()->requestCount());
}

TEST(KZBeaconService, WithoutADatasourceStartAndEmitFailTheContract)
{
    TestEnvironment env;
    KZServiceTestBundle::install(env.sandbox(), "4.1");
    auto service = KZBeaconService::sharedInstance();
    EXPECT_THROW(service->emitBeacon("launch"), platform::AssertionFailure);
    // Called directly, without the service manager; the assertion comes ahead of the base class's
    // own start work.
    EXPECT_THROW(service->serviceWillStart(platform::Value()), platform::AssertionFailure);

    // A data source that went away counts as none.
    auto datasource = std::make_shared<TokenSource>();
    service->setDatasource(datasource);
    // Drops the only owner, so locking the service's weak pointer now gives null.
    datasource.reset();
    EXPECT_THROW(service->emitBeacon("launch"), platform::AssertionFailure);
}

} // namespace
