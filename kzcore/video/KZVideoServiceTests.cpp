/*
 * Drives the video services against a fake transport, clock and bundle, from feed parsing through
 * caching to look-ups by DMA and region. The fixture first writes an Info.plist holding the feed
 * addresses, because the services read their configuration from the main bundle. A test then
 * issues a request, which stays pending until the test answers or fails it by hand, and looks at
 * the result object filled in by the blocks. Time moves only when a test advances the clock, so
 * the edges of the maximum age can be checked to the second.
 */
#include "kzcore/video/KZLocalVideoService.h"
#include "kzcore/video/KZMustSeeVideoService.h"
#include "kzcore/video/KZNationalVideoService.h"
#include "kzcore/video/KZOnTVVideoService.h"
#include "kzcore/video/KZRegionalVideoService.h"
#include "kzcore/video/KZWorldVideoService.h"

#include "kzcore/services/KZServiceManager.h"
#include "kzcore/services/breaking/KZBreakingWeatherService.h"
#include "kzcore/weather/KZLocation.h"
#include "platform/base/Exception.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/FakeTransport.h"
#include "platform/net/XMLParser.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"
#include "platform/values/PropertyList.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using platform::TestEnvironment;
using Strings = std::vector<std::string>;

// Must equal the address that installBundle builds for KZLocalVideoService, since a test compares
// it with the request sent.
constexpr const char* kFeedAddress = "http://127.0.0.1/video/KZLocalVideoService/feed.xml";

// A main bundle naming the feed addresses of the six services and the address element.
void installBundle(const std::filesystem::path& sandbox, bool withAddressElement = true)
{
    auto folder = sandbox / "Norvane.app";
    std::filesystem::create_directories(folder / "KZCore.bundle");
    platform::Value::Dictionary info;
    info.set("CFBundleIdentifier", "com.norvane.tests");
    // The value is the element name that clip() uses for the address; the two have to agree for
    // clips to get one.
    if (withAddressElement)
        info.set(KZVideoService::kVideoURLKey, "videoURL");
    // Each service finds its address in an array stored under its own class name.
    for (auto* name : { "KZMustSeeVideoService", "KZOnTVVideoService", "KZWorldVideoService", "KZLocalVideoService",
             "KZRegionalVideoService", "KZNationalVideoService" })
        info.set(name, platform::Value::makeArray({ std::string("http://127.0.0.1/video/") + name + "/feed.xml" }));
    auto bytes = platform::PropertyList::write(platform::Value(info), platform::PropertyList::Format::XML);
    std::ofstream(folder / "Info.plist", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    // Set last, once the Info.plist is on disk for the bundle to read.
    platform::Bundle::setMainBundlePath(folder);
}

// The id doubles as title, clip id and file name, so one short letter identifies a clip in
// whichever field a test looks at.
std::string clip(const std::string& id, const std::string& dma, const std::string& region = "")
{
    return "<video><videoURL>http://127.0.0.1/od/auto/" + id + ".m3u8</videoURL><title>" + id + "</title><dma>" + dma
        + "</dma><region>" + region + "</region><clipid>" + id + "</clipid></video>";
}

std::string feed(const std::string& clips) { return "<feed>" + clips + "</feed>"; }

// Reduces a list to its clip ids in order, so that lists can be compared in one line; "-" stands
// for a clip without an id.
Strings ids(const KZVideoService::Videos& videos)
{
    Strings list;
    for (auto& video : videos)
        list.push_back(video->clipID().value_or("-"));
    return list;
}

struct Fixture {
    // The environment member is already built when this body runs, even though it is declared
    // further down, so its sandbox can be used.
    Fixture() { installBundle(env.sandbox()); }

    // Runs a list request; answers what it delivered once the scheduler is idle.
    struct Result {
        std::optional<Strings> videos;
        std::optional<KZVideoError> error;
    };
    std::shared_ptr<Result> request(KZVideoService& service)
    {
        // Shared with the blocks because they may run long after this method returns, when the
        // test answers the download. Until then both fields stay empty, which is how a test sees
        // that a request is still waiting.
        auto result = std::make_shared<Result>();
        service.requestAvailableVideosWithSuccessFailure([result](auto& videos) { result->videos = ids(videos); },
            [result](const KZVideoError& error) { result->error = error; });
        // Runs the hop to the global queue, so the request has either been answered from memory or
        // reached the transport by the time this returns.
        env.runUntilIdle();
        return result;
    }
    void answer(const std::string& body, int status = 200)
    {
        // Insisting on exactly one pending request also catches a second download started by
        // mistake.
        ASSERT_EQ(env.transport()->pendingRequests().size(), 1u);
        env.transport()->respondToNext({ status, body, {}, 0, std::nullopt });
        env.runUntilIdle();
    }

    TestEnvironment env;
};

} // namespace

