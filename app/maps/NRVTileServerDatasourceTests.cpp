/*
 * Drives the tile data source against a fake transport and checks what its callers get back. A
 * request goes in through the fixture, which runs the environment idle so that the queue sends it.
 * The test then answers by request identifier and runs idle once more, and the answer lands in the
 * fixture's delivery list. From there the tests compare that list, the transport's request count
 * and the client's table of requests in flight. An answer given without a following idle run is
 * not yet visible to the checks.
 */
#include "app/maps/NRVMapCacheDelegate.h"
#include "app/maps/NRVMapTileConfig.h"
#include "app/maps/NRVMapTileData.h"
#include "app/maps/NRVTileServerDatasource.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Encodes a real picture, so that a test can have a PNG whose header states whatever width and
// height it needs.
std::string pngOfSize(int width, int height)
{
    auto bytes = platform::encodePNG(platform::PixelBuffer(width, height));
    return std::string(bytes.begin(), bytes.end());
}

// A tile the client accepts. The retry cases below show 4096 x 4096 and 257 x 1 pictures being
// refused.
const std::string kPNG = pngOfSize(256, 256);
// What request() leads to with its default arguments: layer, date, then quad key. Without a master
// date the path goes through imgs; with one it goes through ff and the master date comes before
// the date.
const std::string kTileURL = "http://sample.norvane.test/TileServer/imgs/radar/202506151200/0231.png";

// Adds nothing to the delegate: the tests need only its identity, to cancel for one caller and to
// recognise the callback object that comes back.
class Waiter : public NRVMapCacheDelegate { };

// One answered call. The caller label comes from the lambda in request(), not from the client, so
// the order of the entries is the order in which callers were answered.
struct Delivered {
    std::string caller;
    std::shared_ptr<NRVMapTileData> tile;
    std::shared_ptr<NRVMapCacheDelegate> callbackObj;
};

class NRVTileServerDatasourceTest : public ::testing::Test {
protected:
    // The defaults name one fixed tile, so two calls that differ only in caller and callback
    // object ask for the same address. On return the request has been started but not answered.
    void request(const std::string& caller, std::shared_ptr<NRVMapCacheDelegate> callbackObj = nullptr,
        const std::string& layer = "radar", const std::string& date = "202506151200",
        std::optional<std::string> master = std::nullopt, const std::string& quadKey = "0231")
    {
        client->requestTileDataForLayerSeriesDateMasterSeriesDateQuadKeyMapRectTargetActionCallbackObj(
            layer, date, master, quadKey, NRVMapRectMake(1, 2, 3, 4),
            [this, caller](const NRVTileDelivery& delivery) {
                delivered.push_back({ caller, delivery.tile, delivery.callbackObj });
            },
            std::move(callbackObj));
        // The queue starts the request at the next turn.
        env.runUntilIdle();
    }
    // The newest request sent, which after a failed first try is the retry. The result is
    // dereferenced unchecked, so something must have been sent before.
    uint64_t last() { return env.transport()->lastRequest()->identifier; }

    // Declared before the client, so it is built first and destroyed after the fixture has let go
    // of the client.
    platform::TestEnvironment env;
    std::shared_ptr<NRVTileServerDatasource> client = NRVTileServerDatasource::create();
    std::vector<Delivered> delivered;
};

} // namespace

TEST_F(NRVTileServerDatasourceTest, OneAddressIsFetchedOnceAndEveryCallerAnsweredInOrder)
{
    auto first = std::make_shared<Waiter>();
    request("first", first);
    // Same address while the first request is still unanswered, so this caller joins it and the
    // request count stays at 1.
    request("second");
    ASSERT_EQ(env.transport()->requestCount(), 1u);
    auto sent = *env.transport()->lastRequest();
    EXPECT_EQ(sent.url(), kTileURL);
    // The first try has its own timeout; the retry test below expects the default one on the
    // second try.
    EXPECT_EQ(sent.request.timeoutInterval(), 20);
    env.transport()->respond(sent.identifier, 200, kPNG);
    env.runUntilIdle();

    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].caller, "first");
    EXPECT_EQ(delivered[0].callbackObj, first);
    EXPECT_EQ(delivered[1].caller, "second");
    EXPECT_EQ(delivered[1].callbackObj, nullptr) << "no callback object given";
    auto& tile = delivered[0].tile;
    EXPECT_EQ(tile->description(),
        "tile: layer=radar, series=202506151200, quadKey=0231 (" + std::to_string(kPNG.size()) + " bytes)");
    EXPECT_EQ(tile->mapRect(), NRVMapRectMake(1, 2, 3, 4));
    EXPECT_TRUE(client->requestsInFlight().empty());

    // The answered request has left the table, so there is nothing to join and the count goes from
    // 1 to 2.
    request("again");
    EXPECT_EQ(env.transport()->requestCount(), 2u) << "a finished address is fetched anew";
    env.transport()->respond(last(), 200, kPNG);
    env.runUntilIdle();
}

