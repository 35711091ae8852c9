/*
 * Drives the observer through chosen stream times and checks the three things that come out of it:
 * tracking requests, delegate events and progress reports. Timeline wires a parsed document, a
 * recording delegate and a report callback to one observer, over a transport that only records and
 * answers. A test usually calls tick, which updates the observer, runs the queued work and returns
 * the tracking hits that are new since the last read. Hits and delegate events are consumed as
 * they are read, so the checks within a test depend on their order. Most documents are samples
 * loaded by name; two helpers build special ones as text.
 */
#include "kzcore/services/network/KZNetworkService.h"
#include "kzcore/video/KZVideoPlayerDelegate.h"
#include "kzcore/video/KZVideoPlayerObserver.h"
#include "kzcore/video/vmap/KZVMAPCompanion.h"
#include "kzcore/video/vmap/KZVMAPInline.h"
#include "kzcore/video/vmap/KZVMAPLinear.h"
#include "kzcore/video/vmap/KZVMAPTestSupport.h"
#include "kzcore/video/vmap/KZVMAPTrackingEvents.h"
#include "kzcore/video/vmap/KZVMAPUnicornOnce.h"
#include "platform/base/Exception.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Keeps what the observer sends in the order it arrives. Companion offers go to a list of their
// own, so comparisons of the event sequence don't have to mention them.
struct RecordingDelegate : KZVideoPlayerDelegate {
    std::vector<std::string> events;
    std::vector<size_t> companionOffers;
    std::vector<std::optional<std::string>> clicks;

    void videoAdClicked(const std::optional<platform::URL>& url) override
    {
        // A tap without an address is stored as nullopt rather than as an empty string, so a test
        // can tell that the delegate was called with nothing to open.
        clicks.push_back(url ? std::optional(url->absoluteString()) : std::nullopt);
        events.push_back("videoAdClicked");
    }
    void displayCompanionAd(const std::vector<std::shared_ptr<KZVMAPCompanion>>& companions) override
    {
        // Only the size is kept: the tests ask how often companions were offered, and an offer of
        // an empty list still counts as one entry.
        companionOffers.push_back(companions.size());
    }
    void videoStarted() override { events.push_back("videoStarted"); }
    void videoPlayed() override { events.push_back("videoPlayed"); }
    void videoPaused() override { events.push_back("videoPaused"); }
    void videoStopped() override { events.push_back("videoStopped"); }
    void adStarted() override { events.push_back("adStarted"); }
    void adCompleted() override { events.push_back("adCompleted"); }
};

// A document, its observer, the delegate and the reports, with the tracking hits read back from
// the fake transport.
struct Timeline {
    // Declared first, so it is built before the parser and the observer that run inside it and is
    // destroyed after them.
    platform::TestEnvironment env;
    VMAPParse parse;
    // The only strong reference that lasts, which is why resetting it in a test really ends the
    // delegate.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<KZVideoPlayerObserver> observer;
    std::vector<std::shared_ptr<KZVideoPlayerEventArgs>> reports;
    // Index of the first transport request that newHits has not handed out yet. It only moves
    // forward.
    size_t requestsSeen { 0 };

    explicit Timeline(const std::string& document)
        : parse(parseVMAP(document))
    {
        // Tracking servers answer at once, so no request holds a place on the shared queue.
        env.transport()->setResponder([](const platform::HTTPRequest&) { return platform::FakeTransport::Answer {}; });
        // A fatal ASSERT can't be used in a constructor, so a failed parse is recorded here and
        // the next call then raises on the null document.
        EXPECT_TRUE(parse.document) << parse.parser->parseError();
        // The callback captures this, so a Timeline has to stay at the address where it was built;
        // copying or moving one would leave reports going to the old object.
        observer = KZVideoPlayerObserver::initWithVmapDocumentAndDelegateAndViewAndCallback(parse.document, delegate,
            {}, [this](const std::shared_ptr<KZVideoPlayerEventArgs>& report) { reports.push_back(report); });
    }

