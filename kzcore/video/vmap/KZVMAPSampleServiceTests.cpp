/*
 * Runs the VMAP reader end to end against a local SampleDataService that the fixture starts, with
 * requests going through a real CurlTransport. load() drives the parser and fetch() the plain HTTP
 * client; both turn a callback into a return value by running the test environment until an answer
 * lands. The tests then compare the parsed breaks, stream and tracking addresses with the
 * service's base URL, and its log and request record with what was sent.
 */
#include "kzcore/video/vmap/KZVMAPAdBreak.h"
#include "kzcore/video/vmap/KZVMAPElement.h"
#include "kzcore/video/vmap/KZVMAPParser.h"
#include "kzcore/video/vmap/KZVMAPTrackingEvents.h"
#include "kzcore/video/vmap/KZVMAPUnicornOnce.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/HTTPClient.h"
#include "platform/testing/TestEnvironment.h"
#include "tools/sampleservice/SampleDataService.h"
#include "tools/sampleservice/SampleVMAPRoutes.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The reader against the sample data service's ad answers, over the real transport on 127.0.0.1.
class KZVMAPSampleServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared transport outlives a single test, so it is set here and cleared in TearDown.
        // If the service fails to start, the fatal assertion keeps the test body from running.
        platform::Transport::setShared(platform::CurlTransport::create({}));
        ASSERT_TRUE(m_service.start());
    }
    void TearDown() override { platform::Transport::setShared(nullptr); }

    // Keeps the parser beside the result so that a test can still read its issues and parse error
    // after load() returns.
    struct Outcome {
        std::shared_ptr<KZVMAPParser> parser;
        std::shared_ptr<KZVMAPElement> document;
        std::optional<KZVMAPParseError> error;
    };

    Outcome load(const std::string& path)
    {
        Outcome outcome;
        bool done = false;
        outcome.parser = KZVMAPParser::parserWithURLCompleteCallbackErrorCallback(
            platform::URL::create(m_service.baseURL() + path),
            [&](const std::shared_ptr<KZVMAPElement>& document) {
                outcome.document = document;
                done = true;
            },
            [&](const KZVMAPParseError& error) {
                outcome.error = error;
                done = true;
            });
        // The callbacks write to locals of this function, so it waits here for one of them. EXPECT
        // is used because a fatal assertion cannot stand in a function that returns a value.
        EXPECT_TRUE(m_env.runUntil([&] { return done; })) << path;
        return outcome;
    }

    platform::HTTPResult fetch(const std::string& pathAndQuery)
    {
        std::optional<platform::HTTPResult> result;
        platform::HTTPClient::shared()->send(
            platform::HTTPRequest(*platform::URL::create(m_service.baseURL() + pathAndQuery)),
            [&](const platform::HTTPResult& answer) { result = answer; });
        EXPECT_TRUE(m_env.runUntil([&] { return result.has_value(); })) << pathAndQuery;
        return result.value_or(platform::HTTPResult {});
    }

    platform::TestEnvironment m_env;
    SampleDataService m_service;
};

TEST_F(KZVMAPSampleServiceTest, EveryClipGetsADocumentThatReads)
{
    // One clip name for each of the three documents.
    std::map<std::string, std::string> clipForDocument;
    // emplace keeps the first clip found for a document and ignores later ones, so the loop tries
    // names until three documents have a clip or 100 names are used up.
    for (int i = 0; clipForDocument.size() < 3 && i < 100; ++i) {
        auto clip = "clip-" + std::to_string(i);
        clipForDocument.emplace(SampleVMAPRoutes::documentForClip(clip), clip);
    }
    const std::map<std::string, size_t> breaks { { "preroll.xml", 1 }, { "pod.xml", 1 }, { "midroll.xml", 2 } };
    for (auto& [document, clip] : clipForDocument) {
        SCOPED_TRACE(document);
        auto outcome = load("/ads/vmap/adaptive/m3u8/od/" + clip + ".m3u8?fmt=hls");
        // Fatal, because the lines below dereference the document.
        ASSERT_TRUE(outcome.document) << outcome.parser->parseError();
        EXPECT_FALSE(outcome.parser->issues());
        EXPECT_EQ(outcome.document->adBreaks()->size(), breaks.at(document));
        auto stream = outcome.document->unicornOnce()->getFormattedVideoURL();
        ASSERT_TRUE(stream);
        // For clip-0 this is the base URL followed by
        // /stream/clip-0/master.m3u8?clip=clip-0&session=sample-session&format=m3u8.
        EXPECT_EQ(stream->absoluteString(),
            m_service.baseURL() + "/stream/" + clip + "/master.m3u8?clip=" + clip
                + "&session=sample-session&format=m3u8");
        auto tracking
            = outcome.document->adBreaks()->front()->trackingEvents()->getTrackingForEventWithString("breakStart");
        ASSERT_EQ(tracking.size(), 1u);
        EXPECT_TRUE(tracking.front().absoluteString().starts_with(m_service.baseURL() + "/vmap/track?"));
    }

    // The clip name holds an escaped space; the load must end in the error callback, with code 0.
    auto refused = load("/ads/vmap/adaptive/m3u8/od/clip%20one.m3u8");
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, 0);
}

TEST_F(KZVMAPSampleServiceTest, TrackingHitsAreLoggedAndTheSponsorFilesServed)
{
    auto hit = fetch("/vmap/track?event=start&clip=clip-1&ad=ad-1");
    EXPECT_EQ(hit.response->statusCode, 200);
    EXPECT_TRUE(m_env.log().contains("Sample VMAP tracking hit: /vmap/track?event=start&clip=clip-1&ad=ad-1"));
    // The lookup takes the path without its query. The count is exact because each test gets a new
    // fixture, and so a new service.
    EXPECT_EQ(m_service.requestsForPath("/vmap/track").size(), 1u);

    auto page = fetch("/vmap/sponsor.html");
    EXPECT_EQ(page.response->statusCode, 200);
    EXPECT_EQ(page.response->mimeType(), "text/html");
    auto picture = fetch("/vmap/companion.png");
    EXPECT_EQ(picture.response->statusCode, 200);
    EXPECT_TRUE(picture.body.starts_with("\x89PNG"));
}

} // namespace