TEST_F(NRVTileServerDatasourceTest, FailedTriesAreRetriedOnceAtTheSameAddress)
{
    // The answers are given one per try, in order. A null logLine means the case must log nothing;
    // otherwise it is the text before the address in the one expected line.
    struct Case {
        const char* name;
        std::vector<platform::FakeTransport::Answer> answers;
        bool hasImage;
        const char* logLine;
    };
    using Answer = platform::FakeTransport::Answer;
    auto status = [](int code, std::string body = {}) {
        Answer answer;
        answer.statusCode = code;
        answer.body = std::move(body);
        return answer;
    };
    // Carries no HTTP status. Two of these in a row end without a log line, unlike two bad
    // responses.
    auto failure = Answer::failure(platform::URLError::TimedOut);
    // Each case has exactly two answers, for the first try and its retry. A good second answer
    // gives a picture; after two bad ones the caller is still answered, with a tile that has no
    // image data.
    const Case cases[] = {
        { "404 then 200", { status(404), status(200, kPNG) }, true, nullptr },
        { "500 twice", { status(500), status(500) }, false,
            "(max retries reached) tile request response=500, quadkey=0231, url=" },
        { "not a PNG twice", { status(200, "<html>busy</html>"), status(200) }, false,
            "(max retries reached) tile request response=200, quadkey=0231, url=" },
        { "transport failure twice", { failure, failure }, false, nullptr },
        { "failure then 200", { failure, status(200, kPNG) }, true, nullptr },
        // A picture cut short keeps its signature; a huge one is refused by its header.
        { "cut PNG twice", { status(200, kPNG.substr(0, kPNG.size() - 20)), status(200, kPNG.substr(0, 60)) },
            false, "(max retries reached) tile request response=200, quadkey=0231, url=" },
        { "4096 x 4096 PNG twice", { status(200, pngOfSize(4096, 4096)), status(200, pngOfSize(257, 1)) }, false,
            "(max retries reached) tile request response=200, quadkey=0231, url=" },
    };
    // All cases share one client and one transport, so counts and log lines are measured from
    // where the previous case ended.
    for (auto& test : cases) {
        delivered.clear();
        size_t before = env.transport()->requestCount();
        size_t logBefore = env.log().lines().size();
        request("caller", nullptr, "future_radar_ff", "202506151100f045", std::string("202506151100"));
        auto url = env.transport()->lastRequest()->url();
        EXPECT_EQ(
            url, "http://sample.norvane.test/TileServer/ff/future_radar_ff/202506151100/202506151100f045/0231.png");
        for (auto& answer : test.answers) {
            // The identifier is read anew each round: the first round answers the first try, the
            // idle run sends the retry, and the second round answers that.
            env.transport()->respond(last(), answer);
            env.runUntilIdle();
        }
        // One try and one retry: a second failure must not lead to a third request.
        EXPECT_EQ(env.transport()->requestCount(), before + 2) << test.name;
        EXPECT_EQ(env.transport()->lastRequest()->url(), url) << test.name << ": the retry asks the same address";
        EXPECT_EQ(
            env.transport()->lastRequest()->request.timeoutInterval(), platform::HTTPRequest::defaultTimeoutInterval)
            << test.name;
        // The failed first try is not reported; the caller hears once, when the outcome is
        // settled.
        ASSERT_EQ(delivered.size(), 1u) << test.name;
        EXPECT_EQ(delivered[0].tile->tileImageData().has_value(), test.hasImage) << test.name;
        auto all = env.log().lines();
        std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(logBefore), all.end());
        EXPECT_EQ(lines.size(), test.logLine ? 1u : 0u) << test.name;
        // The emptiness check keeps a missing line a plain test failure, where lines[0] would read
        // past the end.
        if (test.logLine && !lines.empty()) {
            EXPECT_EQ(lines[0], test.logLine + url) << test.name;
        }
        EXPECT_TRUE(client->requestsInFlight().empty()) << test.name;
    }
}

