/*
 * Drives the weather service and its two clients against a fake transport, inside a test
 * environment that owns the clock, the run loop and the sandbox. The fixture installs a main
 * bundle with an API key before each test, because the PV3 client takes its key from there when it
 * is made. A typical test starts a look-up, runs the loop so that the request reaches the
 * transport, gives an answer, and runs the loop again so that the closures are called. The
 * closures write into an Outcome held by the test, which then checks counts, values, the cache and
 * the log.
 */
#include "kzcore/weather/KZWeatherSystemsService.h"

#include "kzcore/cache/KZCacheService.h"
#include "kzcore/services/KZServiceManager.h"
#include "kzcore/services/network/KZNetworkService.h"
#include "kzcore/services/units/KZUnitsOfMeasureService.h"
#include "platform/base/Exception.h"
#include "platform/foundation/Bundle.h"
#include "platform/intl/Locale.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/PropertyList.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// The expected request addresses below spell this text out again, so both must change together.
// The failure test also searches the log for it.
constexpr const char* kSampleKey = "sample-core-weather-data-api-key";
// Its type and key match the usual look-up (1, "USGA0028"), which is also the pair the cache is
// asked for afterwards.
constexpr const char* kPlace = R"({"key": "USGA0028", "type": 1, "name": "Atlanta, GA", "countryCode": "US"})";

class KZWeatherSystemsTest : public ::testing::Test {
protected:
    // Declared as a member of the fixture, so it is ready before the constructor body writes the
    // bundle into its sandbox.
    platform::TestEnvironment env;

    KZWeatherSystemsTest() { installMainBundle(kSampleKey); }

