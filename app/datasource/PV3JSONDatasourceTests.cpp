/*
 * Drives the weather-data client through its public calls and checks both ends: the request that
 * reaches a fake transport, and what callers, cache listeners, the error notification and the log
 * get from a scripted answer. The usual path is to set up a TestEnvironment, replace the bundle if
 * other settings are needed, take the client from its factory, send, and reply with answerLast.
 * The client, the cache and the settings are shared instances, so the environment has to exist
 * before any of them is touched. Where an answer makes the client send a follow-up request, the
 * next answerLast replies to that follow-up, so the order of the replies is part of each scenario.
 */
#include "app/datasource/PV3JSONDatasource.h"

#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/cache/ApplicationCacheTestSupport.h"
#include "app/cache/FileSystemApplicationCache.h"
#include "app/data/NRVBeachAndBoatForecast.h"
#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVError.h"
#include "app/data/NRVFluActivityForecast.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVModelFactory.h"
#include "app/data/NRVPOIList.h"
#include "app/data/NRVTestPlaces.h"
#include "app/data/NRVTropicalStorm.h"
#include "app/data/TropicalStormCacheContainer.h"
#include "app/datasource/NRVDatasourceFactory.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVSettingsService.h"
#include "app/startup/NRVStartupBundle.h"
#include "platform/intl/Locale.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

constexpr const char* kServer = "http://sample.norvane.test";

// A file that can't be opened leaves the stream empty. The EXPECT then marks the test as failed
// and names the file, but the empty text is still returned and the caller goes on with it.
std::string sampleDocument(const std::string& name)
{
    std::ifstream file(std::string(NRV_SOURCE_DIR) + "/resources/sample-data/" + name);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// The application's bundle with some Info.plist keys replaced.
void useBundle(const platform::TestEnvironment& env, const platform::Value& overrides)
{
    // Written into the environment's sandbox, so the source tree is only read. Tests call this
    // before client(); the one that changes bundles midway installs a new client afterwards.
    auto folder = env.sandbox() / "TestBundle.app";
    // A result that tests false means the bundle was made. The ASSERT leaves only this helper, so
    // after a failure the calling test goes on with the folder it had before.
    ASSERT_FALSE(NRVStartupBundle::makeBundle(
        folder, NRVStartupBundle::Sources::inSourceTree(NRV_SOURCE_DIR), overrides, "http://sample.norvane.test"));
    NRVMainBundle::setFolder(folder);
}

// Gives null if the factory holds a datasource of another class. The first test asserts that it
// doesn't; the others use the result unchecked.
std::shared_ptr<PV3JSONDatasource> client()
{
    return std::dynamic_pointer_cast<PV3JSONDatasource>(NRVDatasourceFactory::sharedInstance()->datasource());
}

// Pass std::nullopt for a place without a country; leaving the argument out means "US". With the
// default type the identifier reads key, colon, 1, as in USGA0028:1.
std::shared_ptr<NRVLocationIdentity> place(const std::string& key, std::optional<std::string> country = "US",
    int32_t type = NRVLocationIdentity::kTypeLocationId)
{
    return testPlace(key, std::move(country), type);
}

// A listener of the location-data cache that also notes whether every record reached it on the
// main thread.
struct Listener : RecordingListener {
    Listener()
    {
        // The callback keeps a bare pointer to this listener. A copy would go on updating the flag
        // of the original, so listeners are created in place with make_shared and shared from
        // there.
        onChange = [this](const std::shared_ptr<NRVLocation>&) {
            // Sticky: one record delivered off the main thread turns the flag false, and later
            // records can't turn it back.
            isAlwaysOnMainThread = isAlwaysOnMainThread && platform::isMainThread();
        };
    }
    bool isAlwaysOnMainThread { true };
};

// For a place with nothing stored the registration also sends the place's request, so tests can
// call answerLast straight after this without requesting anything themselves.
std::shared_ptr<Listener> listenTo(const std::shared_ptr<NRVLocationIdentity>& identity)
{
    auto listener = std::make_shared<Listener>();
    ApplicationCacheFactory::sharedInstance()->cache()->startListeningForLocationIdDelegate(identity, listener);
    return listener;
}

std::shared_ptr<NRVLocation> stored(const std::shared_ptr<NRVLocationIdentity>& identity)
{
    return ApplicationCacheFactory::sharedInstance()->cache()->cachedLocation(identity);
}

// Answers the request last sent and lets its answer run.
void answerLast(platform::TestEnvironment& env, platform::FakeTransport::Answer answer)
{
    // The first run lets queued work reach the transport, since a request isn't there yet when the
    // client's call returns. The second run, after the reply, lets parsing, storing, delivery and
    // any follow-up request finish, so callers can check results at once.
    env.runUntilIdle();
    auto request = env.transport()->lastRequest();
    // Ends only this helper when nothing was sent; the calling test continues and fails at its own
    // checks.
    ASSERT_TRUE(request);
    env.transport()->respond(request->identifier, std::move(answer));
    env.runUntilIdle();
}

platform::FakeTransport::Answer answer(int statusCode, std::string text)
{
    platform::FakeTransport::Answer answer;
    answer.statusCode = statusCode;
    answer.body = std::move(text);
    return answer;
}

platform::FakeTransport::Answer body(std::string text) { return answer(200, std::move(text)); }

// A place without any weather. It answers both the fallback request and the coordinate look-up,
// and the record made from it has no current conditions.
constexpr const char* kLocationOnly = R"({"class": "location", "type": 1, "key": "USGA0028", "city": "Atlanta",
    "state": "GA", "countryCode": "US", "country": "United States"})";
