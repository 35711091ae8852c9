/*
 * Checks the client against a fake transport, so each test decides which answer comes, when it
 * comes and whether it comes at all. A fixture holds the environment, one client and everything
 * its callbacks received. A typical test makes a request, lets the queues run until the request
 * reaches the transport, answers it and compares the collected results. Tests of refused or
 * cancelled requests look instead for an empty transport and no results.
 */
#include "app/datasource/ImageServerDatasource.h"

#include "app/data/NRVTropicalNews.h"
#include "app/images/ImageTestSupport.h"
#include "app/services/NRVMainBundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace ImageTestSupport;
using Value = platform::Value;
using Keys = ImageServerDatasource;

// Must match the server addresses in the app/resources settings that the fixture selects, because
// the storm map and news tests compare whole addresses with it.
constexpr const char* kServer = "http://sample.norvane.test";

// The environment is declared first, so it is built before the client and destroyed after it, and
// still exists when the client's destructor cancels its requests.
struct Fixture {
    platform::TestEnvironment env;
    std::shared_ptr<ImageServerDatasource> client { ImageServerDatasource::create() };
    std::vector<Value> results;
    std::vector<std::shared_ptr<void>> delegates;

    // The client reads its servers from the main bundle at request time, so the folder must be set
    // before a test asks for a map or the news.
    Fixture() { NRVMainBundle::setFolder(std::string(NRV_SOURCE_DIR) + "/app/resources"); }

    ImageServerDatasource::ResultCallback keep()
    {
        return [this](const Value& result) { results.push_back(result); };
    }
    // Results and delegates are appended together, so in a test that only downloads, the same
    // index in both lists belongs to one answer.
    ImageServerDatasource::DownloadCallback keepDownload()
    {
        return [this](const Value& result, const std::shared_ptr<void>& delegate) {
            results.push_back(result);
            delegates.push_back(delegate);
        };
    }
    void answerNext(platform::FakeTransport::Answer answer)
    {
        // The first run lets the queued operation reach the transport, without which there would
        // be nothing to answer. The second run delivers the answer to the callback.
        env.runUntilIdle();
        // A failed assertion here leaves only this helper, not the test that called it, so tests
        // check the number of results before they index into them.
        ASSERT_TRUE(env.transport()->respondToNext(std::move(answer)));
        env.runUntilIdle();
    }
};

Value bytesValue(const std::string& bytes) { return Value(Value::Data(bytes.begin(), bytes.end())); }

TEST(ImageServerDatasourceTests, AnImageByAddressAnswersItsBytesWithTheRequestsEntries)
{
    Fixture fixture;
    auto png = pngBytes();
    fixture.client->imageWithURLStringImageNameImageTypeTargetSelector(
        "http://sample.norvane.test/gallery/1.png", "first", 3, fixture.keep());
    fixture.env.runUntilIdle();
    auto request = fixture.env.transport()->lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url(), "http://sample.norvane.test/gallery/1.png");
    EXPECT_EQ(request->request.timeoutInterval(), 10);
    fixture.answerNext(answer(200, png));
    ASSERT_EQ(fixture.results.size(), 1u);
    // The dictionaries are compared whole, so an extra entry in the answer fails the test just as
    // a missing one does.
    auto expected = Value::makeDictionary();
    expected.set(Keys::kImageDataKey, bytesValue(png));
    expected.set(Keys::kImageNameKey, "first");
    expected.set(Keys::kImageURLKey, "http://sample.norvane.test/gallery/1.png");
    expected.set(Keys::kImageTypeKey, 3);
    EXPECT_EQ(fixture.results[0], expected);

    // Without a name the request carries no type either, and neither does the answer.
    fixture.client->imageWithURLStringImageNameImageTypeTargetSelector(
        "http://sample.norvane.test/gallery/2.png", std::nullopt, 3, fixture.keep());
    fixture.answerNext(answer(200, png));
    ASSERT_EQ(fixture.results.size(), 2u);
    expected = Value::makeDictionary();
    expected.set(Keys::kImageDataKey, bytesValue(png));
    expected.set(Keys::kImageURLKey, "http://sample.norvane.test/gallery/2.png");
    EXPECT_EQ(fixture.results[1], expected);
}

