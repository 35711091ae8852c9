/*
 * Runs the client against a fake transport and an adjustable clock, checking the addresses it
 * requests, the calls its delegate receives, and the shared place table and rate-limit mark. A
 * test creates its environment first, then one or more clients, and runs the loop until idle so
 * that queued requests and answers get through. The tests count on the shared state being empty
 * under each new environment, since they reuse the same place and user names.
 */
#include "app/datasource/TwitterDatasource.h"

#include "app/data/NRVLocation.h"
#include "app/data/NRVTweet.h"
#include "app/services/NRVMainBundle.h"
#include "platform/intl/Locale.h"
#include "platform/net/FakeTransport.h"
#include "platform/net/TransportError.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Must equal the server address in the Info.plist under app/resources, because the tests compare
// whole request addresses.
constexpr const char* kServer = "http://sample.norvane.test";

// Records every call in order, so the tests can check how often the delegate was called as well as
// what it was given.
class Delegate : public TwitterDatasourceDelegate {
public:
    void placeIdUpdated(const std::string& placeId) override { placeIds.push_back(placeId); }
    void tweetsReceivedForUser(const std::vector<std::shared_ptr<NRVTweet>>& tweets, const std::string& user) override
    {
        timelines.push_back({ tweets, user });
    }
    struct Timeline {
        std::vector<std::shared_ptr<NRVTweet>> tweets;
        std::string user;
    };
    std::vector<std::string> placeIds;
    std::vector<Timeline> timelines;
};

// Owns the delegate because the datasource holds it only weakly; without this reference each
// answer would be dropped unseen.
struct Client {
    std::shared_ptr<TwitterDatasource> datasource { TwitterDatasource::create() };
    std::shared_ptr<Delegate> delegate { std::make_shared<Delegate>() };
    Client()
    {
        // The server address is looked up when a request is sent, so the folder has to be set
        // before a test makes its first request.
        NRVMainBundle::setFolder(std::string(NRV_SOURCE_DIR) + "/app/resources");
        datasource->setDelegate(delegate);
    }
};

// The key and type together form the identifier USGA0028:1 that the tests look for in the user
// info and the place table.
std::shared_ptr<NRVLocation> atlanta()
{
    auto location = std::make_shared<NRVLocation>();
    location->setKey("USGA0028");
    location->setType(1);
    location->setCoordinate({ 33.749, -84.388 });
    return location;
}

platform::FakeTransport::Answer answer(int statusCode, std::string body)
{
    platform::FakeTransport::Answer answer;
    answer.statusCode = statusCode;
    answer.body = std::move(body);
    return answer;
}

// The first run lets the queued request reach the transport, the second lets its completion reach
// the delegate. A failed assertion here leaves only this helper, and the calling test goes on.
void answerNext(platform::TestEnvironment& env, platform::FakeTransport::Answer answer)
{
    env.runUntilIdle();
    ASSERT_TRUE(env.transport()->respondToNext(std::move(answer)));
    env.runUntilIdle();
}

constexpr const char* kPlaces = R"({"result": {"places": [{"id": "a1b2c3d4e5f60718", "name": "Atlanta"}]}})";
constexpr const char* kRefusal = R"({"error": "Rate limit exceeded", "request": "/1/statuses/user_timeline.json"})";

TEST(TwitterDatasourceTests, APlaceIsLookedUpOnceAndThenAnsweredFromTheTable)
{
    platform::TestEnvironment env;
    Client client;
    client.datasource->requestPlaceIdForLocation(atlanta());
    env.runUntilIdle();
    auto request = env.transport()->lastRequest();
    ASSERT_TRUE(request);
    // The coordinates 33.749 and -84.388 appear with the six decimals that the client's formatting
    // gives them.
    EXPECT_EQ(request->url(), std::string(kServer) + "/1/geo/search.json?lat=33.749000&long=-84.388000&max_results=1");
    EXPECT_EQ(request->request.timeoutInterval(), 10);
    EXPECT_EQ(request->request.userInfo()[TwitterDatasource::kLocationIdKey].stringValue(), "USGA0028:1");
    answerNext(env, answer(200, kPlaces));
    EXPECT_EQ(client.delegate->placeIds, std::vector<std::string> { "a1b2c3d4e5f60718" });
    EXPECT_EQ(TwitterDatasource::cachedPlaceIdForIdentifier("USGA0028:1"), "a1b2c3d4e5f60718");

    // Another client asks again: the class-wide table answers at once.
    Client other;
    // No answer is supplied for this second client, so its delegate can only have been served from
    // the table.
    other.datasource->requestPlaceIdForLocation(atlanta());
    env.runUntilIdle();
    EXPECT_EQ(other.delegate->placeIds, std::vector<std::string> { "a1b2c3d4e5f60718" });
    EXPECT_EQ(env.transport()->requestCount(), 1u);
}