constexpr const char* kMarine = R"([{"MarineForecastStations": [{"validDate": 1749988800, "dName": "Bay",
    "sTemp": 80, "wSpeed": 10}], "TideData": [{"key": "A", "tTime": 1749988800, "tType": "H", "tHgt": 1.5}]}])";
// Two entries, the later one first; the flu test expects both to be kept.
constexpr const char* kFlu = R"([{"dateTime": 1749988800, "desc": "Minimal"}, {"dateTime": 1749384000,
    "desc": "Low"}])";
// isActive is the text "true" and not a JSON boolean, and the storm test expects it to count as
// active.
constexpr const char* kStorms = R"([{"id": "AL012025", "name": "Alpha", "isActive": "true"}])";

// The vector's address doubles as the observer's identity, and the callback writes through a
// reference to it. The caller must remove the observer with the same address before the vector
// goes out of scope.
void collectFiredErrors(std::vector<std::shared_ptr<NRVError>>& errors)
{
    platform::NotificationCenter::defaultCenter()->addObserver(
        &errors, kNRVErrorNotificationFired, [&errors](const platform::Notification& notification) {
            errors.push_back(NRVError::errorFromNotification(notification));
        });
}

} // namespace

TEST(PV3JSONDatasource, IsTheClientTheFactoryMakesByName)
{
    platform::TestEnvironment env;
    ASSERT_TRUE(client());
    EXPECT_EQ(client()->className(), "PV3JSONDatasource");
    // No setting was replaced here, so this is the key of the environment's own bundle. Other
    // tests look for the same text in addresses and in the log.
    EXPECT_EQ(client()->apiKey(), "sample-weather-data-api-key");
}