TEST(KZVideoService, FeedReading)
{
    TestEnvironment env;
    struct Case {
        const char* name;
        std::string document;
        uint32_t maxVideos;
        Strings titles; // "-" for none
        Strings addresses; // "-" for none
    };
    auto max = std::numeric_limits<uint32_t>::max();
    // The first case has blanks on both sides of an entity: trimming the pieces one by one would
    // give "Rain&Snow", so the text must be joined first and trimmed at its ends only. The address
    // case shows that a file address is dropped while its clip stays in the list, and the limit
    // case that the first clips are the ones kept.
    const Case cases[] = {
        { "entity keeps its blanks", "<feed><video><title>  Rain &amp; Snow\n </title></video></feed>", max,
            { "Rain & Snow" }, { "-" } },
        { "runs and CDATA join", "<feed><video><title>Heat <![CDATA[& Haze]]></title></video></feed>", max,
            { "Heat & Haze" }, { "-" } },
        { "empty clip", "<feed><video/></feed>", max, { "-" }, { "-" } },
        { "field after the clip changes nothing", "<feed><video><title>a</title></video><title>b</title></feed>", max,
            { "a" }, { "-" } },
        { "field before any clip", "<feed><title>b</title><video><title>a</title></video></feed>", max, { "a" },
            { "-" } },
        { "only web addresses",
            "<feed><video><videoURL>file:///etc/passwd</videoURL></video>"
            "<video><videoURL> https://127.0.0.1/a.m3u8 </videoURL></video></feed>",
            max, { "-", "-" }, { "-", "https://127.0.0.1/a.m3u8" } },
        { "first clips up to the limit", feed(clip("a", "1") + clip("b", "2") + clip("c", "3")), 2, { "a", "b" },
            { "http://127.0.0.1/od/auto/a.m3u8", "http://127.0.0.1/od/auto/b.m3u8" } },
    };
    for (auto& test : cases) {
        platform::XMLParseError error;
        auto videos = KZVideoService::videosFromFeed(test.document, std::string("videoURL"), test.maxVideos, &error);
        ASSERT_TRUE(videos) << test.name << ": " << error.description;
        Strings titles, addresses;
        for (auto& video : *videos) {
            // "-" marks an unset field, which keeps it apart from one that is present but empty.
            titles.push_back(video->title().value_or("-"));
            addresses.push_back(video->videoURL() ? video->videoURL()->absoluteString() : "-");
        }
        EXPECT_EQ(titles, test.titles) << test.name;
        EXPECT_EQ(addresses, test.addresses) << test.name;
    }

    // An element holding only blanks gives an empty string, not an unset field. Passing a null
    // error is allowed.
    auto blank = KZVideoService::videosFromFeed("<feed><video><region> \n </region></video></feed>", {}, max, nullptr);
    ASSERT_TRUE(blank && blank->size() == 1);
    EXPECT_EQ(blank->front()->region(), "");
    // The feed does contain an address, but the reader is not told which element holds it.
    auto none = KZVideoService::videosFromFeed(feed(clip("a", "1")), std::nullopt, max, nullptr);
    EXPECT_FALSE(none->front()->videoURL()) << "without the address element's name no clip gets an address";

    platform::XMLParseError error;
    // Unclosed elements fail the whole document; the clips read so far are not returned.
    EXPECT_FALSE(KZVideoService::videosFromFeed("<feed><video>", {}, max, &error));
    // One byte over the limit.
    EXPECT_FALSE(
        KZVideoService::videosFromFeed(std::string(KZVideoService::kMaximumFeedSize + 1, ' '), {}, max, &error));
}