    // Without a key the entry is left out altogether rather than written empty. A second call
    // overwrites the same Info.plist and sets the bundle path again, which is how a test replaces
    // the bundle from the constructor.
    void installMainBundle(const std::optional<std::string>& apiKey)
    {
        auto folder = env.sandbox() / "Norvane.app";
        std::filesystem::create_directories(folder);
        platform::Value::Dictionary info;
        info.set("CFBundleIdentifier", "com.norvane.tests");
        if (apiKey)
            info.set(KZPV3Client::kAPIKeyInfoDictionaryKey, *apiKey);
        auto bytes = platform::PropertyList::write(platform::Value(info), platform::PropertyList::Format::XML);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the bundle path is set.
        std::ofstream(folder / "Info.plist", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        platform::Bundle::setMainBundlePath(folder);
    }

    static platform::FakeTransport::Answer json(std::string body, int status = 200)
    {
        platform::FakeTransport::Answer answer;
        answer.statusCode = status;
        answer.body = std::move(body);
        answer.headers.set("Content-Type", "application/json");
        return answer;
    }

    // What a look-up handed to its closures.
    struct Outcome {
        // Counters rather than flags, so that a closure called twice, or both closures called for
        // one look-up, would show.
        int successes { 0 };
        int failures { 0 };
        std::shared_ptr<KZLocation> location;
        platform::Value hyperlocal;
        std::optional<platform::Error> error;
    };

    // Both closures hold the outcome by reference, so it must outlive the delivery of the answer.
    // A cached place changes it before this call returns; a requested one only when the loop runs.
    void lookUp(int32_t type, const std::string& key, Outcome& outcome)
    {
        KZWeatherSystemsService::sharedInstance()->locationWithTypeKeySuccessFailure(
            type, key,
            [&outcome](const std::shared_ptr<KZLocation>& location) {
                ++outcome.successes;
                outcome.location = location;
            },
            [&outcome](const platform::Error& error) {
                ++outcome.failures;
                outcome.error = error;
            });
    }
};

TEST_F(KZWeatherSystemsTest, ClientsAreMadeOnlyForTheFourModes)
{
    for (int32_t mode = 0; mode < 4; ++mode) {
        auto pv3 = KZPV3Client::clientForServer(mode);
        auto rlz = KZRLZClient::clientForServer(mode);
        EXPECT_EQ(pv3->baseURL().absoluteString(), KZPV3Client::servers()[mode]);
        EXPECT_EQ(rlz->baseURL().absoluteString(), KZRLZClient::servers()[mode]);
        // The PV3 client shares the queue of the network service, while the RLZ client must work
        // on a queue other than that one.
        EXPECT_EQ(pv3->operationQueue(), KZNetworkService::sharedInstance()->queue());
        EXPECT_NE(rlz->operationQueue(), KZNetworkService::sharedInstance()->queue());
    }
    // One side is made a std::string so that the texts are compared, not two pointers.
    EXPECT_EQ(KZRLZClient::servers()[0], std::string(KZPV3Client::servers()[0]));

    // The reason prints the mode as an unsigned 32-bit number, so -1 appears as 4294967296 - 1 =
    // 4294967295. The values 4 and -1 lie just outside the valid range 0 to 3 on either side.
    const std::pair<int32_t, const char*> invalid[] = {
        { 4, "Server Type 4 is not at least 0 and less than 4" },
        { -1, "Server Type 4294967295 is not at least 0 and less than 4" },
    };
    for (auto& [mode, reason] : invalid) {
        // The unary plus turns each lambda into a plain function pointer. The two lambdas have
        // different types and could not share one initializer list otherwise.
        for (auto make : { +[](int32_t m) { KZPV3Client::clientForServer(m); },
                 +[](int32_t m) { KZRLZClient::clientForServer(m); } }) {
            try {
                make(mode);
                FAIL() << mode;
            } catch (const platform::Exception& exception) {
                EXPECT_EQ(exception.name(), "Invalid Parameter Exception");
                EXPECT_EQ(exception.reason(), reason);
            }
        }
    }
}

TEST_F(KZWeatherSystemsTest, TheClientNeedsItsKeyFromTheInfoPlist)
{
    // Replaces the bundle from the constructor with one that lacks the key. The assertion is
    // expected when the client is made, before any request.
    installMainBundle(std::nullopt);
    try {
        KZPV3Client::clientForServer(0);
        FAIL();
    } catch (const platform::AssertionFailure& failure) {
        EXPECT_EQ(failure.reason(), "PV3 API Key is required");
    }
}

TEST_F(KZWeatherSystemsTest, EveryRequestCarriesTheKeyTheLocaleAndTheUnitsInUse)
{
    auto client = KZPV3Client::clientForServer(0);
    EXPECT_EQ(client->apiKey(), kSampleKey);
    EXPECT_EQ(client->localeIdentifier(), "en_US");

    const std::pair<int32_t, const char*> units[] = { { 0, "e" }, { 1, "m" }, { 2, "h" } };
    for (auto& [uom, letter] : units) {
        // The client is not rebuilt between rounds, so the units must be read afresh each time the
        // parameters are put together.
        KZUnitsOfMeasureService::sharedInstance()->setUom(uom);
        auto parameters = client->parametersUsingDictionary(std::nullopt);
        // Comparing the whole dictionary also catches a parameter that should not be there.
        EXPECT_EQ(platform::Value(parameters),
            platform::Value::makeDictionary({ { "key", kSampleKey }, { "locale", "en_US" }, { "units", letter } }));
    }

    // A caller's own values win over the standard ones: "fr_FR" replaces "en_US", and "extra" is
    // added to key, locale and units, which makes four entries.
    platform::Value::Dictionary own;
    own.set("locale", "fr_FR");
    own.set("extra", 5);
    auto parameters = client->parametersUsingDictionary(own);
    EXPECT_EQ(parameters["locale"], platform::Value("fr_FR"));
    EXPECT_EQ(parameters["extra"], platform::Value(5));
    EXPECT_EQ(parameters.size(), 4u);
    EXPECT_EQ(KZPV3Client::pathWithCommandFormat("loc/%@:%u.js", "USGA0028", 1u), "/kzdata/loc/USGA0028:1.js");
}

TEST_F(KZWeatherSystemsTest, APlaceIsRequestedOnceAndThenAnsweredFromTheCacheUntilItIsStale)
{
    auto service = KZWeatherSystemsService::sharedInstance();
    EXPECT_EQ(service->name(), "KZ Weather Systems Service");
    EXPECT_EQ(service->maximumNumberOfModes(), 4u);
    ASSERT_TRUE(service->pv3Client());
    ASSERT_TRUE(service->rlzClient());

    Outcome first;
    lookUp(1, "USGA0028", first);
    // Lets the queued work run so that the transport has the request before it is inspected.
    env.runUntilIdle();
    auto request = env.transport()->lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url(),
        "http://127.0.0.1:8080/kzdata/loc/USGA0028:1.js?key=sample-core-weather-data-api-key"
        "&locale=en_US&units=e");
    EXPECT_EQ(request->request.headers().value("Accept"), "application/json");
    env.transport()->respond(request->identifier, json(kPlace));
    // Answering is not enough to call the closure: the success is delivered through the main
    // queue, so it waits for the next run of the loop.
    EXPECT_EQ(first.successes, 0);
    env.runUntilIdle();
    ASSERT_EQ(first.successes, 1);
    EXPECT_EQ(first.failures, 0);
    EXPECT_EQ(first.location->name(), "Atlanta, GA");
    // The cache files a place under its class name and the list of type and key. It is compared by
    // pointer, so the cache must give back the very object that the closure received.
    EXPECT_EQ(service->cache()->objectOfTypeIdentifiedBy("KZLocation", { 1, "USGA0028" }), first.location);