TEST(ImageServerDatasourceTests, AnImageByAddressThatFailsAnswersTheNameAlone)
{
    // The shared list of failures is run case by case, with a new fixture each time, so that
    // neither a result nor a log line from one case can satisfy the next.
    for (auto& [name, failed] : failedAnswers()) {
        SCOPED_TRACE(name);
        Fixture fixture;
        fixture.client->imageWithURLStringImageNameImageTypeTargetSelector(
            "http://sample.norvane.test/gallery/1.png", "first", 3, fixture.keep());
        fixture.answerNext(failed);
        ASSERT_EQ(fixture.results.size(), 1u);
        // The address and the type are left out of a failure's answer, although the request
        // carried both.
        EXPECT_EQ(fixture.results[0], Value::makeDictionary({ { Keys::kImageNameKey, "first" } }));
        EXPECT_TRUE(fixture.env.log().contains("image request failed for: "));
    }
}

TEST(ImageServerDatasourceTests, OnlyWebAddressesAreLoaded)
{
    Fixture fixture;
    // The first two have a scheme other than http or https, and the last two are not complete web
    // addresses.
    for (const char* address : { "file:///etc/passwd", "ftp://127.0.0.1/a.png", "not an address", "/relative.png" })
        fixture.client->imageWithURLStringImageNameImageTypeTargetSelector(address, "x", 0, fixture.keep());
    fixture.client->imageWithURLStringImageNameImageTypeTargetSelector(std::nullopt, "x", 0, fixture.keep());
    fixture.env.runUntilIdle();
    // A refused address must neither reach the transport nor call back, so both lists are checked
    // after the queues have run dry.
    EXPECT_EQ(fixture.env.transport()->requestCount(), 0u);
    EXPECT_TRUE(fixture.results.empty());
}

TEST(ImageServerDatasourceTests, StormImagesUseTheBasinAndTheStormNumber)
{
    Fixture fixture;
    // All five types are tried for the Atlantic; the other basins need only a few to show the
    // second column. CP011999 shows that any prefix other than AL takes that column, and type 4
    // that its folder is forecast instead of tropical.
    const std::tuple<const char*, int64_t, const char*> cases[] = {
        { "AL022025", 0, "/images/maps/tropical/map_tropinfo02_ltst_5nhato_enus_600x405.jpg" },
        { "AL022025", 1, "/images/maps/tropical/map_tropprjpath02_ltst_5nhato_enus_600x405.jpg" },
        { "AL022025", 2, "/images/maps/tropical/map_tropalrt02_ltst_5nhato_enus_600x405.jpg" },
        { "AL022025", 3, "/images/maps/tropical/map_huralrt02_ltst_5nhato_enus_600x405.jpg" },
        { "AL022025", 4, "/images/maps/forecast/map_tropwnd02_ltst_5nhato_enus_600x405.jpg" },
        { "EP052025", 0, "/images/maps/tropical/map_tropinfo05_ltst_5nhpao_enus_600x405.jpg" },
        { "EP052025", 4, "/images/maps/forecast/map_tropwnd05_ltst_5nhpao_enus_600x405.jpg" },
        { "CP011999", 2, "/images/maps/tropical/map_tropalrt01_ltst_5nhpao_enus_600x405.jpg" },
    };
    for (auto& [stormId, type, path] : cases)
        fixture.client->activeStormImageWithStormIdImageTypeTargetSelector(stormId, type, fixture.keep());
    fixture.env.runUntilIdle();
    auto requests = fixture.env.transport()->requests();
    // All eight requests are out before any is answered, and they are expected in the order of the
    // calls, which lets the loop below pair them with the cases by index.
    ASSERT_EQ(requests.size(), std::size(cases));
    for (size_t index = 0; index < requests.size(); ++index) {
        EXPECT_EQ(requests[index].url(), std::string(kServer) + std::get<2>(cases[index]));
        EXPECT_EQ(requests[index].request.timeoutInterval(), 10);
    }
    // Answers go out by identifier because several requests are waiting at once.
    for (auto& request : requests)
        fixture.env.transport()->respond(request.identifier, answer(200, jpegBytes()));
    fixture.env.runUntilIdle();
    ASSERT_EQ(fixture.results.size(), std::size(cases));
    EXPECT_EQ(fixture.results[0],
        Value::makeDictionary({ { Keys::kImageDataKey, bytesValue(jpegBytes()) }, { Keys::kImageIdKey, "AL022025" },
            { Keys::kImageTypeKey, 0 } }));
}