TEST(KZVideoService, ArchiveKeepsEveryFieldButTheCategory)
{
    TestEnvironment env;
    auto video = std::make_shared<KZVideo>();
    video->setTitle("Rain");
    video->setThumbnailURL(KZVideoClip::webAddress("http://127.0.0.1/t.png"));
    video->setVideoURL(KZVideoClip::webAddress("http://127.0.0.1/v.m3u8"));
    video->setDma("524");
    video->setCountry("US");
    video->setRegion("SOUTHEAST");
    video->setClipID("c-1");
    video->setKeywords("rain");
    // Set to something other than the default, so that the 0 read back below proves the category
    // was not archived.
    video->setCategory(2);
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(video);
    ASSERT_TRUE(data);
    auto read = platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<KZVideo>(*data);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title(), "Rain");
    EXPECT_EQ(read->thumbnailURL()->absoluteString(), "http://127.0.0.1/t.png");
    EXPECT_EQ(read->videoURL()->absoluteString(), "http://127.0.0.1/v.m3u8");
    EXPECT_EQ(read->dma(), "524");
    EXPECT_EQ(read->country(), "US");
    EXPECT_EQ(read->region(), "SOUTHEAST");
    EXPECT_EQ(read->clipID(), "c-1");
    EXPECT_EQ(read->keywords(), "rain");
    EXPECT_EQ(read->category(), 0);
}

TEST(KZVideoService, ListIsKeptUntilStaleAndDownloadedAgainAfterAFailure)
{
    // The fixture comes before the service, whose constructor takes the address element's name
    // from the installed bundle.
    Fixture f;
    auto service = KZLocalVideoService::sharedInstance();
    EXPECT_EQ(service->name(), "KZ Local Video Service");
    EXPECT_EQ(service->videoURLTag(), "videoURL");
    EXPECT_TRUE(service->isStale());

    auto failed = f.request(*service);
    EXPECT_EQ(f.env.transport()->lastRequest()->url(), kFeedAddress);
    // A transport failure reaches the failure block and leaves the service stale, so the next
    // request goes to the network again.
    f.env.transport()->fail(f.env.transport()->lastRequest()->identifier);
    f.env.runUntilIdle();
    ASSERT_TRUE(failed->error);
    EXPECT_EQ(failed->error->domain, "NSURLErrorDomain");
    EXPECT_TRUE(service->isStale());

    auto unreadable = f.request(*service);
    // The transfer succeeds here but the document is cut short, so the error comes from the
    // parser's domain instead of the network's.
    f.answer("<feed><video>");
    ASSERT_TRUE(unreadable->error);
    EXPECT_EQ(unreadable->error->domain, "NSXMLParserErrorDomain");
    EXPECT_TRUE(f.env.log().contains("Error Parsing file: "));

    auto loaded = f.request(*service);
    f.answer(feed(clip("a", "524") + clip("b", "528")));
    EXPECT_EQ(loaded->videos, (Strings { "a", "b" }));
    EXPECT_FALSE(service->isStale());

    // An age of exactly 3600 seconds still counts as fresh, so the list comes from memory and the
    // count stays at the three downloads before: the failed, the unreadable and the loaded one.
    f.env.advanceClock(3600);
    auto fresh = f.request(*service);
    EXPECT_EQ(fresh->videos, (Strings { "a", "b" }));
    EXPECT_EQ(f.env.transport()->requestCount(), 3u);

    // One second more, 3601 in all, passes the limit.
    f.env.advanceClock(1);
    EXPECT_TRUE(service->isStale());
    auto again = f.request(*service);
    // The stale list is not delivered while its replacement is on the way; the request waits for
    // the new one.
    EXPECT_FALSE(again->videos);
    // Starting the download has already emptied the list, so the current list is empty until the
    // answer arrives.
    service->returnCurrentVideoListWithSuccessBlock([](auto& videos) { EXPECT_TRUE(videos.empty()); });
    f.answer(feed(clip("c", "524")));
    EXPECT_EQ(again->videos, Strings { "c" });

    service->invalidateCachedVideos();
    EXPECT_TRUE(service->isStale());
    // The assertion is thrown in the call itself, before anything is queued, so the test can catch
    // it here.
    EXPECT_THROW(service->requestAvailableVideosWithSuccessFailure(nullptr, nullptr), platform::AssertionFailure);
}