    // From the cache: at once, on the calling turn, without a request.
    env.advanceClock(1440 * 60);
    Outcome cached;
    lookUp(1, "USGA0028", cached);
    // Checked without running the loop, which proves that the cached answer came before the call
    // returned.
    EXPECT_EQ(cached.successes, 1);
    EXPECT_EQ(cached.location, first.location);
    EXPECT_EQ(env.transport()->requestCount(), 1u);

    // At exactly 1440 * 60 = 86400 seconds the place was still fresh. This one second more, 86401
    // in all, makes it stale, so the limit itself counts as valid.
    env.advanceClock(1);
    Outcome stale;
    lookUp(1, "USGA0028", stale);
    env.runUntilIdle();
    // The stale place is not handed out while the new request is still waiting for its answer.
    EXPECT_EQ(stale.successes, 0);
    EXPECT_EQ(env.transport()->requestCount(), 2u);
    env.transport()->respondToNext(json(kPlace));
    env.runUntilIdle();
    EXPECT_EQ(stale.successes, 1);
}

TEST_F(KZWeatherSystemsTest, AChangeOfModeRebuildsTheClientsAndEmptiesTheCache)
{
    auto service = KZWeatherSystemsService::sharedInstance();
    // With the answer set in advance, a single run of the loop completes the whole look-up.
    env.transport()->setAnswerForPath("/kzdata/loc/USGA0028:1.js", json(kPlace));
    Outcome first;
    lookUp(1, "USGA0028", first);
    env.runUntilIdle();
    ASSERT_EQ(first.successes, 1);
    // Holding the old client keeps its address in use, so a different pointer below really means a
    // new client.
    auto oldClient = service->pv3Client();

    service->setCurrentMode(3);
    KZServiceManager::sharedInstance()->setDiagnosticModeEnabled(true);
    EXPECT_NE(service->pv3Client(), oldClient);
    EXPECT_EQ(service->pv3Client()->baseURL().absoluteString(), KZPV3Client::servers()[3]);
    EXPECT_EQ(service->rlzClient()->baseURL().absoluteString(), KZRLZClient::servers()[3]);

    Outcome again;
    lookUp(1, "USGA0028", again);
    env.runUntilIdle();
    // The clock has not moved, so the first place would still be fresh. A second request therefore
    // shows that the mode change emptied the cache.
    ASSERT_EQ(env.transport()->requestCount(), 2u);
    EXPECT_EQ(env.transport()->lastRequest()->request.url().host(), "127.0.0.1");
    EXPECT_NE(env.transport()->lastRequest()->url().find(":8083/kzdata/loc/USGA0028:1.js"), std::string::npos);
    env.transport()->respondToNext(json(kPlace));
    env.runUntilIdle();

    // The mode count itself is no server: production serves instead.
    service->setCurrentMode(4);
    EXPECT_EQ(service->pv3Client()->baseURL().absoluteString(), KZPV3Client::servers()[0]);
    EXPECT_TRUE(
        env.log().contains("Unable to find server # 4 for KZ Weather Systems Service; using production value."));
}