// Every value from outside is one escaped component: none can add a parameter, a path step or
// replace the key.
TEST(PV3JSONDatasource, AddressTableEscapesEveryValue)
{
    platform::TestEnvironment env;
    // The key itself holds & and =, so unescaped it would split into a second parameter. Escaped,
    // s3cret&key=x becomes s3cret%26key%3Dx, which is the tail expected in each address below.
    useBundle(env, platform::Value::makeDictionary({ { "PV3APIKey", "s3cret&key=x" } }));
    auto datasource = client();
    const std::string key = "&key=s3cret%26key%3Dx";
    // The key aims at a parent folder and at a second key parameter, the country at a parameter
    // break. With type 1 the identifier is "../a b&key=evil:1" and is expected as
    // ..%2Fa%20b%26key%3Devil%3A1: the dots stay, but without a plain slash they form no path
    // step.
    auto hostile = place("../a b&key=evil", "U&S");
    auto location = std::make_shared<NRVLocation>();
    location->setKey(std::string("US/FL?1"));
    location->setType(1);
    location->setCountryCode(std::string("US"));

    struct Case {
        const char* name;
        std::function<void()> send;
        std::string address;
        const char* method;
    };
    // Whole addresses are compared, so the order of the parameters counts too. Characters that
    // belong to the address's own pattern stay plain, such as the comma in locType=4,1 and the
    // colon before the 4 of a postal code, while the colon inside a place identifier is escaped as
    // %3A.
    const Case cases[] = {
        { "aggregate", [&] { datasource->requestLocation(hostile); },
            "/kzdata/mobile/mobagg/..%2Fa%20b%26key%3Devil%3A1.js?locale=en_US" + key + "&isoCountry=U%26S", "GET" },
        { "location only", [&] { datasource->requestLocationDataOnlyCountry("x/y:1", std::string("GB")); },
            "/kzdata/loc/x%2Fy%3A1.js?locale=en_US" + key + "&isoCountry=GB", "GET" },
        { "flu", [&] { datasource->retrieveFluActivityDataForLocation(location); },
            "/kzdata/flu/US%2FFL%3F1%3A1.js?locale=en_US" + key + "&isoCountry=US", "GET" },
        { "place search",
            [&] {
                // Each byte of a UTF-8 character is escaped on its own: ã is two bytes and becomes
                // %C3%A3.
                datasource->requestTypeAheadWithSearchStringForNumberOfResultsCallBackObjectCallBackSelector(
                    "São Paulo/&?", 10, nullptr);
            },
            "/kzdata/ta/S%C3%A3o%20Paulo%2F%26%3F.js?max=10&locType=4,1" + key + "&countrySort=US", "GET" },
        { "coordinate",
            [&] { datasource->requestLocationForCoordinatesCallbackObjectCallbackSelector(33.749, -84.388, nullptr); },
            "/kzdata/loc/get.js?lat=33.749000&lng=-84.388000" + key, "GET" },
        { "points of interest",
            [&] {
                datasource->requestPointsOfInterestForTypeQuadKeyUserInfo(
                    3, "0123&what=9", platform::Value::makeDictionary());
            },
            "/kzdata/kzdata/bytile/get.js?what=3&where=0123%26what%3D9" + key, "GET" },
        { "postal code",
            [&] {
                datasource->requestLocationForZipCallbackObjectCallbackSelectorAlternateSearch(
                    "30303/..", nullptr, false);
            },
            "/kzdata/loc/30303%2F..:4.js?key=s3cret%26key%3Dx", "GET" },
        { "storms", [&] { datasource->currentTropicalStormDataWithCallbackObjectCallbackSelector(nullptr); },
            "/kzdata/currtrop/get.js?key=s3cret%26key%3Dx", "GET" },
        { "posts of a place",
            [&] {
                // Without a starting post the tweetId parameter is left out altogether, not sent
                // empty.
                datasource->requestTweetsByLocationCallbackObjectCallbackSelectorStartingTweetID(
                    place("USGA0028"), nullptr, std::nullopt);
            },
            "/kzdata/tweets_loc/USGA0028%3A1.js?numTweets=25" + key, "GET" },
        { "posts of a market from a post",
            [&] {
                // Unescaped, this post id would add a second numTweets of 1000 after the client's
                // own 25. Escaped, it stays one odd value of tweetId.
                datasource->requestTweetsByDMACallbackObjectCallbackSelectorStartingTweetID(
                    "5/24", nullptr, std::string("99&numTweets=1000"));
            },
            "/kzdata/tweets_dma/5%2F24.js?numTweets=25&tweetId=99%26numTweets%3D1000" + key, "GET" },
        { "news feed", [&] { datasource->requestRSSNewsFeedWithCallbackObjectCallbackSelector(nullptr); },
            "/kzdata/articles/get.xml?key=s3cret%26key%3Dx", "GET" },
        { "flag a post", [&] { datasource->flagTweet("12&x=1"); }, "/kzdata/tweet_flag/get.js", "POST" },
    };
    for (auto& c : cases) {
        c.send();
        // Sending is deferred, so the request can be looked up only after the loop has run.
        env.runUntilIdle();
        auto request = env.transport()->lastRequest();
        ASSERT_TRUE(request) << c.name;
        EXPECT_EQ(request->url(), kServer + c.address) << c.name;
        EXPECT_EQ(request->method(), c.method) << c.name;
        // The post's flag carries the key in its form, never in the address.
        if (request->method() == "POST") {
            // The flag row is the only POST in the table, so its body can be written out here. The
            // id "12&x=1" stays one form value, 12%26x%3D1.
            EXPECT_EQ(request->request.body(), "tweetid=12%26x%3D1&key=s3cret%26key%3Dx");
        }
        // Closes the request before the next row starts. Several rows passed a null callback, so
        // this also takes the client through a failed answer with nobody to call.
        answerLast(env, answer(404, ""));
    }
    // One request per row: a 404 must bring neither a retry nor a fallback request, or the count
    // would exceed the number of rows.
    EXPECT_EQ(env.transport()->requestCount(), std::size(cases));
}

TEST(PV3JSONDatasource, LocaleCarriesTheUnitsWhenTheyDifferFromTheLocales)
{
    struct Case {
        const char* locale;
        const char* language;
        uint32_t units;
        const char* expected;
    };
    // Units 0, 1 and 2 stand for imperial, metric and hybrid. The suffix is dropped when the units
    // are the locale's own, which is 0 for en_US and 1 for de_DE. Hybrid is neither locale's
    // default, so it is spelled out for both.
    const Case cases[] = {
        { "en_US", "en", 0, "en_US" },
        { "en_US", "en", 1, "en_US_metric" },
        { "en_US", "en", 2, "en_US_hybrid" },
        { "de_DE", "de", 1, "de_DE" },
        { "de_DE", "de", 0, "de_DE_imperial" },
        { "de_DE", "de", 2, "de_DE_hybrid" },
    };
    for (auto& c : cases) {
        // A new environment for each row, so that the locale and units of one row aren't the
        // starting point of the next.
        platform::TestEnvironment env;
        platform::Locale::setCurrentForTesting(c.locale);
        platform::Locale::setPreferredLanguagesForTesting({ c.language });
        NRVSettingsService::sharedInstance()->setUnitOfMeasureSelection(c.units);
        EXPECT_EQ(PV3JSONDatasource::localeParameter(), c.expected) << c.locale << " " << c.units;
    }
}