TEST(ImageServerDatasourceTests, StormIdsOutOfFormAndUnknownTypesRequestNothing)
{
    Fixture fixture;
    // Five of these ids have seven or nine characters and the empty one none, so their length
    // alone refuses them, slashes and percent signs included. "1L022025" and "ALAL2025" have the
    // right length and fail on a digit among the letters and a letter among the digits. Types 5
    // and -1 lie just outside the range of 0 to 4.
    const std::pair<const char*, int64_t> cases[]
        = { { "AL02202", 0 }, { "", 0 }, { "AL02/../x", 0 }, { "AL0220250", 0 }, { "../AL0220", 1 }, { "AL02%2F25", 0 },
              { "1L022025", 0 }, { "ALAL2025", 0 }, { "AL022025", 5 }, { "AL022025", -1 } };
    for (auto& [stormId, type] : cases) {
        // Asking for the path directly shows that the refusal comes from the id or type check and
        // not from a missing server setting.
        EXPECT_FALSE(ImageServerDatasource::stormImagePath(stormId, type)) << stormId << " " << type;
        fixture.client->activeStormImageWithStormIdImageTypeTargetSelector(stormId, type, fixture.keep());
    }
    fixture.env.runUntilIdle();
    EXPECT_EQ(fixture.env.transport()->requestCount(), 0u);
    EXPECT_TRUE(fixture.results.empty());
}

TEST(ImageServerDatasourceTests, AMissingStormImageAnswersTheStormIdAlone)
{
    for (auto& [name, failed] : failedAnswers()) {
        SCOPED_TRACE(name);
        Fixture fixture;
        fixture.client->activeStormImageWithStormIdImageTypeTargetSelector("AL022025", 1, fixture.keep());
        fixture.answerNext(failed);
        ASSERT_EQ(fixture.results.size(), 1u);
        // The type that was asked for is not repeated, so the caller has only the storm id to go
        // by.
        EXPECT_EQ(fixture.results[0], Value::makeDictionary({ { Keys::kImageIdKey, "AL022025" } }));
    }
    Fixture fixture;
    fixture.client->activeStormImageWithStormIdImageTypeTargetSelector("AL022025", 1, fixture.keep());
    // A refusal with a status is logged in the storm map method's own words, unlike a failure
    // without a response, so that line is checked with a 404 of its own.
    fixture.answerNext(answer(404, ""));
    EXPECT_TRUE(fixture.env.log().contains("ERROR: could not fetch image from image server; response status=404"));
}

TEST(ImageServerDatasourceTests, ADownloadWritesThePictureAndAnswersTheUserInfoWithTheDelegate)
{
    Fixture fixture;
    auto destination = fixture.env.sandbox() / "tmp" / "radar.png";
    // Any shared object will do as the delegate; the test only needs to see the same pointer come
    // back.
    auto delegate = std::make_shared<int>(5);
    auto png = pngBytes();
    fixture.client->requestImageWithNameImageTypeImageURLStringInSetDestinationURLDelegateWithTargetSelector("radar",
        "png", "http://sample.norvane.test/sets/radar.png", "Maps", destination, delegate, fixture.keepDownload());
    fixture.env.runUntilIdle();
    EXPECT_EQ(fixture.env.transport()->lastRequest()->request.timeoutInterval(), 10);
    fixture.answerNext(answer(200, png));
    ASSERT_EQ(fixture.results.size(), 1u);
    // The answer is the request's whole user info. The delegate's entry there is just true, while
    // the object comes as the callback's second argument.
    EXPECT_EQ(fixture.results[0],
        Value::makeDictionary({ { Keys::kImageNameKey, "radar" }, { Keys::kImageSetNameKey, "Maps" },
            { Keys::kImageDataDestinationURL, destination.string() },
            { Keys::kImageURLKey, "http://sample.norvane.test/sets/radar.png" }, { Keys::kImageTypeKey, "png" },
            { Keys::kImageDelegateKey, true } }));
    EXPECT_EQ(fixture.delegates[0], delegate);
    EXPECT_EQ(
        platform::FileManager::defaultManager()->contentsAtPath(destination), Value::Data(png.begin(), png.end()));

    // Without a type the delegate has no place in the user info and is not passed back.
    fixture.client->requestImageWithNameImageTypeImageURLStringInSetDestinationURLDelegateWithTargetSelector("radar",
        Value(), "http://sample.norvane.test/sets/radar.png", "Maps", destination, delegate, fixture.keepDownload());
    fixture.answerNext(answer(200, png));
    ASSERT_EQ(fixture.results.size(), 2u);
    EXPECT_FALSE(fixture.results[1].contains(Keys::kImageDelegateKey));
    EXPECT_EQ(fixture.delegates[1], nullptr);
}