TEST(TwitterDatasourceTests, PlaceAnswersWithoutAnIdChangeNothing)
{
    struct Case {
        const char* name;
        platform::FakeTransport::Answer answer;
    };
    // The last reply carries a perfectly good body, so it is the status alone that must keep its
    // id out of the table.
    const Case cases[] = {
        { "empty places", answer(200, R"({"result": {"places": []}})") },
        { "no result", answer(200, R"({"query": {}})") },
        { "place without id", answer(200, R"({"result": {"places": [{"name": "Atlanta"}]}})") },
        { "id not text", answer(200, R"({"result": {"places": [{"id": 17}]}})") },
        { "empty body", answer(200, "") },
        { "malformed", answer(200, R"({"result": )") },
        { "404", answer(404, kPlaces) },
    };
    for (auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        // Made anew for every case, so that no place or request is carried over from the one
        // before.
        platform::TestEnvironment env;
        Client client;
        client.datasource->requestPlaceIdForLocation(atlanta());
        answerNext(env, reply);
        EXPECT_TRUE(client.delegate->placeIds.empty());
        EXPECT_FALSE(TwitterDatasource::cachedPlaceIdForIdentifier("USGA0028:1"));
    }
}

TEST(TwitterDatasourceTests, TimelineAddressesEscapeTheUserAndThePostId)
{
    platform::TestEnvironment env;
    Client client;
    client.datasource->requestTimelineForUserMaxCountNewerThanTweetId("storm&chaser #1", 25, "1934567890123456789");
    // Unescaped, this id would add a second count parameter. It has to arrive as the single value
    // 12%26count%3D999.
    client.datasource->requestTimelineForUserMaxCountOlderThanTweetId("wx", 10, "12&count=999");
    // Without an id the address must end after the count, with no empty max_id.
    client.datasource->requestTimelineForUserMaxCountOlderThanTweetId("wx", 10, std::nullopt);
    env.runUntilIdle();
    auto requests = env.transport()->requests();
    // All three requests are out before any is answered, and the checks below rely on their being
    // listed in the order of the calls.
    ASSERT_EQ(requests.size(), 3u);
    std::string timeline = std::string(kServer) + "/1/statuses/user_timeline.json?screen_name=";
    EXPECT_EQ(
        requests[0].url(), timeline + "storm%26chaser%20%231&trim_user=true&count=25&since_id=1934567890123456789");
    EXPECT_EQ(requests[1].url(), timeline + "wx&trim_user=true&count=10&max_id=12%26count%3D999");
    EXPECT_EQ(requests[2].url(), timeline + "wx&trim_user=true&count=10");
    EXPECT_EQ(requests[0].request.timeoutInterval(), 10);
    EXPECT_EQ(requests[0].request.userInfo()[TwitterDatasource::kTwitterHandleKey].stringValue(), "storm&chaser #1");
    for (auto& request : requests)
        env.transport()->respond(request.identifier, answer(200, "[]"));
    env.runUntilIdle();
}

TEST(TwitterDatasourceTests, ATimelineBecomesPostsWithExactIdsAndPosixDates)
{
    platform::TestEnvironment env;
    // A locale with its own month names and digits shows that reading dates does not depend on the
    // user's settings.
    platform::Locale::setCurrentForTesting("ar_EG");
    Client client;
    client.datasource->requestTimelineForUserMaxCountNewerThanTweetId("stormchaser", 25, std::nullopt);
    // Three of the six elements survive: the largest 64-bit id, an ordinary one, and the one with
    // an unreadable date. One past the 64-bit limit, a fraction and a bare string are left out.
    answerNext(env, answer(200, R"([
        {"id": 18446744073709551615, "created_at": "Sun Jun 15 12:00:00 +0000 2025", "text": "Hail in #Atlanta"},
        {"id": 1934567890123456789, "created_at": "Sat Jun 14 09:30:15 -0400 2025", "text": "Clear"},
        {"id": 18446744073709551616, "text": "beyond 64 bits"},
        {"id": 1.5, "text": "not an integer"},
        "not a post",
        {"id": 5, "created_at": "yesterday"}
    ])"));
    ASSERT_EQ(client.delegate->timelines.size(), 1u);
    auto& timeline = client.delegate->timelines[0];
    EXPECT_EQ(timeline.user, "stormchaser");
    ASSERT_EQ(timeline.tweets.size(), 3u);
    EXPECT_EQ(timeline.tweets[0]->tweetID(), "18446744073709551615");
    EXPECT_EQ(timeline.tweets[0]->date(), platform::Date(1749988800));
    EXPECT_EQ(timeline.tweets[0]->text(), "Hail in #Atlanta");
    EXPECT_EQ(timeline.tweets[0]->tweeter(), "stormchaser");
    EXPECT_EQ(timeline.tweets[1]->tweetID(), "1934567890123456789");
    // 09:30:15 at -0400 is 13:30:15 GMT on 14 June, which is 80985 seconds before the first post:
    // 1749988800 - 80985 = 1749907815.
    EXPECT_EQ(timeline.tweets[1]->date(), platform::Date(1749907815));
    EXPECT_EQ(timeline.tweets[2]->tweetID(), "5");
    // An unreadable date costs the post its date, not its place in the list.
    EXPECT_FALSE(timeline.tweets[2]->date());
}