    // One tick, the main queue run after it; answers the tracking hits it made ("event" or
    // "event/ad" when `withAd`).
    std::vector<std::string> tick(double streamTime, bool withAd = false)
    {
        observer->updateMovieProgress(streamTime);
        // updateMovieProgress only queues its requests and delegate actions. Without this run,
        // newHits and takeEvents would find nothing from the tick.
        env.runUntilIdle();
        return newHits(withAd);
    }

    // Reading consumes: a second call without new traffic returns an empty list. Tests call it
    // directly after a tap, where a tick would also advance the timeline and mix in other hits.
    std::vector<std::string> newHits(bool withAd = false)
    {
        auto requests = env.transport()->requests();
        std::vector<std::string> hits;
        for (; requestsSeen < requests.size(); ++requestsSeen) {
            auto url = requests[requestsSeen].url();
            auto hit = queryValue(url, "event");
            if (withAd)
                hit += "/" + queryValue(url, "ad");
            hits.push_back(hit);
        }
        return hits;
    }

    static std::string queryValue(const std::string& url, const std::string& key)
    {
        // Finds the first place where the key is followed by an equals sign. An address without
        // the key is returned whole, so an unexpected request shows up readably in the failed
        // comparison.
        auto at = url.find(key + "=");
        if (at == std::string::npos)
            return url;
        at += key.size() + 1;
        // When no ampersand follows, find gives npos and the huge count is cut at the end of the
        // string. For "?event=start&ad=x" the key "event" gives "start", and "ad" gives "x" by
        // that second route.
        return url.substr(at, url.find('&', at) - at);
    }

    // Leaves the delegate's list empty, so the next check sees only events that came after this
    // one.
    std::vector<std::string> takeEvents() { return std::exchange(delegate->events, {}); }
};

using Hits = std::vector<std::string>;

// Walks one 15-second ad and the content after it. The rows share one timeline, so each expects
// only what became due since the row before, and reordering them would change the expected hits.
TEST(KZVideoPlayerObserverTest, PreRollTicksFireTrackingReportsAndActionsInOrder)
{
    Timeline timeline(vmapSample("served-preroll.xml"));
    EXPECT_EQ(timeline.observer->getPrerollEndpoint(), 15);
    struct Row {
        double time;
        bool isAd;
        double value; // time remaining of the ad, or the play point
        Hits hits;
        std::vector<std::string> actions;
    };
    // The quartiles of 15 seconds lie at 3.75, 7.5 and 11.25, and an entry fires only once the
    // time is past it: 3.75 gives nothing, 3.8 gives firstQuartile. Time remaining is 15 minus the
    // stream time, and the play point is the stream time minus 15.
    const Row rows[] = {
        { 0, false, 0, {}, {} }, // the start is strict; no ad has ended, so the content is at 0
        { 0.25, true, 14.75, { "breakStart", "impression", "sponsor-impression", "start" }, { "adStarted" } },
        { 3.75, true, 11.25, {}, {} },
        { 3.8, true, 11.2, { "firstQuartile" }, {} },
        { 7.6, true, 7.4, { "midpoint" }, {} },
        { 11.3, true, 3.7, { "thirdQuartile" }, {} },
        { 15, false, 0, {}, {} }, // the end is strict too
        { 15.25, false, 0.25, { "complete" }, { "adCompleted" } },
        { 30, false, 15, {}, {} },
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.time);
        // The tick has to come first, since it produces both the events and the report that the
        // lines below read.
        EXPECT_EQ(timeline.tick(row.time), row.hits);
        EXPECT_EQ(timeline.takeEvents(), row.actions);
        auto& report = timeline.reports.back();
        EXPECT_EQ(report->isPlayingAd(), row.isAd);
        if (row.isAd) {
            EXPECT_NEAR(report->adTimeRemaining(), row.value, 1e-9);
            // An ad that offers no skip reports -1 here, together with adCanSkip being false.
            EXPECT_EQ(report->adSkipTimeRemaining(), -1.0);
            EXPECT_FALSE(report->adCanSkip());
            EXPECT_TRUE(report->adHasClickThrough());
            // A report describes either the ad or the content: the video length reads 0 during the
            // ad, and the ad's time remaining reads 0 during the content.
            EXPECT_EQ(report->videoDuration(), 0);
            EXPECT_EQ(timeline.observer->getCurrentAdEndpoint(), 15);
        } else {
            EXPECT_NEAR(report->videoPlayPoint(), row.value, 1e-9);
            EXPECT_EQ(report->videoDuration(), 60);
            EXPECT_EQ(report->adTimeRemaining(), 0);
            // Outside an ad there is no endpoint, which is expressed as -1 because 0 would be a
            // valid time.
            EXPECT_EQ(timeline.observer->getCurrentAdEndpoint(), -1.0);
        }
    }
    // Each tick gives exactly one report, including those that send no hit and no event.
    EXPECT_EQ(timeline.reports.size(), std::size(rows));
    // Requests are plain GETs of the addresses as the document gave them.
    auto first = timeline.env.transport()->requests().front();
    EXPECT_EQ(first.method(), "GET");
    EXPECT_EQ(first.url(), "http://127.0.0.1:8080/vmap/track?event=breakStart&clip=sample-clip&ad=preroll");
}

