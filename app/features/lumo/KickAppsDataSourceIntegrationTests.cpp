/*
 * Signs in through a KickAppsDataSource over real sockets and then uses the token it kept to ask
 * for the media list. Replies come to a recording delegate while the test environment's loop runs,
 * so each step waits for either a result or a failure. The shared transport is global state: it
 * must be in place before the first request, and it is cleared at the end.
 */
#include "app/features/lumo/KickAppsDataSource.h"

#include "app/features/lumo/LMAsset.h"
#include "app/features/lumo/LumoTestStore.h"
#include "platform/net/CurlTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "tools/sampleservice/SampleDataService.h"

#include <gtest/gtest.h>

namespace {

// Keeps the content of successes but only counts failures, so a wait can end on either outcome.
class Recorder : public LumoDataSourceDelegate {
public:
    void loginSuccessful(const platform::Value::Dictionary& values) override { signIns.push_back(values); }
    void loginFailed(const platform::Value::Dictionary&) override { ++failures; }
    void fetchingAssetsSuccessful(const LumoAssetList& list) override { lists.push_back(list); }
    std::vector<platform::Value::Dictionary> signIns;
    std::vector<LumoAssetList> lists;
    int failures { 0 };
};

} // namespace

// Sign-in and the media list over libcurl against the sample service's https listener, its
// certificate trusted only through the CA file, with verification on.
TEST(KickAppsDataSourceIntegration, SignsInAndListsMediaOverVerifiedHttps)
{
    platform::TestEnvironment env;
    auto store = LumoTestStore::install();
    SampleDataService service;
    ASSERT_TRUE(service.start());
    auto caFile = env.sandbox() / "tmp" / "sample-ca.pem";
    ASSERT_TRUE(service.writeCertificateFile(caFile));
    // The CA file must be written before this, as the transport is given its path here.
    platform::Transport::setShared(platform::CurlTransport::create({ .caFile = caFile }));

    auto dataSource = std::make_shared<KickAppsDataSource>();
    // Only the two addresses are replaced; the rest of the default configuration stays in force.
    auto configuration = dataSource->configuration();
    configuration.soapEndpoint = service.secureBaseURL() + "/soap/KaSoapSvc";
    configuration.restBaseURL = service.secureBaseURL() + "/rest";
    dataSource->setConfiguration(configuration);
    auto recorder = std::make_shared<Recorder>();
    dataSource->setDatasourceDelegate(recorder);

    // The SOAP requests have their 1 s time-out; a loaded machine may need a second try.
    for (int attempt = 0; attempt < 3 && recorder->signIns.empty(); ++attempt) {
        dataSource->loginWithUsernameAndPassword(std::string("wes"), std::string("sample-password"));
        ASSERT_TRUE(env.runUntil([&] { return recorder->signIns.size() + recorder->failures > 0; }, 30));
        // Without the reset, an old failure would end the next attempt's wait at once.
        recorder->failures = 0;
    }
    ASSERT_EQ(recorder->signIns.size(), 1u);
    EXPECT_EQ(recorder->signIns[0].optionalString("restApiToken"), "sample-towken");
    EXPECT_EQ(recorder->signIns[0].optionalString("userName"), "wes");
    EXPECT_EQ(recorder->signIns[0].optionalString("userId"), "1002");

    for (int attempt = 0; attempt < 3 && recorder->lists.empty(); ++attempt) {
        // The token comes from the data source itself, so this also checks that sign-in stored it.
        dataSource->getAssetsForUserAssetTypeToken("wes", "photo", dataSource->token());
        ASSERT_TRUE(env.runUntil([&] { return recorder->lists.size() + recorder->failures > 0; }, 30));
        recorder->failures = 0;
    }
    ASSERT_EQ(recorder->lists.size(), 1u);
    ASSERT_EQ(recorder->lists[0].size(), 2u);
    EXPECT_EQ(recorder->lists[0][1]->type(), "video");
    auto requests = service.requestsForPath("/soap/KaSoapSvc");
    ASSERT_FALSE(requests.empty());
    // A retry may have sent several sign-ins, so the newest is the one checked.
    EXPECT_EQ(requests.back().headers.value("Content-Type"), "text/xml; charset=utf-8");
    platform::Transport::setShared(nullptr);
}
