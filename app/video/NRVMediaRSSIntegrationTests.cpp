#include "app/video/LocalVideoURL.h"
#include "app/video/NRVMRSSFeedContent.h"
#include "app/video/NRVMRSSFeedGroup.h"
#include "app/video/NRVMRSSFeedParser.h"
#include "app/xml/XmlParser.h"
#include "platform/graphics/Image.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/HTTPClient.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/xml/FeedParser.h"
#include "tools/sampleservice/SampleDataService.h"

#include <gtest/gtest.h>

namespace {

class GroupCollector : public NRVMRSSFeedParserDelegate {
public:
    void parserDidParseMRSSGroup(NRVMRSSFeedParser&, const std::shared_ptr<NRVMRSSFeedGroup>& group) override
    {
        groups.push_back(group);
    }
    std::vector<std::shared_ptr<NRVMRSSFeedGroup>> groups;
};

std::optional<std::string> fetch(platform::TestEnvironment& env, const std::string& address)
{
    std::optional<platform::HTTPResult> result;
    platform::HTTPClient::shared()->send(platform::HTTPRequest(*platform::URL::create(address)),
        [&](const platform::HTTPResult& answer) { result = answer; });
    if (!env.runUntil([&] { return result.has_value(); }, 30) || !result->isSuccessful())
        return std::nullopt;
    return result->body;
}

} // namespace

// The sample service's Media RSS feed over libcurl: its groups through the feed parser's slot, a
// group's thumbnail picture, and the "videourl" document through its reader.
TEST(NRVMediaRSSIntegration, TheSampleFeedItsThumbnailAndTheVideoURLDocument)
{
    platform::TestEnvironment env;
    platform::Transport::setShared(platform::CurlTransport::create());
    SampleDataService sampleService;
    ASSERT_TRUE(sampleService.start());

    auto feed = fetch(env, sampleService.baseURL() + "/video/mrss/feed.xml");
    ASSERT_TRUE(feed);
    auto collector = std::make_shared<GroupCollector>();
    auto plugin = std::make_shared<NRVMRSSFeedParser>();
    plugin->setDelegate(collector);
    platform::FeedParser parser(*feed);
    parser.setMediaRSSDelegate(plugin);
    ASSERT_TRUE(parser.parse());
    ASSERT_EQ(collector->groups.size(), 3u);
    auto& first = collector->groups[0];
    EXPECT_EQ(first->title(), "Rain & Snow Sweep the Plains");
    EXPECT_EQ(first->keywords(), (std::vector<std::string> { "rain", "snow", "plains" }));
    ASSERT_EQ(first->content().size(), 2u);
    EXPECT_EQ(first->content()[1]->title(), "Rain & Snow Sweep the Plains (1200 kbit/s)");
    EXPECT_EQ(first->content()[1]->bitrate(), 1200);
    EXPECT_EQ(collector->groups[1]->content().size(), 3u);
    EXPECT_EQ(first->thumbnailWidth(), 120);
    EXPECT_EQ(first->creditScheme(), "urn:ebu");
    auto thumbnail = first->thumbnailURL();
    ASSERT_TRUE(thumbnail);
    EXPECT_TRUE(thumbnail->absoluteString().starts_with(sampleService.baseURL() + "/video/thumbnails/"));

    // The group's thumbnail is one of the video feeds' pictures. (The downloader itself waits for
    // its answer on a global-queue worker, which the tests' scheduler answers in virtual time only,
    // so it is tested over the fake transport.)
    auto picture = fetch(env, thumbnail->absoluteString());
    ASSERT_TRUE(picture);
    EXPECT_TRUE(platform::Image::imageWithData(std::span(reinterpret_cast<const uint8_t*>(picture->data()), picture->size())));

    auto document = fetch(env, sampleService.baseURL() + "/video/videourl.xml");
    ASSERT_TRUE(document);
    auto handler = std::make_shared<LocalVideoURL>();
    auto reader = std::make_shared<XmlParser>();
    reader->addXmlHandler(handler);
    EXPECT_TRUE(reader->parseXmlDataRequireTagParseError(*document, std::string("local"), nullptr));
    EXPECT_EQ(handler->videoURL(), sampleService.baseURL() + "/clips/ms-001/400.m3u8");
}