TEST(KZVideoPlayerObserverTest, ActionsRunAfterTheTickThatFiredThem)
{
    Timeline timeline(vmapSample("served-preroll.xml"));
    // Calls the observer directly instead of tick, to look at the state between the update and the
    // run of the queue.
    timeline.observer->updateMovieProgress(1);
    EXPECT_TRUE(timeline.delegate->events.empty());
    EXPECT_TRUE(timeline.env.transport()->requests().empty());
    timeline.env.runUntilIdle();
    EXPECT_EQ(timeline.takeEvents(), std::vector<std::string> { "adStarted" });
    // An observer dropped before its actions ran sends nothing.
    timeline.observer->updateMovieProgress(16);
    // Time 16 is past the end of the ad at 15, so an adCompleted is waiting when the observer goes
    // away. The queued work must neither keep the observer alive nor reach the delegate without
    // it.
    timeline.observer.reset();
    timeline.env.runUntilIdle();
    EXPECT_TRUE(timeline.delegate->events.empty());
}

// Checks the conversion between stream time, which includes the ads, and content time, which
// stands still during them. Stream 40 less the 25 seconds of pre-roll is content 15; stream 60
// lies inside the mid-roll and stays at 30; content 30 maps to 65, because an ad placed at that
// very point plays first.
TEST(KZVideoPlayerObserverTest, PodAndMidRollLieWhereTheStreamPlaysThem)
{
    Timeline timeline(vmapSample("served-midroll.xml"));
    auto& observer = *timeline.observer;
    std::vector<std::pair<double, double>> spans;
    for (auto& linear : observer.linears())
        spans.emplace_back(linear->getStartTime(), linear->getEndTime());
    // The two ads of the pod follow each other without a gap. The mid-roll belongs at content time
    // 30, which the 25 seconds already played push to 55 in the stream.
    EXPECT_EQ(spans, (std::vector<std::pair<double, double>> { { 0, 15 }, { 15, 25 }, { 55, 65 } }));
    EXPECT_EQ(observer.durationOfAllLinears(), 35);
    // The end of the whole pod at the start, not of its first ad, and not counting the mid-roll.
    EXPECT_EQ(observer.getPrerollEndpoint(), 25);

    // Content time of a stream time: before, inside and after the mid-roll.
    for (auto [stream, content] : std::vector<std::pair<double, double>> {
             { 0, 0 }, { 10, 0 }, { 25, 0 }, { 40, 15 }, { 55, 30 }, { 60, 30 }, { 65, 30 }, { 95, 60 } })
        EXPECT_EQ(observer.contentTimeForStreamTime(stream), content) << stream;
    // Stream time of a content time: after every ad placed at or before it.
    for (auto [content, stream] :
        std::vector<std::pair<double, double>> { { 0, 25 }, { 10, 35 }, { 29, 54 }, { 30, 65 }, { 60, 95 } })
        EXPECT_EQ(observer.streamTimeForContentTime(content), stream) << content;

    // One large step catches up: everything passed between 0 and 14 is sent in timeline order,
    // including all three quartiles at 3.75, 7.5 and 11.25.
    EXPECT_EQ(timeline.tick(14, true),
        (Hits { "breakStart/preroll", "impression/ad-1", "sponsor-impression/ad-1", "start/ad-1",
            "firstQuartile/ad-1", "midpoint/ad-1", "thirdQuartile/ad-1" }));
    // Straight from the first ad of the pod into the second: its companions are not offered again.
    EXPECT_EQ(timeline.tick(16, true),
        (Hits { "complete/ad-1", "impression/ad-2", "sponsor-impression/ad-2", "start/ad-2" }));
    EXPECT_EQ(timeline.delegate->companionOffers.size(), 1u);
    // The second ad ends at 25, so 9 seconds remain at 16.
    EXPECT_NEAR(timeline.reports.back()->adTimeRemaining(), 9, 1e-9);
    // The result is dropped on purpose: this tick uses up the second ad's quartile hits, so that
    // the next one shows only its completion.
    timeline.tick(24.9);
    EXPECT_EQ(timeline.tick(40, true), (Hits { "complete/ad-2" }));
    EXPECT_EQ(timeline.reports.back()->videoPlayPoint(), 15);
    EXPECT_EQ(timeline.tick(55.5, true), (Hits { "breakStart/midroll", "impression/ad-3", "sponsor-impression/ad-3", "start/ad-3" }));
    EXPECT_TRUE(timeline.reports.back()->isPlayingAd());
    // Content played between the pod and the mid-roll, so the companions of the new ad are offered
    // again.
    EXPECT_EQ(timeline.delegate->companionOffers.size(), 2u);
    timeline.tick(66);
    // All 35 seconds of ads are behind this point: 66 less 35 is 31.
    EXPECT_EQ(timeline.reports.back()->videoPlayPoint(), 31);
}

