/*
 * Checks the video services from stored feed to published clips, place lookups and timed
 * downloads, along with the archiving of a single clip record. Most of the feed tests write a
 * small XML document over a service's stored feed, load it and compare clip ids. Update notices
 * are queued on the main queue, so runUntilIdle() has to come between a load and a check of the
 * notice count. Downloads go through a fake transport whose answers the test supplies, and time
 * moves when the test advances the clock.
 */
#include "app/video/NRVGenericVideoService.h"

#include "app/data/NRVLocation.h"
#include "app/services/NRVEasternTestDates.h"
#include "app/video/NRVLocalVideoService.h"
#include "app/video/NRVMustSeeVideoService.h"
#include "app/video/NRVOnTVVideoService.h"
#include "app/video/NRVRegionalVideoService.h"
#include "app/video/NRVUSVideoService.h"
#include "app/video/NRVWorldVideoService.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Exception.h"
#include "platform/foundation/FileManager.h"
#include "platform/intl/Calendar.h"
#include "platform/intl/TimeZone.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Strings = std::vector<std::string>;

// A clip without an id shows up as "-", so the result has as many entries as the list.
Strings ids(const NRVGenericVideoService::Videos& videos)
{
    Strings list;
    for (auto& video : videos)
        list.push_back(video->clipID().value_or("-"));
    return list;
}

// The extra fields are pasted in as markup without escaping, so callers pass complete elements
// such as "<dma>524</dma>".
std::string clip(const std::string& id, const std::string& fields = "")
{
    return "<video><videoURL>http://127.0.0.1/od/auto/" + id + ".m3u8</videoURL><clipid>" + id + "</clipid>" + fields
        + "</video>";
}

std::string feed(const std::string& clips) { return "<?xml version=\"1.0\"?>\n<feed>" + clips + "</feed>"; }

// An absent field (nullopt) and an empty one ("") are different cases for the lookups, so the
// helper passes both through unchanged.
std::shared_ptr<NRVLocation> place(std::optional<std::string> country, std::optional<std::string> dma,
    std::optional<std::string> region = std::nullopt)
{
    auto location = std::make_shared<NRVLocation>();
    location->setCountryCode(std::move(country));
    location->setDma(std::move(dma));
    location->setRegion9(std::move(region));
    return location;
}

// Counts the update notices of one service.
struct Notices {
    explicit Notices(const std::shared_ptr<NRVGenericVideoService>& service)
        : service(service)
    {
        // Passing the service as the sender keeps notices of the other services out of the count.
        platform::NotificationCenter::defaultCenter()->addObserver(
            this, NRVGenericVideoService::kNRVGenericVideoServiceUpdated, [this](auto&) { ++count; }, service.get());
    }
    ~Notices() { platform::NotificationCenter::defaultCenter()->removeObserver(this); }
    // Holding the service keeps the address used as the sender filter valid until the destructor
    // has removed the observer.
    std::shared_ptr<NRVGenericVideoService> service;
    int count { 0 };
};

// Writes the document as the service's stored feed and loads it.
void load(platform::TestEnvironment& env, NRVGenericVideoService& service, const std::string& document)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the load reads it.
    std::ofstream(service.fullyQualifiedPathToCachedFile(), std::ios::binary | std::ios::trunc) << document;
    service.loadFromCache(service.fullyQualifiedPathToCachedFile());
    env.runUntilIdle();
}

} // namespace

TEST(NRVGenericVideoService, FirstCopiesLoadAndMakeTheSixServicesReady)
{
    platform::TestEnvironment env;
    std::vector<std::shared_ptr<NRVGenericVideoService>> services { NRVMustSeeVideoService::sharedInstance(),
        NRVOnTVVideoService::sharedInstance(), NRVWorldVideoService::sharedInstance(),
        NRVLocalVideoService::sharedInstance(), NRVRegionalVideoService::sharedInstance(),
        NRVUSVideoService::sharedInstance() };
    // The first copies are loaded by queued work, so the ready flags are checked after the queues
    // have run dry.
    env.runUntilIdle();
    for (auto& service : services) {
        EXPECT_TRUE(service->ready()) << service->className();
        EXPECT_TRUE(service->removeTargetOnUpgrade());
        EXPECT_FALSE(service->requiresMainThread());
        EXPECT_EQ(service->fullyQualifiedPathToCachedFile().filename(), "config.xml");
        // The regional service does not offer a whole list: the call ends in the base's exception,
        // and its clips are reached by place, as checked further down.
        if (service->className() == "NRVRegionalVideoService") {
            EXPECT_THROW(service->availableVideos(), platform::Exception);
        } else {
            EXPECT_FALSE(service->availableVideos().empty()) << service->className();
        }
    }
    auto first = NRVMustSeeVideoService::sharedInstance()->availableVideos().front();
    // The expected texts and the place keys below come from the services' first copies, so a
    // change to those feeds has to be matched here.
    EXPECT_EQ(first->title(), "Rain & Snow Sweep the Plains");
    EXPECT_EQ(first->thumbnailURL()->absoluteString(), "http://sample.norvane.test/video/thumbnails/ms-001.png");
    EXPECT_EQ(NRVLocalVideoService::sharedInstance()->videosForLocation(place("US", "524")).size(), 1u);
    EXPECT_EQ(NRVRegionalVideoService::sharedInstance()->videosForLocation(place("US", "524", "SOUTHEAST")).size(), 1u);
}