TEST(ImageServerDatasourceTests, AFailedDownloadWritesNothingAndAnswersTheNameAlone)
{
    for (auto& [name, failed] : failedAnswers()) {
        SCOPED_TRACE(name);
        Fixture fixture;
        auto destination = fixture.env.sandbox() / "tmp" / "radar.png";
        // An earlier picture is put at the destination, so the test can tell a file left alone
        // from one removed or partly overwritten.
        auto old = pngBytes(2, 2);
        ASSERT_TRUE(platform::FileManager::defaultManager()->writeDataToPathAtomically(
            Value::Data(old.begin(), old.end()), destination));
        fixture.client->requestImageWithNameImageTypeImageURLStringInSetDestinationURLDelegateWithTargetSelector(
            "radar", "png", "http://sample.norvane.test/sets/radar.png", "Maps", destination, std::make_shared<int>(1),
            fixture.keepDownload());
        fixture.answerNext(failed);
        ASSERT_EQ(fixture.results.size(), 1u);
        EXPECT_EQ(fixture.results[0], Value::makeDictionary({ { Keys::kImageNameKey, "radar" } }));
        // A delegate was handed in with the request, so null here shows that a failure withholds
        // it.
        EXPECT_EQ(fixture.delegates[0], nullptr);
        // The picture from before stays whole.
        EXPECT_EQ(
            platform::FileManager::defaultManager()->contentsAtPath(destination), Value::Data(old.begin(), old.end()));
    }
}

TEST(ImageServerDatasourceTests, TheNewsFeedBecomesTheBulletin)
{
    Fixture fixture;
    std::vector<std::shared_ptr<NRVTropicalNews>> bulletins;
    auto keepNews = [&](const std::shared_ptr<NRVTropicalNews>& news) { bulletins.push_back(news); };
    // The same callback serves the good answer and all the failures below, so the count of
    // bulletins shows whether any failure called it.
    fixture.client->requestActiveTropicalNewsWithTargetSelector(keepNews);
    fixture.env.runUntilIdle();
    auto request = fixture.env.transport()->lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url(), std::string(kServer) + "/newscenter/tropical/data/tropical_mobile.xml");
    EXPECT_EQ(request->request.timeoutInterval(), 10);
    fixture.answerNext(answer(200, R"(<?xml version="1.0"?><tropical><headline>Bret nears the Bahamas</headline>
        <story><para>Moving west.</para></story></tropical>)"));
    ASSERT_EQ(bulletins.size(), 1u);
    ASSERT_TRUE(bulletins[0]);
    EXPECT_EQ(bulletins[0]->headline(), "Bret nears the Bahamas");

    // No bulletin from an empty answer, a document the builder cannot read, a refusal or a time-out.
    const std::pair<const char*, platform::FakeTransport::Answer> failures[] = {
        { "empty", answer(200, "") },
        { "not the feed", answer(200, "<?xml version=\"1.0\"?><other/>") },
        { "malformed", answer(200, "<tropical><headline>") },
        { "404", answer(404, "<tropical/>") },
        { "time-out", timedOut() },
    };
    for (auto& [name, failed] : failures) {
        SCOPED_TRACE(name);
        fixture.client->requestActiveTropicalNewsWithTargetSelector(keepNews);
        fixture.answerNext(failed);
        // The count stays at the one bulletin from the good answer.
        EXPECT_EQ(bulletins.size(), 1u);
    }
    // Two of the five failures reach the builder, the wrong document and the malformed one. The
    // 404 and the time-out make up the other two log lines, and the empty answer logs neither.
    EXPECT_EQ(fixture.env.log().count("could not build tropical news object"), 2u);
    EXPECT_EQ(fixture.env.log().count("request for tropical news failed: "), 2u);
}