// A forward seek marks the entries it jumps over as sent, so later ticks pass them by. Here the
// three quartiles between 2 and 14 are lost on purpose, while the completion at 15 lies beyond the
// seek and is still reported.
TEST(KZVideoPlayerObserverTest, SeeksMarkSkippedTrackingWithoutRequestingIt)
{
    Timeline timeline(vmapSample("served-preroll.xml"));
    // Uses up the hits due at the start of the ad, so the empty list expected after the seek
    // concerns only the part jumped over.
    timeline.tick(2);
    timeline.takeEvents();
    timeline.observer->seekFromTimeToTime(2, 14);
    EXPECT_EQ(timeline.tick(14), Hits {});
    for (auto& notification : timeline.observer->notifications()) {
        // Entries without an address are left out, because the seek is only expected to mark
        // tracking requests.
        if (notification->url() && notification->timeInterval() < 14) {
            EXPECT_TRUE(notification->sent()) << notification->url()->absoluteString();
        }
    }
    EXPECT_EQ(timeline.tick(15.5), Hits { "complete" });
    EXPECT_EQ(timeline.takeEvents(), std::vector<std::string> { "adCompleted" });

    // A backward seek changes nothing: nothing fires twice.
    timeline.observer->seekFromTimeToTime(15.5, 1);
    // The entries keep their sent mark when time runs backwards, so replaying the ad from 1 to 16
    // finds nothing left to fire.
    EXPECT_EQ(timeline.tick(1), Hits {});
    EXPECT_EQ(timeline.tick(16), Hits {});
    EXPECT_TRUE(timeline.takeEvents().empty());
}

