#include "app/video/LocalVideoURL.h"

#include "app/xml/XmlParser.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(LocalVideoURL, JoinsTrimmedPiecesAndAppendsEveryVideoURLElement)
{
    TestEnvironment env;
    auto handler = std::make_shared<LocalVideoURL>();
    auto parser = std::make_shared<XmlParser>();
    parser->addXmlHandler(handler);
    // The reader delivers the first text in three runs, split at the entity.
    std::string document = "<local><videourl>\n   http://127.0.0.1/clips/local.m3u8?a=1 &amp; b=2\n</videourl>"
                           "<videourl> /second </videourl></local>";
    EXPECT_TRUE(parser->parseXmlDataRequireTagParseError(document, std::string("local"), nullptr));
    EXPECT_EQ(handler->videoURL(), "http://127.0.0.1/clips/local.m3u8?a=1&b=2/second");
    EXPECT_TRUE(env.log().contains("LOCAL videoURL ----> [http://127.0.0.1/clips/local.m3u8?a=1&b=2]"));
    EXPECT_TRUE(env.log().contains("LOCAL videoURL ----> [http://127.0.0.1/clips/local.m3u8?a=1&b=2/second]"));

    // It claims only "videourl" and never gives the events back.
    EXPECT_TRUE(handler->handleTag("videourl"));
    EXPECT_FALSE(handler->handleTag("VideoURL"));
    EXPECT_FALSE(handler->onEndElement("videourl"));

    // A huge text is cut, never kept whole.
    auto flood = std::make_shared<LocalVideoURL>();
    flood->onContent(std::string(LocalVideoURL::kMaximumTextLength * 2, 'x'));
    flood->onEndElement("videourl");
    EXPECT_EQ(flood->videoURL().size(), LocalVideoURL::kMaximumTextLength);
}