TEST(PV3JSONDatasource, ServerFollowsTheDiagnosticModeAndTheDatasourceType)
{
    platform::TestEnvironment env;
    useBundle(env,
        platform::Value::makeDictionary({ { "PV3JSONDatasource",
            platform::Value::makeArray({ "127.0.0.1:8001", "127.0.0.1:8002", "127.0.0.1:8003" }) } }));
    auto datasource = client();
    auto master = NRVMasterService::sharedInstance();
    struct Case {
        bool diagnostic;
        int64_t type;
        const char* server;
    };
    // In diagnostic mode the type is a zero-based index into the three servers: 1 gives 8002 and 2
    // gives 8003. Type 7 lies past the end and falls back to the first server. Outside diagnostic
    // mode the first server is used whatever the type, as the first and last rows show.
    const Case cases[] = {
        { false, 1, "127.0.0.1:8001" },
        { true, 1, "127.0.0.1:8002" },
        { true, 2, "127.0.0.1:8003" },
        { true, 0, "127.0.0.1:8001" },
        { true, 7, "127.0.0.1:8001" },
        { false, 2, "127.0.0.1:8001" },
    };
    for (auto& c : cases) {
        master->setDiagnosticModeEnabled(c.diagnostic);
        datasource->setDatasourceType(c.type);
        EXPECT_EQ(datasource->currentServer(), c.server) << c.diagnostic << " " << c.type;
    }
    // Leaving the diagnostic mode keeps the chosen type for next time.
    EXPECT_EQ(datasource->datasourceType(), 2);
}

TEST(PV3JSONDatasource, WithoutAnAPIKeyNothingIsSentAndTheCallersStillHear)
{
    platform::TestEnvironment env;
    useBundle(env, platform::Value::makeDictionary({ { "PV3APIKey", "" } }));
    auto datasource = client();
    EXPECT_FALSE(datasource->apiKey());
    EXPECT_EQ(env.log().count("Configuration error"), 1u);

    bool heardStorms = false;
    datasource->requestLocation(place("USGA0028"));
    // The flag turns true only if the callback runs and gets null; a call that never comes and a
    // call with a container both leave it false.
    datasource->currentTropicalStormDataWithCallbackObjectCallbackSelector(
        [&](const std::shared_ptr<TropicalStormCacheContainer>& container) { heardStorms = !container; });
    datasource->flagTweet("1");
    env.runUntilIdle();
    EXPECT_EQ(env.transport()->requestCount(), 0u);
    EXPECT_TRUE(heardStorms);
    // A missing key is a fault of configuration, so the user-facing network error must stay unset
    // although the storm caller was told of a failure.
    EXPECT_FALSE(NRVError::errorForCategory(NRVError::kCategoryNetwork));
    // Still the single entry counted before the three calls: the complaint isn't repeated for each
    // request.
    EXPECT_EQ(env.log().count("Configuration error"), 1u);
    EXPECT_FALSE(env.log().contains("Error making network request"));

    // A host that is no host sends nothing either, and says why.
    useBundle(env, platform::Value::makeDictionary({ { "PV3JSONDatasource", platform::Value::makeArray({ "a b" }) } }));
    // Installs a new client after the bundle has changed, so the host is read from the new
    // settings. The variable datasource still points to the earlier client, which is why the call
    // below goes through client().
    NRVDatasourceFactory::sharedInstance()->setDatasource(std::make_shared<PV3JSONDatasource>());
    // Reset first, or the answer heard in the first half would satisfy the check below.
    heardStorms = false;
    client()->currentTropicalStormDataWithCallbackObjectCallbackSelector(
        [&](const std::shared_ptr<TropicalStormCacheContainer>& container) { heardStorms = !container; });
    env.runUntilIdle();
    EXPECT_TRUE(heardStorms);
    EXPECT_EQ(env.transport()->requestCount(), 0u);
    EXPECT_TRUE(env.log().contains("the weather-data host a b gives no address"));
}

TEST(PV3JSONDatasource, PlaceRequestStoresTheRecordAndTellsItsListenersOnTheMainThread)
{
    platform::TestEnvironment env;
    auto datasource = client();
    auto atlanta = place("USGA0028");
    auto listener = listenTo(atlanta);
    // Lets the request made by the registration reach the transport, so that it is already open
    // when the same place is asked for again.
    env.runUntilIdle();
    // The registration asked already; a second request for the same place waits for it.
    datasource->requestLocation(atlanta);
    // A place of the empty type must not cause a request at all. The count of one below therefore
    // covers two rules: the duplicate was held back and the empty place was ignored.
    datasource->requestLocation(place("", std::nullopt, NRVLocationIdentity::kTypeEmpty));
    env.runUntilIdle();
    ASSERT_EQ(env.transport()->requestCount(), 1u);

    answerLast(env, body(sampleDocument("aggregate/USGA0028.json")));
    ASSERT_EQ(listener->records.size(), 1u);
    EXPECT_TRUE(listener->isAlwaysOnMainThread);
    EXPECT_TRUE(listener->records[0]->currentConditions());
    auto record = stored(atlanta);
    ASSERT_TRUE(record);
    // The stored record is compared with the delivered one by its number of hourly entries, so a
    // store that lost part of the forecast would show.
    EXPECT_EQ(record->hourlyForecasts().size(), listener->records[0]->hourlyForecasts().size());

    // Finished requests do not block the next one.
    datasource->requestLocation(atlanta);
    env.runUntilIdle();
    // The second request proves that the mark of an open request is cleared once its answer is in;
    // if it stayed, this place could never be refreshed.
    EXPECT_EQ(env.transport()->requestCount(), 2u);
    answerLast(env, body(sampleDocument("aggregate/USGA0028.json")));
}