// Follows a tap from request to delegate call, then a seek to exactly the ad's end, as a caller
// would do to leave the ad. Taps count only while an ad is current, and that is decided by the
// last tick, so a tap before the first one is ignored.
TEST(KZVideoPlayerObserverTest, TapOnTheAdTracksTheClickAndASeekToItsEndReportsNoMoreOfIt)
{
    Timeline timeline(vmapSample("served-preroll.xml"));
    timeline.observer->videoClicked(); // before any tick: nothing plays
    EXPECT_EQ(timeline.tick(5), (Hits { "breakStart", "impression", "sponsor-impression", "start", "firstQuartile" }));
    timeline.observer->videoClicked();
    // A tap queues its work as a tick does, so the queue has to run before the hit can be read.
    timeline.env.runUntilIdle();
    EXPECT_EQ(timeline.newHits(), Hits { "click" });
    EXPECT_EQ(timeline.delegate->clicks, (std::vector<std::optional<std::string>> { "http://127.0.0.1:8080/vmap/sponsor.html" }));

    double end = timeline.observer->getCurrentAdEndpoint();
    EXPECT_EQ(end, 15);
    // This seek reaches the completion at 15, unlike one to 14, so its tracking is marked as
    // skipped and no request for it follows.
    timeline.observer->seekFromTimeToTime(5, end);
    // Throws away the events of the ad's start and of the tap, leaving only what follows the seek
    // for the last check.
    timeline.takeEvents();
    EXPECT_EQ(timeline.tick(end), Hits {});
    EXPECT_FALSE(timeline.reports.back()->isPlayingAd());
    // The tracking request was skipped by the seek, but the delegate still hears adCompleted once
    // time passes 15, so whoever waits for the end of the ad is not left hanging.
    EXPECT_EQ(timeline.tick(end + 0.25), Hits {});
    EXPECT_EQ(timeline.takeEvents(), std::vector<std::string> { "adCompleted" });

    // A tap during the content does nothing.
    timeline.observer->videoClicked();
    timeline.env.runUntilIdle();
    EXPECT_EQ(timeline.newHits(), Hits {});
    EXPECT_EQ(timeline.delegate->clicks.size(), 1u);
}

// A single 10-second ad at the start with click tracking as its only address: no click-through, no
// companions, no impression and no tracking events.
std::string adWithoutClickThroughOrCompanions()
{
    return vmapDocument(R"(<vmap:AdBreak breakType="linear" timeOffset="start"><vmap:AdSource id="s"><vmap:VASTData>)"
                        R"(<VAST version="3.0"><Ad id="a"><InLine><Creatives><Creative id="c"><Linear>)"
                        R"(<Duration>00:00:10</Duration><VideoClicks>)"
                        R"(<ClickTracking>http://127.0.0.1:8080/vmap/track?event=click</ClickTracking>)"
                        R"(</VideoClicks></Linear></Creative></Creatives></InLine></Ad></VAST>)"
                        R"(</vmap:VASTData></vmap:AdSource></vmap:AdBreak>)");
}

TEST(KZVideoPlayerObserverTest, AnAdWithoutClickThroughOrCompanions)
{
    Timeline timeline(adWithoutClickThroughOrCompanions());
    // Three ticks within the same ad, to show that the offer is tied to the ad and not to the
    // tick.
    for (double time : { 1.0, 2.0, 3.0 })
        timeline.tick(time);
    // The empty companion list is offered once.
    EXPECT_EQ(timeline.delegate->companionOffers, std::vector<size_t> { 0 });
    // The flag is set even though the list was empty. If it depended on there being companions,
    // each tick would make the offer again.
    EXPECT_TRUE(timeline.observer->shownCompanionForCurrentLinear());
    EXPECT_FALSE(timeline.reports.back()->adHasClickThrough());
    // A tap is tracked and passed to the delegate even when there is nothing to open; the delegate
    // then gets no address.
    timeline.observer->videoClicked();
    timeline.env.runUntilIdle();
    EXPECT_EQ(timeline.newHits(), Hits { "click" });
    EXPECT_EQ(timeline.delegate->clicks, (std::vector<std::optional<std::string>> { std::nullopt }));
    // Leaving the ad clears the flag, so the next ad would be offered again.
    timeline.tick(11);
    // Time 11 is past the ad's end at 10, so there is no current ad and nothing for the flag to
    // refer to.
    EXPECT_FALSE(timeline.observer->shownCompanionForCurrentLinear());
    EXPECT_FALSE(timeline.observer->getCurrentAd());
}