TEST(KZVideoService, RequestsDuringADownloadAreAnsweredByIt)
{
    Fixture f;
    auto service = KZWorldVideoService::sharedInstance();
    auto first = f.request(*service);
    // The first download is still unanswered, so this request joins it and the transport sees just
    // one.
    auto second = f.request(*service);
    EXPECT_EQ(f.env.transport()->requestCount(), 1u);

    // A memory warning while the download runs does not wait for it; the list it brings is kept.
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationDidReceiveMemoryWarningNotification);
    // The warning above emptied the list and load time but not the waiting requests, so this one
    // answer serves both and its list is stored as fresh.
    f.answer(feed(clip("a", "")));
    EXPECT_EQ(first->videos, Strings { "a" });
    EXPECT_EQ(second->videos, Strings { "a" });
    EXPECT_FALSE(service->isStale());

    // With no download running, the same warning leaves the service empty and stale.
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationDidReceiveMemoryWarningNotification);
    EXPECT_TRUE(service->isStale());
    EXPECT_FALSE(service->lastUpdated());
    service->returnCurrentVideoListWithSuccessBlock([](auto& videos) { EXPECT_TRUE(videos.empty()); });
}

TEST(KZVideoService, LooksClipsUpByDMAAndRegion)
{
    Fixture f;
    auto local = KZLocalVideoService::sharedInstance();
    struct Outcome {
        Strings clips;
        std::optional<KZVideoError> error;
    };
    // Collects clips one at a time because the success block is called once per match, not with a
    // list. The outcome is shared so that it can be read after a later answer.
    auto lookUp = [&](const std::optional<std::string>& dma) {
        auto outcome = std::make_shared<Outcome>();
        local->requestVideosForDMASuccessFailure(
            dma, [outcome](auto& video) { outcome->clips.push_back(*video->clipID()); },
            [outcome](const KZVideoError& error) { outcome->error = error; });
        f.env.runUntilIdle();
        return outcome;
    };
    // Nil and blank keys have separate error domains, and both are refused before a download, as
    // the request count of 0 below confirms.
    auto nil = lookUp(std::nullopt);
    EXPECT_EQ(nil->error, (KZVideoError { "No Video for nil DMA", -1, {} }));
    auto blank = lookUp(" \n");
    EXPECT_EQ(blank->error, (KZVideoError { "No Video for empty DMA", -1, {} }));
    EXPECT_EQ(f.env.transport()->requestCount(), 0u);

    // The blanks around the key are trimmed before comparing, so " 524 " matches clips a and c, in
    // feed order, and passes over b with 528.
    auto two = lookUp(" 524 ");
    f.answer(feed(clip("a", "524") + clip("b", "528") + clip("c", "524")));
    EXPECT_EQ(two->clips, (Strings { "a", "c" }));
    EXPECT_FALSE(two->error);

    // The list loaded above is still fresh, so this look-up is answered from memory and needs no
    // answer from the transport.
    auto missing = lookUp("999");
    EXPECT_EQ(missing->error, (KZVideoError { "Video for DMA not found", -1, {} }));
    EXPECT_TRUE(f.env.log().contains("Unable to find DMA 999, returning nothing"));

    auto place = std::make_shared<KZLocation>();
    // An absent location is a caller's mistake and fails an assertion, unlike an absent key, which
    // goes to the failure block.
    EXPECT_THROW(local->requestVideosForLocationSuccessFailure(
                     nullptr, [](auto&) {}, nullptr),
        platform::AssertionFailure);
    EXPECT_THROW(local->requestVideosForDMASuccessFailure("524", nullptr, nullptr), platform::AssertionFailure);

    auto regional = KZRegionalVideoService::sharedInstance();
    EXPECT_THROW(regional->requestVideosForLocationSuccessFailure(
                     nullptr, [](auto&) {}, nullptr),
        platform::AssertionFailure);
    std::optional<KZVideoError> noRegion;
    // The location has no region set, so the look-up fails during the call; the error can be
    // checked without running the scheduler.
    regional->requestVideosForLocationSuccessFailure(
        place, [](auto&) { FAIL(); }, [&](const KZVideoError& error) { noRegion = error; });
    EXPECT_EQ(noRegion->domain, "No Video for nil region");

    Strings found;
    std::optional<KZVideoError> regionError;
    regional->requestVideosForRegionSuccessFailure(
        "SOUTHEAST", [&](auto& video) { found.push_back(*video->clipID()); },
        [&](const KZVideoError& error) { regionError = error; });
    // The request has to reach the transport before it can be answered.
    f.env.runUntilIdle();
    // A server error fails the list request, and the look-up passes that error on after logging
    // it.
    f.env.transport()->respondToNext({ 500, "", {}, 0, std::nullopt });
    f.env.runUntilIdle();
    EXPECT_TRUE(regionError);
    EXPECT_TRUE(f.env.log().contains("Error Getting available videos: "));
    // Cleared so that the check at the end shows the second attempt succeeded, not just that the
    // first one failed.
    regionError.reset();
    regional->requestVideosForRegionSuccessFailure(
        "SOUTHEAST", [&](auto& video) { found.push_back(*video->clipID()); },
        [&](const KZVideoError& error) { regionError = error; });
    f.env.runUntilIdle();
    // Only r carries the wanted region; s is in the feed to show that other regions are left out.
    f.answer(feed(clip("r", "", "SOUTHEAST") + clip("s", "", "WEST")));
    EXPECT_EQ(found, Strings { "r" });
    EXPECT_FALSE(regionError);
}