TEST(PV3JSONDatasource, FailedPlaceRequestFiresTheNetworkErrorOnceAndKeepsTheKeyOutOfTheLog)
{
    platform::TestEnvironment env;
    std::vector<std::shared_ptr<NRVError>> errors;
    collectFiredErrors(errors);
    auto datasource = client();
    datasource->requestLocation(place("USGA0028"));
    answerLast(env, platform::FakeTransport::Answer::failure(platform::URLError::CannotConnectToHost));
    datasource->requestLocation(place("USFL0481"));
    answerLast(env, answer(500, "down"));

    // Two failures of different kinds, no connection and then a 500 for another place, give a
    // single notification. The log is checked further down for both, so the second is kept from
    // the user but not from the log.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->category(), NRVError::kCategoryNetwork);
    EXPECT_EQ(errors[0]->type(), 1);
    EXPECT_EQ(errors[0]->textKey(), NRVError::networkErrorText());
    // Keeps the comparison above from passing merely because both sides hold the bare constant.
    EXPECT_NE(NRVError::networkErrorText(), NRVError::kNetworkConnectionFailedKey);
    EXPECT_EQ(env.log().count("Error making network request to http://sample.norvane.test/kzdata/mobile/mobagg/"), 2u);
    // The address is logged with its key masked, and the next line checks that the real key
    // appears nowhere else in the log.
    EXPECT_TRUE(env.log().contains("key=***"));
    EXPECT_FALSE(env.log().contains("sample-weather-data-api-key"));
    EXPECT_FALSE(stored(place("USGA0028")));
    // Must name the same address that collectFiredErrors registered, and must come before errors
    // is destroyed, since the callback refers to it.
    platform::NotificationCenter::defaultCenter()->removeObserver(&errors);
}

TEST(PV3JSONDatasource, AnOversizedDocumentIsRefusedBeforeItIsReadAndTheLogNamesTheCause)
{
    platform::TestEnvironment env;
    auto datasource = client();
    auto atlanta = place("USGA0028");
    datasource->requestLocation(atlanta);
    // A sound document but for its 5 MiB place name.
    answerLast(env,
        body(R"([{"Location": {"key": "USGA0028", "type": 1, "name": ")" + std::string(5 * 1024 * 1024, 'n') + R"("}}])"));
    // The name alone is 5 * 1024 * 1024 = 5242880 bytes, above the limit of 4194304. The document
    // is otherwise well formed, so only its size can be the reason that nothing was stored.
    EXPECT_FALSE(stored(atlanta));
    EXPECT_TRUE(env.log().contains("The answer is larger than 4194304 bytes. (NSURLErrorDomain -1103"));
    EXPECT_FALSE(env.log().contains("processing JSON")) << "nothing read it";

    // A server error is logged with its status; the network error fired is the same as ever.
    datasource->requestLocation(atlanta);
    answerLast(env, answer(500, "down"));
    EXPECT_TRUE(env.log().contains("got 500"));
}

TEST(PV3JSONDatasource, CancelledPlaceRequestIsQuiet)
{
    platform::TestEnvironment env;
    auto datasource = client();
    datasource->requestLocation(place("USGA0028"));
    // The request has to be on its way first; otherwise the test would cancel something that was
    // never sent.
    env.runUntilIdle();
    // Cancels with an identity built anew from the same key, so the open request must be found by
    // the place it is for and not by the object that was passed in.
    datasource->cancelRequestForLocation(place("USGA0028"));
    env.runUntilIdle();
    EXPECT_FALSE(NRVError::errorForCategory(NRVError::kCategoryNetwork));
    EXPECT_FALSE(env.log().contains("Error making network request"));
}

TEST(PV3JSONDatasource, UnreadableAggregateFallsBackToThePlaceAloneWhenNothingIsStored)
{
    platform::TestEnvironment env;
    auto datasource = client();
    auto atlanta = place("USGA0028");
    auto listener = listenTo(atlanta);
    // Valid JSON, but an empty list holds no place, so it counts as unreadable and sets off the
    // second request checked below.
    answerLast(env, body("[]"));
    auto fallback = env.transport()->lastRequest();
    ASSERT_EQ(env.transport()->requestCount(), 2u);
    EXPECT_EQ(fallback->url(),
        std::string(kServer)
            + "/kzdata/loc/USGA0028%3A1.js?locale=en_US&key=sample-weather-data-api-key&isoCountry=US");
    answerLast(env, body(kLocationOnly));
    // The listener registered for the full record is also told of the bare one; it is the same
    // registration, with no further call by the test.
    ASSERT_EQ(listener->records.size(), 1u);
    EXPECT_FALSE(listener->records[0]->currentConditions());
    EXPECT_EQ(listener->records[0]->city(), "Atlanta");

    // A record with weather is never replaced by the place's description alone.
    datasource->requestLocation(atlanta);
    answerLast(env, body(sampleDocument("aggregate/USGA0028.json")));
    ASSERT_EQ(listener->records.size(), 2u);
    datasource->requestLocation(atlanta);
    answerLast(env, body("not json"));
    answerLast(env, body(kLocationOnly));
    // Still two: neither the unreadable answer nor the description may reach the listener as a
    // third record, and the stored one keeps its weather.
    EXPECT_EQ(listener->records.size(), 2u);
    ASSERT_TRUE(stored(atlanta));
    EXPECT_TRUE(stored(atlanta)->currentConditions());
}