// Checks ownership. A linear and a timeline entry can be kept on their own: they hold their own
// data, but their links back to the parent and to the action's target don't keep those alive and
// read as null afterwards.
TEST(KZVideoPlayerObserverTest, PartsKeptOfADocumentAndItsTimelineOutliveEverythingElse)
{
    // Declared outside the block, so that they are still held when the Timeline inside it is
    // destroyed.
    std::shared_ptr<KZVMAPLinear> linear;
    std::shared_ptr<KZVideoPlayerNotification> lastEntry;
    {
        Timeline timeline(adWithoutClickThroughOrCompanions());
        // Fatal, because front on an empty list would be undefined behaviour.
        ASSERT_EQ(timeline.observer->linears().size(), 1u);
        linear = timeline.observer->linears().front();
        lastEntry = timeline.observer->notifications().back();
        // Reading the document again replaces the tree the parser keeps, not the one handed out.
        timeline.parse.parser->readDocument(adWithoutClickThroughOrCompanions());
        // A different pointer shows that the parser built a new tree and left alone the one the
        // observer works from.
        EXPECT_NE(timeline.parse.parser->vmapDocument(), timeline.parse.document);
    }
    // The reader, the document and the timeline are gone: what was kept still reads as it did.
    EXPECT_FALSE(linear->parent());
    EXPECT_EQ(linear->duration(), 10);
    EXPECT_EQ(linear->getEndTime(), 10);
    EXPECT_EQ(addressTexts(linear->clickTracking()),
        std::vector<std::string> { "http://127.0.0.1:8080/vmap/track?event=click" });
    // The last entry lies at the end of the ad, 10 seconds in.
    EXPECT_EQ(lastEntry->timeInterval(), 10);
    // The entry still knows that it had an action, although the target to run it on is gone. Code
    // that runs an entry has to check the target and not just hasAction.
    EXPECT_TRUE(lastEntry->hasAction());
    EXPECT_FALSE(lastEntry->targetOfAction());
}

// When no ad can be placed, the stream is treated as pure content: content time equals stream
// time, no hits or events are made and the pre-roll ends at 0. The cases reach this in different
// ways: nothing but a wrapper, breaks of kinds that get no place, and no break at all.
TEST(KZVideoPlayerObserverTest, DocumentsWithoutPlaceableAdsAreAllContent)
{
    struct Case {
        const char* name;
        std::string document;
    };
    const Case cases[] = {
        { "only a wrapper", vmapDocument(R"(<vmap:AdBreak breakType="linear" timeOffset="start"><vmap:AdSource id="s">)"
                                         R"(<vmap:VASTData><VAST version="3.0"><Ad id="w"><Wrapper>)"
                                         R"(<Impression>http://127.0.0.1:8080/vmap/track?event=w</Impression>)"
                                         R"(</Wrapper></Ad></VAST></vmap:VASTData></vmap:AdSource></vmap:AdBreak>)") },
        { "percentage, end and position breaks", vmapSample("break-kinds.xml") },
        { "no ad break", vmapDocument("") },
    };
    for (auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        Timeline timeline(entry.document);
        EXPECT_TRUE(timeline.observer->linears().empty());
        EXPECT_EQ(timeline.observer->getPrerollEndpoint(), 0);
        for (double time : { 0.5, 10.0, 700.0 }) {
            EXPECT_EQ(timeline.tick(time), Hits {});
            EXPECT_FALSE(timeline.reports.back()->isPlayingAd());
            // Compared exactly, as no ad time is subtracted from the stream time.
            EXPECT_EQ(timeline.reports.back()->videoPlayPoint(), time);
        }
        EXPECT_TRUE(timeline.delegate->events.empty());
    }
    Timeline kinds(vmapSample("break-kinds.xml"));
    // The parser reports an error code for this document and still hands out a tree, so an error
    // code alone doesn't mean that there is no document.
    EXPECT_EQ(kinds.parse.parser->errorCode(), 2);
}