TEST(NRVGenericVideoService, EachServicePublishesItsOwnWay)
{
    platform::TestEnvironment env;
    // Clip "a" carries place fields and "b" has none, so one document serves both the list checks
    // and the place field checks.
    const std::string two = feed(clip("a", "<country>US</country><region>WEST</region>") + clip("b"));
    // This is well formed and even holds a clip, but FeedHandler claims only "feed", so the load
    // completes with no clips and no parse error.
    const std::string rss = "<rss>" + clip("x") + "</rss>";

    // Must-see and on-TV keep their list after a load without clips; the others publish it.
    struct Case {
        std::shared_ptr<NRVGenericVideoService> service;
        const char* emptyLog;
        Strings afterEmptyLoad;
    };
    // The regional service is left out because its availableVideos() throws; its empty load is
    // checked in the next test.
    const Case cases[] = {
        { NRVMustSeeVideoService::sharedInstance(), "No Videos Loaded for Must See", { "a", "b" } },
        { NRVOnTVVideoService::sharedInstance(), "No Videos Loaded for On-TV", { "a", "b" } },
        { NRVWorldVideoService::sharedInstance(), nullptr, {} },
        { NRVLocalVideoService::sharedInstance(), "No Videos Loaded for Loca/US", {} },
        { NRVUSVideoService::sharedInstance(), nullptr, {} },
    };
    // The notices of the first copies are delivered here, before a counter exists; otherwise they
    // would be added to the two expected below.
    env.runUntilIdle();
    for (auto& test : cases) {
        Notices notices(test.service);
        load(env, *test.service, two);
        EXPECT_EQ(ids(test.service->availableVideos()), (Strings { "a", "b" })) << test.service->className();
        // Clearing the log ties the message checked below to the load without clips.
        env.log().clear();
        load(env, *test.service, rss);
        EXPECT_EQ(ids(test.service->availableVideos()), test.afterEmptyLoad) << test.service->className();
        // Both loads post a notice, also where the empty one kept the old list.
        EXPECT_EQ(notices.count, 2) << test.service->className();
        if (test.emptyLog) {
            EXPECT_TRUE(env.log().contains(test.emptyLog)) << test.service->className();
        }
    }

    // The on-TV feed carries no place fields.
    auto onTV = NRVOnTVVideoService::sharedInstance();
    // The document is the one the must-see service read, so the missing fields are due to the
    // service's own setting and not to the feed.
    load(env, *onTV, two);
    EXPECT_FALSE(onTV->availableVideos().front()->country());
    EXPECT_FALSE(onTV->availableVideos().front()->region());
    // "WEST" is still there because the must-see service kept its clips through the empty load
    // above.
    EXPECT_EQ(NRVMustSeeVideoService::sharedInstance()->availableVideos().front()->region(), "WEST");
}