TEST(ImageServerDatasourceTests, TheNewsFeedIsNotHeldBehindSlowPictures)
{
    Fixture fixture;
    // More pictures than the queue runs at once, none of them answered: a slow picture server.
    for (const char* stormId : { "AL012025", "AL022025", "AL032025" }) {
        // Three storms with five types each make fifteen picture requests.
        for (int64_t type = 0; type < Keys::kStormImageTypeCount; ++type)
            fixture.client->activeStormImageWithStormIdImageTypeTargetSelector(stormId, type, fixture.keep());
    }
    std::vector<std::shared_ptr<NRVTropicalNews>> bulletins;
    fixture.client->requestActiveTropicalNewsWithTargetSelector(
        [&](const std::shared_ptr<NRVTropicalNews>& news) { bulletins.push_back(news); });
    fixture.env.runUntilIdle();

    std::optional<platform::FakeTransport::RecordedRequest> news;
    // The feed has to be among the requests already sent although no picture has been answered; if
    // it shared the pictures' queue it would still be waiting there.
    for (auto& request : fixture.env.transport()->pendingRequests()) {
        if (request.url().ends_with(Keys::kTropicalNewsPath))
            news = request;
    }
    ASSERT_TRUE(news) << "the news feed waits in the queue behind the pictures";
    // Below normal priority the transport counts a request among the few background ones it lets
    // run to one host, beside the pictures.
    EXPECT_GE(news->request.priority(), platform::HTTPRequest::Priority::Normal);
    ASSERT_TRUE(fixture.env.transport()->respond(news->identifier,
        answer(200, R"(<?xml version="1.0"?><tropical><headline>Bret nears the Bahamas</headline></tropical>)")));
    fixture.env.runUntilIdle();
    ASSERT_EQ(bulletins.size(), 1u);
    EXPECT_EQ(bulletins[0]->headline(), "Bret nears the Bahamas");
    // With no picture result and pictures still pending, the bulletin can only have overtaken
    // them, not followed them.
    EXPECT_TRUE(fixture.results.empty());
    EXPECT_FALSE(fixture.env.transport()->pendingRequests().empty());
    // The pictures were left unanswered on purpose, so they are cancelled and the queues run dry
    // before the fixture goes away.
    fixture.client->cancelAllRequests();
    fixture.env.runUntilIdle();
}

TEST(ImageServerDatasourceTests, CancelledRequestsCallNobody)
{
    Fixture fixture;
    // One request by address and one for a storm map, because each has its own failure block and
    // both must stay silent.
    fixture.client->imageWithURLStringImageNameImageTypeTargetSelector(
        "http://sample.norvane.test/gallery/1.png", "first", 3, fixture.keep());
    fixture.client->activeStormImageWithStormIdImageTypeTargetSelector("AL022025", 1, fixture.keep());
    fixture.env.runUntilIdle();
    // Both requests must have reached the transport first, so that the test covers cancelling
    // requests in flight and not just queued ones.
    EXPECT_EQ(fixture.env.transport()->pendingRequests().size(), 2u);
    fixture.client->cancelAllRequests();
    fixture.env.runUntilIdle();
    EXPECT_TRUE(fixture.env.transport()->pendingRequests().empty());
    // A cancellation must not look like a missing picture, so not even an answer with the name or
    // id alone may arrive.
    EXPECT_TRUE(fixture.results.empty());
}

} // namespace