TEST(KZVideoPlayerObserverTest, EventsReachOnlyADelegateThatIsStillThere)
{
    Timeline timeline(vmapSample("served-preroll.xml"));
    // These four calls reach the delegate directly. There is no run of the queue before the check,
    // unlike with the actions that a tick fires.
    timeline.observer->videoStarted();
    timeline.observer->videoPlayed();
    timeline.observer->videoPaused();
    timeline.observer->videoStopped();
    EXPECT_EQ(timeline.takeEvents(), (std::vector<std::string> { "videoStarted", "videoPlayed", "videoPaused", "videoStopped" }));

    // The observer does not keep the delegate alive; events to it are dropped, reports still come.
    std::weak_ptr<RecordingDelegate> gone = timeline.delegate;
    timeline.delegate.reset();
    // Proves that the observer holds no strong reference; otherwise the calls below would still go
    // to a living delegate and show nothing.
    EXPECT_TRUE(gone.expired());
    timeline.tick(1);
    timeline.observer->videoClicked();
    timeline.observer->videoPlayed();
    timeline.tick(16);
    // One report for each of the two ticks; the tap and the play call add none.
    EXPECT_EQ(timeline.reports.size(), 2u);
}

TEST(KZVideoPlayerObserverTest, RefusesANilDocumentAndRequestsOnlyWebAddresses)
{
    // There is no Timeline in this test, so it sets up the environment itself before touching the
    // shared queue.
    platform::TestEnvironment env;
    try {
        KZVideoPlayerObserver::initWithVmapDocumentAndDelegateAndViewAndCallback(nullptr, {}, {}, nullptr);
        // Reached only when the call returns normally, which would otherwise let the test pass
        // without checking anything.
        ADD_FAILURE() << "nothing raised";
    } catch (const platform::AssertionFailure& failure) {
        EXPECT_EQ(failure.reason(), "vmapDoc cannot be nil");
    }
    // The ftp address is turned away before it is queued, which is why the queue below holds one
    // operation and not two.
    KZVideoPlayerObserver::executeUrlRequestAsync(*platform::URL::create("ftp://127.0.0.1/track"));
    KZVideoPlayerObserver::executeUrlRequestAsync(*platform::URL::create("https://127.0.0.1/track"));
    // Tracking waits its turn on the library's shared request queue, and not long for an answer.
    EXPECT_EQ(KZNetworkService::sharedInstance()->queue()->operationCount(), 1u);
    env.runUntilIdle();
    // Fatal, since the lines below read the first request.
    ASSERT_EQ(env.transport()->requests().size(), 1u);
    EXPECT_EQ(env.transport()->requests().front().url(), "https://127.0.0.1/track");
    EXPECT_EQ(env.transport()->requests().front().request.timeoutInterval(),
        KZVideoPlayerObserver::kTrackingRequestTimeout);
}

// Reports are optional, but tracking is not: without a callback the tick still sends the four hits
// due at the start and still keeps the current ad up to date.
TEST(KZVideoPlayerObserverTest, WithoutACallbackTheTickStillTracks)
{
    Timeline timeline(vmapSample("served-preroll.xml"));
    timeline.observer->setAdPlayingCallback(nullptr);
    EXPECT_EQ(timeline.tick(1).size(), 4u);
    EXPECT_TRUE(timeline.reports.empty());
    EXPECT_TRUE(timeline.observer->getCurrentAd());
}

// A pod of `ads` ads of one second each, the first with `entries` impression ids and as many
// tracking event names, under a stream extension with `entries` parameters: far more than any real
// document, but a size the reader and the timeline handle in one pass each.
std::string crowdedDocument(int ads, int entries)
{
    std::string text = R"(<unicornOnce ttl="1" contenturi="http://127.0.0.1/c.m3u8" contentlength="60" )"
                       R"(payloadlength="75" contextid="c"><requestParameters>)";
    for (int entry = 0; entry < entries; ++entry)
        text += "<parameter key=\"k" + std::to_string(entry) + "\" value=\"v\"/>";
    text += R"(</requestParameters></unicornOnce><vmap:AdBreak timeOffset="start" breakType="linear">)"
            R"(<vmap:AdSource id="pod"><vmap:VASTData><VAST>)";
    for (int ad = 0; ad < ads; ++ad) {
        text += "<Ad><InLine>";
        // Only the first ad is crowded; each later one has a single impression. That gives entries
        // + ads - 1 impressions in the whole document.
        for (int entry = 0; entry < (ad ? 1 : entries); ++entry)
            text += "<Impression id=\"i" + std::to_string(entry) + "\">http://a/?event=impression</Impression>";
        text += "<Linear><Duration>00:00:01</Duration><TrackingEvents>"
                "<Tracking event=\"start\">http://127.0.0.1/t?event=start</Tracking>";
        // Runs for the first ad only and adds to its start event, so that ad ends up with entries
        // + 1 tracking events.
        for (int entry = 0; ad == 0 && entry < entries; ++entry)
            text += "<Tracking event=\"e" + std::to_string(entry) + "\">http://a/?event=other</Tracking>";
        text += "</TrackingEvents></Linear></InLine></Ad>";
    }
    return vmapDocument(text + "</VAST></vmap:VASTData></vmap:AdSource></vmap:AdBreak>");
}