TEST(NRVGenericVideoService, PlacesFindTheirClipsByCountryDMAAndRegion)
{
    platform::TestEnvironment env;
    env.runUntilIdle();
    auto local = NRVLocalVideoService::sharedInstance();
    // Two clips share a DMA to show which one is filed, and the blank one shows that a clip
    // without a usable key stays in the list.
    load(env, *local,
        feed(clip("first", "<dma>524</dma>") + clip("second", "<dma>524</dma>") + clip("blank", "<dma> </dma>")));
    EXPECT_EQ(ids(local->availableVideos()), (Strings { "first", "second", "blank" }));
    // Filing runs in feed order and overwrites, so "second" replaces "first" under "524".
    EXPECT_EQ(ids(local->videosForLocation(place("US", "524"))), Strings { "second" });
    EXPECT_EQ(ids(local->videosForLocation(place("us", "524"))), Strings { "second" });
    // The DMA matches here; the country alone turns the place away.
    EXPECT_TRUE(local->videosForLocation(place("CA", "524")).empty());
    // An empty DMA must not find the clip whose DMA was blank.
    EXPECT_TRUE(local->videosForLocation(place("US", "")).empty());
    EXPECT_TRUE(local->videosForLocation(nullptr).empty());

    auto world = NRVWorldVideoService::sharedInstance();
    load(env, *world, feed(clip("us", "<country>US</country>") + clip("ca", "<country>CA</country>")));
    EXPECT_EQ(ids(world->videosForLocation(place("US", std::nullopt))), Strings { "us" });
    // The Canadian clip is in the feed, yet a Canadian place gets nothing from this service.
    EXPECT_TRUE(world->videosForLocation(place("CA", std::nullopt)).empty());

    auto regional = NRVRegionalVideoService::sharedInstance();
    load(env, *regional,
        feed(clip("se", "<region>SOUTHEAST</region>") + clip("ws", "<region> \n</region>") + clip("none")));
    // Unlike the local lookup, the regional one finds a clip for a place outside the United
    // States.
    EXPECT_EQ(ids(regional->videosForLocation(place("CA", std::nullopt, "SOUTHEAST"))), Strings { "se" });
    EXPECT_TRUE(regional->videosForLocation(place("US", std::nullopt, "")).empty());
    EXPECT_TRUE(regional->videosForLocation(place("US", std::nullopt)).empty());

    env.log().clear();
    // A feed without clips also replaces the map, so the "SOUTHEAST" clip found above must be gone
    // afterwards.
    load(env, *regional, feed(""));
    EXPECT_TRUE(env.log().contains("No Videos Loaded for Regional"));
    EXPECT_TRUE(regional->videosForLocation(place("CA", std::nullopt, "SOUTHEAST")).empty());
}

TEST(NRVGenericVideoService, AStoredFeedThatCannotBeReadChangesNothing)
{
    platform::TestEnvironment env;
    // A service made directly, unlike the shared one, has not loaded a first copy, so the ready
    // flag and the count start from nothing.
    auto service = std::make_shared<NRVUSVideoService>();
    Notices notices(service);
    service->loadFromCache(env.sandbox() / "missing" / "config.xml");
    env.runUntilIdle();
    EXPECT_FALSE(service->ready());
    EXPECT_EQ(notices.count, 0);
    // The check stops at the folder name, so it does not depend on the wording of the file error.
    EXPECT_TRUE(env.log().contains("Unable to read the video feed at " + (env.sandbox() / "missing").string()));

    // A document that breaks off keeps the clips read before the break.
    auto path = env.sandbox() / "broken.xml";
    // The text ends inside the second clip. Its "video" element never closes, so "b" is not handed
    // over as a clip, while "a" was complete.
    std::ofstream(path) << "<feed>" << clip("a") << "<video><clipid>b";
    service->loadFromCache(path);
    env.runUntilIdle();
    EXPECT_EQ(ids(service->availableVideos()), Strings { "a" });
    // A damaged feed still counts as a load: it publishes, posts one notice and sets the ready
    // flag, unlike the missing file above.
    EXPECT_TRUE(service->ready());
    EXPECT_EQ(notices.count, 1);
}

TEST(NRVGenericVideoService, HourlyRuleInUSEasternTime)
{
    platform::TestEnvironment env;
    struct Case {
        const char* name;
        std::optional<platform::Date> lastRefresh;
        platform::Date now;
        bool isDue;
    };
    // Winter and summer dates are mixed to cover both halves of the daylight saving year. Several
    // rows differ in one calendar field alone: 5 July 2024 and 5 July 2025 at 14:20 share month,
    // day and hour, so leaving the year out of the comparison would make that row fail.
    const Case cases[] = {
        { "14:20 then 14:50", easternDate(2025, 1, 5, 14, 20), easternDate(2025, 1, 5, 14, 50), false },
        { "14:20 then 15:01", easternDate(2025, 1, 5, 14, 20), easternDate(2025, 1, 5, 15, 1), true },
        { "hour boundary", easternDate(2025, 7, 5, 14, 59), easternDate(2025, 7, 5, 15, 0), true },
        { "summer, same hour", easternDate(2025, 7, 5, 9, 0), easternDate(2025, 7, 5, 9, 59), false },
        { "23:10 then 08:00 next day", easternDate(2025, 1, 4, 23, 10), easternDate(2025, 1, 5, 8, 0), true },
        { "23:10 then 00:05", easternDate(2025, 7, 4, 23, 10), easternDate(2025, 7, 5, 0, 5), true },
        { "31st 22:00 then 1st 21:00", easternDate(2025, 1, 31, 22, 0), easternDate(2025, 2, 1, 21, 0), true },
        { "31st 23:30 then a later 31st", easternDate(2025, 7, 31, 23, 30), easternDate(2025, 8, 31, 23, 40), true },
        { "same hour a month later", easternDate(2025, 1, 5, 14, 20), easternDate(2025, 2, 5, 14, 20), true },
        { "same hour a year later", easternDate(2024, 7, 5, 14, 20), easternDate(2025, 7, 5, 14, 20), true },
        { "in the future", easternDate(2025, 7, 5, 16, 0), easternDate(2025, 7, 5, 15, 0), true },
        { "no date", std::nullopt, easternDate(2025, 1, 5, 14, 20), true },
    };
    for (auto& test : cases)
        EXPECT_EQ(NRVGenericVideoService::isHourlyRefreshDue(test.lastRefresh, test.now), test.isDue) << test.name;
}