TEST(PV3JSONDatasource, FallbackOfAPlaceWithoutCountryHasNoCountry)
{
    platform::TestEnvironment env;
    client()->requestLocation(place("USGA0028", std::nullopt));
    env.runUntilIdle();
    // The whole dictionary is compared, so a country entry of any value, even an empty one, would
    // fail. The fallback request is built later, and its address is checked for the same absence.
    EXPECT_EQ(env.transport()->lastRequest()->request.userInfo(),
        platform::Value::makeDictionary({ { NRVDatasource::kNRVDatasourceLocationIdKey, "USGA0028:1" } }));
    answerLast(env, body("{}"));
    // After the unreadable answer the last request is the fallback, so this looks at the second
    // address and not at the first.
    EXPECT_EQ(env.transport()->lastRequest()->url().find("isoCountry"), std::string::npos);
    answerLast(env, body(""));
}

// The place asks for marine data: it is stored only once the marine answer is in, and always with
// its weather.
TEST(PV3JSONDatasource, MarineChain)
{
    struct Case {
        const char* name;
        platform::FakeTransport::Answer marineAnswer;
        bool hasMarine;
        bool firesNetworkError;
    };
    // The three ways a marine request can end. Each must release the held place with its weather;
    // only a failed request also raises the network error, while an unreadable answer merely
    // leaves the marine part out.
    const Case cases[] = {
        { "marine answer", body(kMarine), true, false },
        { "marine request failed", platform::FakeTransport::Answer::failure(platform::URLError::TimedOut), false,
            true },
        { "marine answer unreadable", body(R"({"class": "error"})"), false, false },
    };
    for (auto& c : cases) {
        // Made anew for each row, so that no row starts with the place stored or the network error
        // raised by the row before.
        platform::TestEnvironment env;
        auto beach = place("USFL0481");
        auto listener = listenTo(beach);
        answerLast(env, body(sampleDocument("aggregate/USFL0481.json")));
        // The weather has arrived and been read by now, yet the listener must not hear of it.
        // Delivering here would give it two records, the first without marine data.
        EXPECT_TRUE(listener->records.empty()) << c.name;
        ASSERT_EQ(env.transport()->requestCount(), 2u) << c.name;
        EXPECT_NE(env.transport()->lastRequest()->url().find("/kzdata/marine/USFL0481%3A1.js?locale=en_US&key="),
            std::string::npos)
            << c.name;

        answerLast(env, c.marineAnswer);
        // Still two: a failed or unreadable marine answer is neither retried nor followed by the
        // fallback request for the place alone.
        EXPECT_EQ(env.transport()->requestCount(), 2u) << c.name;
        ASSERT_EQ(listener->records.size(), 1u) << c.name;
        auto record = listener->records[0];
        EXPECT_TRUE(record->currentConditions()) << c.name;
        EXPECT_EQ(record->hasBeachAndBoatForecast(), c.hasMarine) << c.name;
        EXPECT_EQ(NRVError::errorForCategory(NRVError::kCategoryNetwork) != nullptr, c.firesNetworkError) << c.name;
        ASSERT_TRUE(stored(beach)) << c.name;
        EXPECT_EQ(stored(beach)->hasBeachAndBoatForecast(), c.hasMarine) << c.name;
    }
}

TEST(PV3JSONDatasource, FluAnswerIsStoredWithThePlace)
{
    platform::TestEnvironment env;
    auto datasource = client();
    // Built straight from the document without going through the cache, so the place is not stored
    // yet and the checks below can tell whether the flu answer stored it.
    auto atlanta = NRVModelFactory::sharedInstance()->modelUsingJSON(sampleDocument("aggregate/USGA0028.json"));
    ASSERT_TRUE(atlanta);

    datasource->retrieveFluActivityDataForLocation(atlanta);
    answerLast(env, body("garbage"));
    EXPECT_TRUE(env.log().contains("No Flu Activity Data Available."));
    // An unreadable answer stores nothing at all, unlike the failed request at the end of this
    // test, which stores the place without flu data.
    EXPECT_FALSE(stored(atlanta));

    datasource->retrieveFluActivityDataForLocation(atlanta);
    answerLast(env, body(kFlu));
    ASSERT_TRUE(stored(atlanta));
    ASSERT_TRUE(stored(atlanta)->fluForecast());
    EXPECT_EQ(stored(atlanta)->fluForecast()->fluForecasts().size(), 2u);

    // A failed flu request still stores the place, without the flu data, and says so.
    auto other = NRVModelFactory::sharedInstance()->modelUsingJSON(sampleDocument("aggregate/UKXX0085.json"));
    datasource->retrieveFluActivityDataForLocation(other);
    answerLast(env, platform::FakeTransport::Answer::failure(platform::URLError::NotConnectedToInternet));
    ASSERT_TRUE(stored(other));
    EXPECT_FALSE(stored(other)->fluForecast());
    EXPECT_TRUE(NRVError::errorForCategory(NRVError::kCategoryNetwork));
}