// Checks that a very large document is read in full and that the requests it can cause stay
// limited. The limit applies to each kind of tracking over the whole document, not to each ad or
// each tick.
TEST(KZVideoPlayerObserverTest, CrowdedDocumentsReadInOnePassAndSendABoundedShareOfTheirTracking)
{
    constexpr int kAds = 2000;
    constexpr int kEntries = 6000;
    Timeline timeline(crowdedDocument(kAds, kEntries));
    ASSERT_TRUE(timeline.parse.document);
    auto& extension = timeline.parse.document->unicornOnce();
    EXPECT_EQ(extension->parameters().size(), size_t(kEntries));
    EXPECT_EQ(extension->parameterForKey("k5999"), "v");
    auto& linears = timeline.observer->linears();
    ASSERT_EQ(linears.size(), size_t(kAds));
    // The parent is handed out as a more general type, so the cast also checks that the linear
    // sits in an inline ad. It can be read here because the Timeline keeps the document alive.
    auto first = std::dynamic_pointer_cast<KZVMAPInline>(linears.front()->parent());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->impressions().size(), size_t(kEntries));
    EXPECT_EQ(first->impressions()[kEntries - 1].first, "i5999");
    EXPECT_EQ(linears.front()->trackingEvents()->getTrackingEvents().size(), size_t(kEntries) + 1);
    // The ads of the pod lie back to back.
    EXPECT_EQ(linears.back()->getStartTime(), kAds - 1);
    // 2000 ads of one second each, starting at 0, end at 2000.
    EXPECT_EQ(timeline.observer->getPrerollEndpoint(), kAds);

    // Every impression and start is due after the last ad began; a bounded share of each is sent,
    // a few at a time through the shared request queue, and the rest are logged as dropped.
    auto limit = KZVideoPlayerObserver::kMaximumTrackingRequestsPerKind;
    // Time 1999.5 lies in the last ad, which runs from 1999 to 2000, so this one tick finds all
    // impressions and starts due.
    auto hits = timeline.tick(kAds - 0.5);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), "impression"), ptrdiff_t(limit));
    EXPECT_EQ(std::count(hits.begin(), hits.end(), "start"), ptrdiff_t(limit));
    // Impressions and starts make up the total: the first ad's 6000 events with made-up names
    // cause no requests.
    EXPECT_EQ(hits.size(), 2 * limit);
    using Kind = KZVideoPlayerObserver::TrackingKind;
    // 6000 + 2000 - 1 impressions are 7999; less the 300 sent, 7699 are dropped, the number that
    // the log line below names.
    EXPECT_EQ(timeline.observer->droppedTrackingRequests(Kind::Impression), kEntries + kAds - 1 - limit);
    // One start for each ad: 2000 less 300 leaves 1700. Each kind has its own count, so the many
    // impressions don't use up the share of the starts.
    EXPECT_EQ(timeline.observer->droppedTrackingRequests(Kind::Start), kAds - limit);
    EXPECT_TRUE(timeline.env.log().contains("Dropped 7699 impression requests of the VMAP document beyond the first 300"));
    EXPECT_TRUE(timeline.reports.back()->isPlayingAd());
    EXPECT_NEAR(timeline.reports.back()->adTimeRemaining(), 0.5, 1e-9);
}

} // namespace