TEST(KZVideoService, MustSeeListAgesFasterDuringBreakingWeather)
{
    Fixture f;
    auto service = KZMustSeeVideoService::sharedInstance();
    EXPECT_EQ(service->name(), "KZ Must See Video Service");
    // Without breaking weather the service uses the default age of an hour.
    EXPECT_EQ(service->maxAgeForVideoRequest(), 3600);
    auto breaking = KZBreakingWeatherService::sharedInstance();
    // One entry for the US is enough to make breaking weather active for the current country.
    ASSERT_TRUE(breaking->processJSON(platform::JSON::parse(
        R"({"version":"1.0","breakingWeather":[{"countries":["US"],"text":[{"language":"en","headline":"Heat"}]}]})")));
    ASSERT_FALSE(breaking->breakingWeatherForCurrentCountry().empty());
    // The age is worked out when asked, so the same service instance shortens from 3600 to 300
    // seconds as soon as the breaking weather is in.
    EXPECT_EQ(service->maxAgeForVideoRequest(), 300);

    f.request(*service);
    f.answer(feed(clip("a", "")));
    // The shorter limit has the same edge as the long one: 300 seconds old is fresh, 301 is stale.
    f.env.advanceClock(300);
    EXPECT_FALSE(service->isStale());
    f.env.advanceClock(1);
    EXPECT_TRUE(service->isStale());

    EXPECT_EQ(KZOnTVVideoService::sharedInstance()->name(), "KZ On TV Video Service");
    EXPECT_EQ(KZNationalVideoService::sharedInstance()->name(), "KZ National Video Service");
    EXPECT_EQ(KZRegionalVideoService::sharedInstance()->name(), "KZ Regional Video Service");
}