// A name must stay one path segment. The slash in "../radar x" becomes %2F, and its dots may stay
// because they no longer form a segment; a bare ".." would climb a level, so it becomes %2E%2E. A
// raw "?" would start the query, so it becomes %3F.
TEST_F(NRVTileServerDatasourceTest, NamesAreEscapedWhereTheyEnterTheAddress)
{
    request("hostile", nullptr, "../radar x", "..", std::nullopt, "0?1");
    request("master", nullptr, "radar", "a/b", std::string("."), "0");
    auto requests = env.transport()->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url(), "http://sample.norvane.test/TileServer/imgs/..%2Fradar%20x/%2E%2E/0%3F1.png");
    EXPECT_EQ(requests[1].url(), "http://sample.norvane.test/TileServer/ff/radar/%2E/a%2Fb/0.png");
    // These 404s make the client retry both addresses, so the loop after the idle run finds two
    // new pending requests and fails those too. Only then are both callers answered.
    for (auto& sent : requests)
        env.transport()->respond(sent.identifier, 404);
    env.runUntilIdle();
    for (auto& sent : env.transport()->pendingRequests())
        env.transport()->respond(sent.identifier, 404);
    env.runUntilIdle();
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(NRVTileServerDatasourceTest, CancellingOneCallerKeepsTheRequestForTheOthers)
{
    auto a = std::make_shared<Waiter>();
    auto b = std::make_shared<Waiter>();
    request("a", a);
    request("b", b);
    client->cancelAllTileRequestsForDelegate(a);
    // The second caller still waits for this address, so the shared request has to go on.
    EXPECT_FALSE(env.transport()->lastRequest()->isCancelled);
    env.transport()->respond(last(), 200, kPNG);
    env.runUntilIdle();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].caller, "b");

    delivered.clear();
    request("a", a);
    request("b", b);
    client->cancelAllTileRequestsForDelegate(a);
    // With the last waiting caller gone the request itself is cancelled, and nobody is answered.
    client->cancelAllTileRequestsForDelegate(b);
    env.runUntilIdle();
    EXPECT_TRUE(env.transport()->lastRequest()->isCancelled);
    EXPECT_TRUE(client->requestsInFlight().empty());
    EXPECT_TRUE(delivered.empty());
    request("a", a);
    // The shared request, the cancelled one and this one make 3: a cancelled request is not joined
    // by a later caller.
    EXPECT_EQ(env.transport()->requestCount(), 3u);
    env.transport()->respond(last(), 200, kPNG);
    env.runUntilIdle();
}

TEST_F(NRVTileServerDatasourceTest, ForgettingTheTableLetsRunningRequestsAnswer)
{
    request("running");
    // Kept now, because last() will mean the newer request once that is sent.
    auto running = last();
    // Empties the table without cancelling what runs, so the next call for the address finds no
    // entry and sends its own request.
    client->cancelAllTileRequests();
    EXPECT_TRUE(client->requestsInFlight().empty());
    request("new");
    EXPECT_EQ(env.transport()->requestCount(), 2u) << "sent again at once";
    env.transport()->respond(running, 200, kPNG);
    env.runUntilIdle();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].caller, "running");
    // Both requests have the same address, so the older one's end must not remove the entry that
    // now belongs to the newer one.
    EXPECT_EQ(client->requestsInFlight().size(), 1u) << "the new request's entry stays";
    env.transport()->respond(last(), 200, kPNG);
    env.runUntilIdle();
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(NRVTileServerDatasourceTest, SeriesListAnswersTheParsedConfigurationOrNothing)
{
    std::vector<std::shared_ptr<NRVMapTileConfig>> answers;
    auto action = [&](const std::shared_ptr<NRVMapTileConfig>& config) { answers.push_back(config); };
    client->requestSeriesListFromServerWithTargetAction(action);
    client->requestSeriesListFromServerWithTargetAction(action);
    env.runUntilIdle();
    ASSERT_EQ(env.transport()->requestCount(), 2u) << "series-list requests are not merged";
    EXPECT_EQ(env.transport()->lastRequest()->url(), "http://sample.norvane.test/TileServer/serieslist.do");
    auto requests = env.transport()->requests();
    env.transport()->respond(requests[0].identifier, 200, "<tiles><seriesInfo><radar/></seriesInfo></tiles>");
    // A response that gives no configuration still calls the action, with a null pointer.
    env.transport()->respond(requests[1].identifier, 500, "<html>error</html>");
    env.runUntilIdle();
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->allLayers(), (std::vector<std::string> { "radar" }));
    EXPECT_FALSE(answers[1]);

    client->requestSeriesListFromServerWithTargetAction(action);
    env.runUntilIdle();
    // A transport failure differs from a bad response: the action is not called, so the count
    // stays at 2 and only the log tells.
    env.transport()->fail(last());
    env.runUntilIdle();
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_EQ(env.log().lines().back(), "request for map tile series list failed.");
}