TEST(PV3JSONDatasource, StormAnswerAlwaysReachesTheCaller)
{
    struct Case {
        const char* name;
        platform::FakeTransport::Answer answer;
        bool hasContainer;
        bool isError;
        size_t storms;
    };
    // Three outcomes to tell apart: a container with its storms, possibly none; a container marked
    // as an error when the answer can't be read as a list; and null when the request itself
    // failed. An empty list is a proper answer and must not be marked.
    const Case cases[] = {
        { "storms", body(kStorms), true, false, 1 },
        { "no storms", body("[]"), true, false, 0 },
        { "an object", body(R"({"storms": []})"), true, true, 0 },
        { "not JSON", body("<html>"), true, true, 0 },
        { "request failed", platform::FakeTransport::Answer::failure(platform::URLError::TimedOut), false, false,
            0 },
    };
    for (auto& c : cases) {
        platform::TestEnvironment env;
        int calls = 0;
        std::shared_ptr<TropicalStormCacheContainer> container;
        client()->currentTropicalStormDataWithCallbackObjectCallbackSelector(
            [&](const std::shared_ptr<TropicalStormCacheContainer>& answer) {
                // Counted, because a caller told twice would be as wrong as one never told, and
                // the container alone wouldn't show it.
                ++calls;
                container = answer;
            });
        answerLast(env, c.answer);
        EXPECT_EQ(calls, 1) << c.name;
        ASSERT_EQ(container != nullptr, c.hasContainer) << c.name;
        // The failed request ends here: its null was already checked, and there is no container to
        // look into.
        if (!container)
            continue;
        EXPECT_EQ(container->dataReceiveError(), c.isError) << c.name;
        EXPECT_EQ(container->activeStormData().size(), c.storms) << c.name;
    }
}

TEST(PV3JSONDatasource, PlaceSearchAnswersShortTextsAtOnceAndTriesFiveDigitsAsAPostalCode)
{
    platform::TestEnvironment env;
    auto datasource = client();
    std::vector<std::optional<NRVDatasource::Places>> answers;
    auto collect = [&](const std::optional<NRVDatasource::Places>& places) { answers.push_back(places); };

    datasource->requestTypeAheadWithSearchStringForNumberOfResultsCallBackObjectCallBackSelector("At", 10, collect);
    // Checked before the loop runs, so the answer to a two-letter text must come from inside the
    // call. It holds no list at all, which differs from a search that ran and found nothing.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
    env.runUntilIdle();
    EXPECT_EQ(env.transport()->requestCount(), 0u);

    answers.clear();
    // Three letters are enough for a request to be sent, one more than the text answered at once
    // above.
    datasource->requestTypeAheadWithSearchStringForNumberOfResultsCallBackObjectCallBackSelector("Atl", 10, collect);
    answerLast(env, body(R"({"errors": [], "results": [{"type": 1, "key": "USGA0028", "name": "Atlanta, GA"}]})"));
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    ASSERT_EQ(answers[0]->size(), 1u);
    EXPECT_EQ((*answers[0])[0]->key(), "USGA0028");

    answers.clear();
    datasource->requestTypeAheadWithSearchStringForNumberOfResultsCallBackObjectCallBackSelector("30303", 10, collect);
    answerLast(env, body(R"({"errors": [], "results": []})"));
    // The empty result is passed on at once and not held back for the postal-code attempt, so the
    // caller of a five-digit search must be ready for two answers.
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_TRUE(answers[0]->empty());
    auto zip = env.transport()->lastRequest();
    EXPECT_EQ(zip->url(), std::string(kServer) + "/kzdata/loc/30303:4.js?key=sample-weather-data-api-key");
    // This mark travels with the request and tells a postal-code look-up started by the place
    // search from one asked for directly.
    EXPECT_EQ(zip->request.userInfo().find(PV3JSONDatasource::kAlternateSearchKey)->boolValue(), true);
    answerLast(env, body(R"({"class": "location", "type": 4, "key": "30303", "city": "Atlanta"})"));
    // The second answer goes to the same callback, with the single place found wrapped in a list
    // of one.
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[1]);
    ASSERT_EQ(answers[1]->size(), 1u);
    EXPECT_EQ((*answers[1])[0]->identifierAsString(), "30303:4");
}

TEST(PV3JSONDatasource, CoordinateAndPostalCodeLookUps)
{
    platform::TestEnvironment env;
    auto datasource = client();
    std::vector<std::shared_ptr<NRVLocationIdentity>> answers;
    auto collect = [&](const std::shared_ptr<NRVLocationIdentity>& found) { answers.push_back(found); };

    datasource->requestLocationForCoordinatesCallbackObjectCallbackSelector(33.7, -84.4, collect);
    answerLast(env, body(kLocationOnly));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->identifierAsString(), "USGA0028:1");
    // Nothing found by coordinate is not answered at all.
    datasource->requestLocationForCoordinatesCallbackObjectCallbackSelector(0, 0, collect);
    answerLast(env, body(R"({"class": "error", "type": "x", "text": "none"})"));
    // Unchanged: the caller of a coordinate look-up hears nothing when no place is found, so it
    // can't rely on the callback to end its wait.
    EXPECT_EQ(answers.size(), 1u);

    datasource->requestLocationForZipCallbackObjectCallbackSelectorAlternateSearch("00000", collect, false);
    answerLast(env, body(R"({"class": "error"})"));
    datasource->requestLocationForZipCallbackObjectCallbackSelectorAlternateSearch("30303", collect, false);
    answerLast(env, platform::FakeTransport::Answer::failure(platform::URLError::CannotFindHost));
    // One answer from the coordinates and two from the postal codes. Unlike the coordinate
    // look-up, a postal-code look-up answers with null both for an error document and for a failed
    // request.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_FALSE(answers[1]);
    EXPECT_FALSE(answers[2]);
}