TEST_F(KZWeatherSystemsTest, FailuresAndUnusableAnswersReachTheFailureClosureWithTheKeyMasked)
{
    // Only the first answer fails by its status. The others arrive with status 200 and fail on
    // their content: a list without a place, a type that is text, an empty dictionary, an error
    // message, and a place with an empty key.
    const std::pair<platform::FakeTransport::Answer, int> answers[] = {
        { json(R"({"error": "down"})", 500), platform::URLError::BadServerResponse },
        { json(R"(["not a place"])"), platform::URLError::CannotDecodeContentData },
        { json(R"({"Location": {"type": "one"}})"), platform::URLError::CannotDecodeContentData },
        { json("{}"), platform::URLError::CannotDecodeContentData },
        { json(R"({"error": "No such place"})"), platform::URLError::CannotDecodeContentData },
        { json(R"([{"Location": {"key": ""}}])"), platform::URLError::CannotDecodeContentData },
    };
    for (auto& [answer, code] : answers) {
        // Each round starts with an empty cache, so that a request is made, and an empty log, so
        // that a line found later belongs to this round.
        KZCacheService::sharedInstance()->clearCache();
        env.log().clear();
        Outcome outcome;
        lookUp(1, "USGA0028", outcome);
        env.runUntilIdle();
        env.transport()->respondToNext(answer);
        env.runUntilIdle();
        EXPECT_EQ(outcome.successes, 0);
        ASSERT_EQ(outcome.failures, 1) << answer.body;
        EXPECT_EQ(outcome.error->code, code) << answer.body;
        EXPECT_TRUE(env.log().contains("Error making network request to")) << answer.body;
        // The request address carries the key as a parameter, and the logged error names that
        // address, so the key must be masked before the line is written.
        EXPECT_FALSE(env.log().contains(kSampleKey));
        EXPECT_FALSE(KZCacheService::sharedInstance()->objectOfTypeIdentifiedBy("KZLocation", { 1, "USGA0028" }))
            << "nothing is cached: " << answer.body;
    }

    // The aggregate form of the answer, a list holding the place under "Location", is read too.
    Outcome aggregate;
    // The last round left nothing in the cache, so this look-up goes to the transport without
    // clearing it again.
    lookUp(1, "USGA0028", aggregate);
    env.runUntilIdle();
    env.transport()->respondToNext(json(std::string(R"([{"Location": )") + kPlace + "}]"));
    env.runUntilIdle();
    ASSERT_EQ(aggregate.successes, 1);
    EXPECT_EQ(aggregate.location->key(), "USGA0028");

    // Without a failure closure the failure is still logged, and nothing else happens.
    KZCacheService::sharedInstance()->clearCache();
    KZWeatherSystemsService::sharedInstance()->locationWithTypeKeySuccessFailure(
        1, "USGA0028", [](const std::shared_ptr<KZLocation>&) { FAIL(); }, nullptr);
    env.runUntilIdle();
    // Cleared after the request has gone out and before it fails, so the line found below can only
    // come from the failure.
    env.log().clear();
    env.transport()->fail(env.transport()->lastRequest()->identifier);
    env.runUntilIdle();
    EXPECT_TRUE(env.log().contains("Error making network request to"));
}