TEST(NRVGenericVideoService, TimedRefreshStoresTheDateOnlyAfterASuccessfulDownload)
{
    platform::TestEnvironment env;
    auto service = NRVUSVideoService::sharedInstance();
    env.runUntilIdle();
    auto key = service->serviceLastRefreshDateKey();
    // The refresh date is stored under this name; with another name the stored date would not be
    // found and a refresh would be due at once.
    EXPECT_EQ(key, "NRVUSVideoServiceLastRefreshDateKey");
    auto transport = env.transport();

    service->timedRefresh();
    env.runUntilIdle();
    // This has to stop the test on failure, since the next line dereferences the last request.
    ASSERT_EQ(transport->pendingRequests().size(), 1u);
    EXPECT_EQ(transport->lastRequest()->url(), "http://sample.norvane.test/video/NRVUSVideoService/feed.xml");
    transport->respondToNext({ 404, "", {}, 0, std::nullopt });
    env.runUntilIdle();
    // A failed download leaves no date behind, so the next attempt is allowed within the same
    // clock hour.
    EXPECT_FALSE(KZServiceDefaults::objectForKey(key));
    EXPECT_EQ(ids(service->availableVideos()).size(), 5u) << "the first copy stays";

    env.advanceClock(45);
    service->timedRefresh();
    env.runUntilIdle();
    transport->respondToNext({ 200, feed(clip("new")), {}, 0, std::nullopt });
    env.runUntilIdle();
    EXPECT_EQ(ids(service->availableVideos()), Strings { "new" });
    auto stored = KZServiceDefaults::objectForKey(key);
    ASSERT_TRUE(stored);
    // The date is that of the second attempt, 45 seconds after the one that failed.
    EXPECT_EQ(stored->dateValue(), platform::Date(env.now()));

    // 12:00:45 UTC is 08:00 Eastern: nothing more in this hour, a download in the next.
    env.advanceClock(45);
    service->timedRefresh();
    env.runUntilIdle();
    EXPECT_TRUE(transport->pendingRequests().empty());
    // The clock goes from 12:01:30 to 13:01:30 UTC, which is 09:01:30 Eastern. The stored date
    // lies in the 08 hour, so a download is due.
    env.advanceClock(3600);
    service->timedRefresh();
    env.runUntilIdle();
    EXPECT_EQ(transport->pendingRequests().size(), 1u);
    // Answers the open request so that none is left waiting when the test ends.
    transport->respondToNext({ 200, feed(clip("newer")), {}, 0, std::nullopt });
    env.runUntilIdle();
}

TEST(VideoItem, ClassConstructorAndArchive)
{
    platform::TestEnvironment env;
    // The video address is a well-formed URL with a scheme other than http, to show that the
    // constructor function leaves it out.
    auto item = VideoItem::videoItemWithTitleAndThumbnailURLAndVideoURLAndDMAAndKeywordsAndCountryAndRegion("Rain",
        KZVideoClip::webAddress("http://127.0.0.1/t.png"), platform::URL::create("ftp://127.0.0.1/v"), "524", "rain",
        "US", "SOUTHEAST");
    EXPECT_FALSE(item->videoURL()) << "only web addresses";
    // The constructor function takes no clip id, so the field stays absent.
    EXPECT_FALSE(item->clipID());
    // A value other than 0 is set so that the last check can tell whether the archive carries it.
    item->setCategory(3);
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(item);
    ASSERT_TRUE(data);
    auto read = platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<VideoItem>(*data);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title(), "Rain");
    EXPECT_EQ(read->thumbnailURL()->absoluteString(), "http://127.0.0.1/t.png");
    EXPECT_EQ(read->keywords(), "rain");
    EXPECT_EQ(read->region(), "SOUTHEAST");
    // The category is not kept in the archive: 3 went in and the restored record has 0, while the
    // title, keywords and region survive.
    EXPECT_EQ(read->category(), 0);
}