TEST(PV3JSONDatasource, PointsOfInterestGoThroughTheCacheAndAnEmptyTileIsDropped)
{
    platform::TestEnvironment env;
    auto cache
        = std::dynamic_pointer_cast<FileSystemApplicationCache>(ApplicationCacheFactory::sharedInstance()->cache());
    ASSERT_TRUE(cache);
    std::vector<std::shared_ptr<NRVPOIList>> answers;
    auto collect = [&](const std::shared_ptr<NRVPOIList>& list) { answers.push_back(list); };

    // A tile whose request ends without points lets its callers go, uncalled, with what they hold.
    for (auto reply : { body("[]"), platform::FakeTransport::Answer::failure(platform::URLError::TimedOut),
             answer(500, "{}") }) {
        // A probe for the callback's lifetime. The callback gets its own share of held, and once
        // the local one is reset, watched expires exactly when the last copy of the callback is
        // destroyed.
        auto held = std::make_shared<int>(0);
        std::weak_ptr<int> watched = held;
        // The same tile in all three rounds, so an ended request must also leave the tile free to
        // be asked for again.
        cache->cachedPOITypeForQuadKeyCallbackObjCallbackSelector(
            1, "0320", [&answers, held](const std::shared_ptr<NRVPOIList>& list) { answers.push_back(list); });
        held.reset();
        // While the request is open the callback must still be kept, or there would be nobody to
        // answer. This also shows that the expiry checked after the reply is the reply's doing.
        EXPECT_FALSE(watched.expired());
        answerLast(env, reply);
        EXPECT_TRUE(watched.expired()) << reply.statusCode;
    }
    // No round called back, so a caller can't tell an empty tile from a failed one; it simply
    // hears nothing.
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(cache->cachedPOIForTypeQuadKey(1, "0320"));

    // Another tile than in the rounds above, now with points in the answer: the caller is called
    // once and the list can be read back from the cache.
    cache->cachedPOITypeForQuadKeyCallbackObjCallbackSelector(1, "0321", collect);
    EXPECT_TRUE(env.log().contains("for tile 0321"));
    answerLast(env, body(sampleDocument("poi/points.json")));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]->poiLocations().empty());
    EXPECT_TRUE(cache->cachedPOIForTypeQuadKey(1, "0321"));
}

TEST(PV3JSONDatasource, PostsAndTheNewsFeedAnswerTheirCallers)
{
    platform::TestEnvironment env;
    auto datasource = client();
    std::vector<std::optional<NRVDatasource::Tweets>> posts;
    auto collect = [&](const std::optional<NRVDatasource::Tweets>& answer) { posts.push_back(answer); };
    datasource->requestTweetsByLocationCallbackObjectCallbackSelectorStartingTweetID(
        place("USGA0028"), collect, std::nullopt);
    answerLast(env, body("[]"));
    datasource->requestTweetsByDMACallbackObjectCallbackSelectorStartingTweetID("524", collect, std::nullopt);
    answerLast(env, body("{}"));
    // A failed request answers nobody.
    datasource->requestTweetsByDMACallbackObjectCallbackSelectorStartingTweetID("524", collect, std::nullopt);
    answerLast(env, answer(503, ""));
    // Three requests but two answers: an empty list for [], no list for the unreadable {}, and no
    // call at all for the 503.
    ASSERT_EQ(posts.size(), 2u);
    ASSERT_TRUE(posts[0]);
    EXPECT_TRUE(posts[0]->empty());
    EXPECT_FALSE(posts[1]);

    // The feed is passed on as raw bytes, not parsed here, which is why the check below compares
    // single characters.
    std::vector<std::optional<platform::Value::Data>> feeds;
    auto collectFeed = [&](const std::optional<platform::Value::Data>& feed) { feeds.push_back(feed); };
    datasource->requestRSSNewsFeedWithCallbackObjectCallbackSelector(collectFeed);
    answerLast(env, body("<rss/>"));
    datasource->requestRSSNewsFeedWithCallbackObjectCallbackSelector(collectFeed);
    answerLast(env, body(""));
    datasource->requestRSSNewsFeedWithCallbackObjectCallbackSelector(collectFeed);
    answerLast(env, answer(500, ""));
    // The same pattern as for the posts: an empty body calls back without data, while the 500 that
    // follows calls nobody.
    ASSERT_EQ(feeds.size(), 2u);
    EXPECT_EQ(feeds[0], platform::Value::Data({ '<', 'r', 's', 's', '/', '>' }));
    EXPECT_FALSE(feeds[1]);
}