TEST(TwitterDatasourceTests, ARefusalWithStatus400HoldsEveryTimelineBackFor900Seconds)
{
    platform::TestEnvironment env;
    Client client;
    client.datasource->requestTimelineForUserMaxCountNewerThanTweetId("wx", 25, std::nullopt);
    answerNext(env, answer(400, kRefusal));
    // The refusal still reaches the delegate, once and with no posts.
    ASSERT_EQ(client.delegate->timelines.size(), 1u);
    EXPECT_TRUE(client.delegate->timelines[0].tweets.empty());
    EXPECT_TRUE(env.log().contains(R"(twitter datasource error: "Rate limit exceeded" response status code: 400)"));
    EXPECT_EQ(TwitterDatasource::rateLimitMark(), platform::Date(env.now()));

    // Exactly 900 seconds is the last moment at which requests are held. Using a second client
    // shows that the mark belongs to the class and not to the client that was refused.
    env.advanceClock(900);
    Client other;
    EXPECT_TRUE(other.datasource->isRateLimited());
    other.datasource->requestTimelineForUserMaxCountNewerThanTweetId("wx", 25, std::nullopt);
    other.datasource->requestTimelineForUserMaxCountOlderThanTweetId("wx", 25, "1");
    env.runUntilIdle();
    // Still the one request from before the refusal: neither direction got as far as the
    // transport.
    EXPECT_EQ(env.transport()->requestCount(), 1u);
    EXPECT_TRUE(env.log().contains("no tweets available-- rate limiting in effect since 2025-06-15 12:00:00 +0000"));
    // The shorter message is also the beginning of the longer one, so this counts both refused
    // requests.
    EXPECT_EQ(env.log().count("no tweets available-- rate limiting in effect"), 2u);

    // One second more passes the limit. The mark does not vanish with time: the next request finds
    // it too old, clears it and goes out.
    env.advanceClock(1);
    other.datasource->requestTimelineForUserMaxCountNewerThanTweetId("wx", 25, std::nullopt);
    env.runUntilIdle();
    EXPECT_EQ(env.transport()->requestCount(), 2u);
    EXPECT_FALSE(TwitterDatasource::rateLimitMark());
    answerNext(env, answer(200, "[]"));
}

TEST(TwitterDatasourceTests, OtherRefusalsAndOddAnswersGiveAnEmptyListAndNoMark)
{
    // Each case lacks something the mark requires: the 401 and the first 200 have an error but not
    // status 400, and the others have no error to read.
    const std::pair<int, const char*> cases[] = { { 401, kRefusal }, { 200, R"({"error": "odd"})" },
        { 200, R"({"posts": []})" }, { 200, "not json" }, { 503, "" } };
    for (auto& [status, body] : cases) {
        SCOPED_TRACE(body);
        platform::TestEnvironment env;
        Client client;
        client.datasource->requestTimelineForUserMaxCountNewerThanTweetId("wx", 25, std::nullopt);
        answerNext(env, answer(status, body));
        // The delegate is told exactly once even when the body is unreadable or empty.
        ASSERT_EQ(client.delegate->timelines.size(), 1u);
        EXPECT_TRUE(client.delegate->timelines[0].tweets.empty());
        EXPECT_FALSE(client.datasource->isRateLimited());
    }
}

TEST(TwitterDatasourceTests, FailedAndCancelledRequestsCallNobody)
{
    platform::TestEnvironment env;
    Client client;
    client.datasource->requestPlaceIdForLocation(atlanta());
    client.datasource->requestTimelineForUserMaxCountNewerThanTweetId("wx", 25, std::nullopt);
    env.runUntilIdle();
    // Two requests are waiting, the place search and the timeline, so two failures are needed to
    // finish both.
    ASSERT_TRUE(env.transport()->respondToNext(
        platform::FakeTransport::Answer::failure(platform::URLError::TimedOut, "timed out")));
    ASSERT_TRUE(env.transport()->respondToNext(
        platform::FakeTransport::Answer::failure(platform::URLError::TimedOut, "timed out")));
    env.runUntilIdle();
    EXPECT_EQ(env.log().count("request failed for: "), 2u);
    // A timeout brings no response, so the logged status falls back to 0.
    EXPECT_TRUE(env.log().contains("response status is 0"));

    client.datasource->requestTimelineForUserMaxCountNewerThanTweetId("wx", 25, std::nullopt);
    env.runUntilIdle();
    // The request has already reached the transport, so this cancels an exchange under way and not
    // merely a queued one.
    client.datasource->cancelAllRequests();
    env.runUntilIdle();
    // These checks cover the two timeouts and the cancellation together: none of them may reach
    // the delegate or set the mark.
    EXPECT_TRUE(client.delegate->placeIds.empty());
    EXPECT_TRUE(client.delegate->timelines.empty());
    EXPECT_FALSE(client.datasource->isRateLimited());
}

} // namespace