TEST_F(KZWeatherSystemsTest, WrongArgumentsFailBeforeAnythingIsAskedAndKeysAreEscaped)
{
    auto service = KZWeatherSystemsService::sharedInstance();
    Outcome outcome;
    try {
        // The assertion is thrown to the caller from the call itself; it does not go through the
        // failure closure.
        lookUp(1, "", outcome);
        FAIL();
    } catch (const platform::AssertionFailure& failure) {
        EXPECT_EQ(failure.reason(), "Key cannot be empty");
    }
    EXPECT_THROW(
        service->locationWithTypeKeySuccessFailure(1, "USGA0028", nullptr, nullptr), platform::AssertionFailure);
    EXPECT_THROW(service->hyperlocalDataForGeographicLocationSuccessFailure(
                     std::nullopt, [](const platform::Value&) {}, nullptr),
        platform::AssertionFailure);
    // None of the three refused calls may have sent anything, and the count of 1 below relies on
    // this zero.
    EXPECT_EQ(env.transport()->requestCount(), 0u);

    // The slashes, question mark, equals sign and ampersand must be escaped, so that the key stays
    // one path segment and adds no parameters. Dots are kept: "../../admin" becomes
    // "..%2F..%2Fadmin".
    lookUp(4, "../../admin?x=1&y", outcome);
    env.runUntilIdle();
    ASSERT_EQ(env.transport()->requestCount(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(env.transport()->lastRequest()->url().rfind(
                  "http://127.0.0.1:8080/kzdata/loc/..%2F..%2Fadmin%3Fx%3D1%26y:4.js?key=", 0),
        0u);
    env.transport()->respondToNext(json(kPlace));
    env.runUntilIdle();
}

TEST_F(KZWeatherSystemsTest, ANewDeviceLocaleReachesTheNextRequest)
{
    auto client = KZPV3Client::clientForServer(0);
    platform::Locale::setCurrentForTesting("de_DE");
    platform::Locale::setPreferredLanguagesForTesting({ "de" });
    // Changing the device locale alone has no effect on the client, which keeps the identifier it
    // has until the notification is posted.
    EXPECT_EQ(client->localeIdentifier(), "en_US");
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        KZPV3Client::kCurrentLocaleDidChangeNotification);
    EXPECT_EQ(client->localeIdentifier(), "de_DE");
    EXPECT_EQ(client->parametersUsingDictionary(std::nullopt)["locale"], platform::Value("de_DE"));

    // Counted while the client still observes. Releasing it must take away exactly one
    // observation, so no notification is left pointing at a destroyed client.
    auto observations = platform::NotificationCenter::defaultCenter()->observationCount();
    client.reset();
    EXPECT_EQ(platform::NotificationCenter::defaultCenter()->observationCount(), observations - 1);
}

TEST_F(KZWeatherSystemsTest, TheHyperlocalDataOfAPositionIsTheAnswersDictionary)
{
    auto service = KZWeatherSystemsService::sharedInstance();
    platform::Location fix({ 33.749, -84.388 }, 65, platform::Date(env.now()));
    Outcome outcome;
    // Both rounds write into the same outcome, so the counts below add up over the two look-ups.
    auto lookUpHyperlocal = [&] {
        service->hyperlocalDataForGeographicLocationSuccessFailure(
            fix,
            [&outcome](const platform::Value& data) {
                ++outcome.successes;
                outcome.hyperlocal = data;
            },
            [&outcome](const platform::Error& error) {
                ++outcome.failures;
                outcome.error = error;
            });
    };

    lookUpHyperlocal();
    env.runUntilIdle();
    auto request = env.transport()->lastRequest();
    ASSERT_TRUE(request);
    // The position follows the standard parameters, written with six decimals: 33.749 becomes
    // 33.749000.
    EXPECT_EQ(request->url(),
        "http://127.0.0.1:8080/kzdata/LBSAds/get.js?key=sample-core-weather-data-api-key"
        "&locale=en_US&units=e&lat=33.749000&lng=-84.388000");
    env.transport()->respondToNext(json(R"({"zone": [{"value": "A1"}, {"value": "B2"}]})"));
    env.runUntilIdle();
    ASSERT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.hyperlocal["zone"][1]["value"], platform::Value("B2"));

    // The same position again goes back to the transport instead of being answered from the first
    // result. This time a list arrives where a dictionary is needed, so only the failure count
    // rises.
    lookUpHyperlocal();
    env.runUntilIdle();
    env.transport()->respondToNext(json(R"([1, 2])"));
    env.runUntilIdle();
    EXPECT_EQ(outcome.successes, 1);
    ASSERT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error->code, platform::URLError::CannotDecodeContentData);
}

} // namespace
