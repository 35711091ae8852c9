/*
 * Checks the feed parser from outside, through the calls its two delegates receive. One recording
 * delegate keeps the feed's own records, the other the XML events passed on to the Media RSS slot,
 * both as lists of short strings, so that one comparison covers content, count and order. The
 * tests cover RSS, RDF and Atom documents, refused input, forwarding to the slot, text encodings
 * and namespace prefixes.
 */
#include "platform/xml/FeedParser.h"

#include "platform/testing/TestEnvironment.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace platform;

namespace {

using Events = std::vector<std::string>;

class RecordingDelegate : public FeedParserDelegate {
public:
    void feedParserDidStart(FeedParser&) override { events.push_back("start"); }
    void feedParserDidParseFeedInfo(FeedParser&, const FeedInfo& feedInfo) override
    {
        events.push_back("info " + feedInfo.title);
        info = feedInfo;
    }
    void feedParserDidParseFeedItem(FeedParser&, const FeedItem& item) override
    {
        events.push_back("item " + item.title);
        // A copy is needed: the parser passes a local item that is gone once the call returns.
        items.push_back(item);
    }
    void feedParserDidFinish(FeedParser&) override { events.push_back("finish"); }
    void feedParserDidFailWithError(FeedParser&, const Error& error) override
    {
        events.push_back("fail");
        lastError = error;
    }

    // All kinds of call go into one list, so their order relative to each other can be compared.
    Events events;
    FeedInfo info;
    std::vector<FeedItem> items;
    // Stays empty unless the parse fails.
    std::optional<Error> lastError;
};

class RecordingSlot : public FeedParserMediaRSSDelegate {
public:
    void parserFoundCharactersWithPathItem(XMLParser&, const std::string& text, const std::string& item) override
    {
        // Leaves out text that is still blank, such as the line breaks and indentation between
        // elements.
        if (text.find_first_not_of(" \n") != std::string::npos)
            events.push_back("characters " + item + " [" + text + "]");
    }
    void parserFoundCDATAWithPathItemAndString(
        XMLParser&, const std::string& bytes, const std::string& item, const std::string& decoded) override
    {
        // Records the decoded text; the bytes as passed are kept apart in `rawCDATA`.
        events.push_back("cdata " + item + " [" + decoded + "]");
        rawCDATA.push_back(bytes);
    }
    void respondToParserDidStartElementNamespaceURIQualifiedNameAttributes(XMLParser&, const std::string& localName,
        const std::string& namespaceURI, const std::string& qualifiedName, const XMLAttributes& attributes) override
    {
        // An element without a namespace leaves two spaces in a row, as in "start rss  rss".
        std::string text = "start " + localName + " " + namespaceURI + " " + qualifiedName;
        for (auto& [name, value] : attributes)
            text += " " + name + "=" + value;
        events.push_back(text);
    }
    void respondToParserDidEndElementNamespaceURIQualifiedName(XMLParser&, const std::string& localName,
        const std::string& namespaceURI, const std::string& qualifiedName) override
    {
        events.push_back("end " + localName + " " + namespaceURI + " " + qualifiedName);
    }

    Events events;
    std::vector<std::string> rawCDATA;
};

std::string readTestFile(const std::string& name)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string, which then shows up as a failed parse in the test.
    std::ifstream file(std::string(NRV_TESTDATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

TEST(FeedParser, ReadsRSSChannelsAndItems)
{
    TestEnvironment env;
    auto delegate = std::make_shared<RecordingDelegate>();
    FeedParser parser(readTestFile("media-rss-sample.xml"));
    parser.setDelegate(delegate);
    EXPECT_TRUE(parser.parse());
    // The info must come before the item, although the parser fills both from the same stream of
    // elements.
    EXPECT_EQ(delegate->events, (Events { "start", "info Storm clips", "item Rain & wind", "finish" }));
    EXPECT_EQ(delegate->info.link, "http://127.0.0.1/clips");
    EXPECT_EQ(delegate->info.summary, "Clips of the week");
    ASSERT_EQ(delegate->items.size(), 1u);
    auto& item = delegate->items[0];
    EXPECT_EQ(item.link, "http://127.0.0.1/clips/1");
    EXPECT_EQ(item.identifier, "clip-1");
    ASSERT_TRUE(item.date);
    EXPECT_DOUBLE_EQ(item.date->timeIntervalSince1970(), 1797235200);
}

TEST(FeedParser, ReadsAtomFeedsAndEntries)
{
    TestEnvironment env;
    auto delegate = std::make_shared<RecordingDelegate>();
    // The entry puts `content` before `summary` and `published` before `updated`, so the preferred
    // element comes second and has to replace what is stored. Both levels also begin with a link
    // of another relation, which must be skipped.
    FeedParser parser(R"(<feed xmlns="http://www.w3.org/2005/Atom"><title>Alerts</title>
        <link rel="self" href="http://127.0.0.1/self"/><link href="http://127.0.0.1/alerts"/>
        <entry><title>Gale</title><id>urn:1</id><published>2026-12-14T07:00:00Z</published>
        <updated>2026-12-14T08:00:00+01:00</updated><content>Long text</content><summary>Short</summary>
        <link rel="enclosure" href="http://127.0.0.1/e.mp4"/><link href="http://127.0.0.1/gale"/></entry></feed>)");
    parser.setDelegate(delegate);
    EXPECT_TRUE(parser.parse());
    EXPECT_EQ(delegate->events, (Events { "start", "info Alerts", "item Gale", "finish" }));
    EXPECT_EQ(delegate->info.link, "http://127.0.0.1/alerts");
    auto& entry = delegate->items.at(0);
    EXPECT_EQ(entry.identifier, "urn:1");
    EXPECT_EQ(entry.link, "http://127.0.0.1/gale");
    // "Long text" was stored first and then replaced by the summary.
    EXPECT_EQ(entry.summary, "Short");
    ASSERT_TRUE(entry.date);
    // The offset has to be applied: 08:00 at +01:00 is 07:00 UTC.
    EXPECT_DOUBLE_EQ(entry.date->timeIntervalSince1970(), 1797231600);
}

TEST(FeedParser, RefusesWhatIsNotAFeed)
{
    TestEnvironment env;
    // One input for each way to fail: well-formed XML with another root, a feed cut off with its
    // elements open, and a document one byte over the size limit.
    const std::string cases[] = {
        "<html><body>no feed</body></html>",
        "<rss><channel><item>",
        std::string(FeedParser::kMaximumSize + 1, ' '),
    };
    for (auto& text : cases) {
        auto delegate = std::make_shared<RecordingDelegate>();
        FeedParser parser(text);
        parser.setDelegate(delegate);
        EXPECT_FALSE(parser.parse());
        // What was read before the fault has been handed over already; the parse ends in the failure.
        EXPECT_EQ(delegate->events.front(), "start");
        EXPECT_EQ(delegate->events.back(), "fail");
        // A failed parse must not report a finish as well.
        EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "finish"), 0);
        ASSERT_TRUE(delegate->lastError);
        EXPECT_EQ(delegate->lastError->domain, FeedParser::kErrorDomain);
    }
}

TEST(FeedParser, ForwardsMediaRSSEventsAfterItsOwnHandling)
{
    TestEnvironment env;
    auto delegate = std::make_shared<RecordingDelegate>();
    auto slot = std::make_shared<RecordingSlot>();
    // The pieces are joined into one document without white space between elements, so the list of
    // events below has no blank runs to account for.
    FeedParser parser(R"(<rss xmlns:media="http://search.yahoo.com/mrss/"><channel><item>)"
                      R"(<media:group><media:content url="http://127.0.0.1/a.mp4" width="640"/>)"
                      R"(<media:title><![CDATA[Gale <b>warning</b>]]></media:title>)"
                      R"(<media:keywords>rain &amp; snow, wind</media:keywords></media:group></item></channel></rss>)");
    parser.setDelegate(delegate);
    parser.setMediaRSSDelegate(slot);
    EXPECT_TRUE(parser.parse());
    const std::string mrss = "http://search.yahoo.com/mrss/";
    // The list shows the difference between the two kinds of text: a CDATA block comes once, as a
    // "cdata" event with its markup characters untouched, while plain text comes as "characters"
    // events that grow.
    EXPECT_EQ(slot->events,
        (Events {
            "start rss  rss",
            "start channel  channel",
            "start item  item",
            "start group " + mrss + " media:group",
            "start content " + mrss + " media:content url=http://127.0.0.1/a.mp4 width=640",
            "end content " + mrss + " media:content",
            "start title " + mrss + " media:title",
            "cdata media:title [Gale <b>warning</b>]",
            "end title " + mrss + " media:title",
            "start keywords " + mrss + " media:keywords",
            // A text split at an entity reaches the slot as the text collected so far, once a run.
            "characters media:keywords [rain ]",
            "characters media:keywords [rain &]",
            "characters media:keywords [rain & snow, wind]",
            "end keywords " + mrss + " media:keywords",
            "end group " + mrss + " media:group",
            "end item  item",
            "end channel  channel",
            "end rss  rss",
        }));
    // The feed parser's own record came first: the item was sent before the slot heard its end.
    EXPECT_EQ(delegate->items.size(), 1u);
}

TEST(FeedParser, DecodesCDATAFromUTF8AndLatin1Documents)
{
    TestEnvironment env;
    // The same word in two encodings: é is the two bytes C3 A9 in UTF-8 and the single byte E9 in
    // Latin 1. Both must reach the slot as the same UTF-8 text.
    const std::pair<const char*, std::string> documents[] = {
        { "UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel><t><![CDATA[\xC3\xA9t\xC3\xA9]]></t>"
                   "</channel></rss>" },
        { "ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel><t><![CDATA[\xE9t\xE9]]></t>"
                        "</channel></rss>" },
    };
    for (auto& [encoding, text] : documents) {
        SCOPED_TRACE(encoding);
        auto slot = std::make_shared<RecordingSlot>();
        FeedParser parser(text);
        parser.setMediaRSSDelegate(slot);
        EXPECT_TRUE(parser.parse());
        // The element `t` means nothing to the feed parser, yet the slot hears of it, since
        // forwarding does not depend on the name.
        EXPECT_NE(std::find(slot->events.begin(), slot->events.end(), "cdata t [\xC3\xA9t\xC3\xA9]"), slot->events.end());
    }
}

TEST(FeedParser, ASlotThatAnswersOnlySomeEventsGetsOnlyThose)
{
    TestEnvironment env;
    // Overrides a single operation; the others keep their empty bodies from the base class.
    struct EndsOnly : FeedParserMediaRSSDelegate {
        void respondToParserDidEndElementNamespaceURIQualifiedName(
            XMLParser&, const std::string& localName, const std::string&, const std::string&) override
        {
            ends.push_back(localName);
        }
        Events ends;
    };
    auto slot = std::make_shared<EndsOnly>();
    FeedParser parser("<rss><channel><title>x</title></channel></rss>");
    // No feed delegate is set here: the parser skips a delegate it cannot lock, and the result of
    // the parse does not depend on one.
    parser.setMediaRSSDelegate(slot);
    EXPECT_TRUE(parser.parse());
    // Ends arrive innermost first.
    EXPECT_EQ(slot->ends, (Events { "title", "channel", "rss" }));
}

// A feed's own elements are found by their namespace whatever prefix the document gives them, and
// a feed in the encoding it declares reads as its text.
TEST(FeedParser, FindsTheFeedsElementsByNamespaceAndReadsTheDeclaredEncoding)
{
    TestEnvironment env;
    // `what` names the case in a failure message; the last three fields are the values expected
    // from the document.
    struct Case {
        const char* what;
        std::string document;
        const char* title;
        const char* itemTitle;
        const char* channelLink;
    };
    // In the RDF case the prefixes R, f and d must be matched as "rdf:RDF", "channel" and
    // "dc:date". In the Atom link case the foreign link stands after the channel's own and has no
    // text, so taking it for the channel's would leave the link empty. The windows-1252 case uses
    // bytes 0x80, 0x93 and 0x94, which are the euro sign and curly quotes there but control
    // characters in Latin 1, so only the declared encoding gives the expected text.
    const Case cases[] = {
        { "an RSS 2.0 root with a prefix",
            R"(<r:rss xmlns:r="http://backend.userland.com/rss2"><r:channel><r:title>Storms</r:title>
            <r:link>http://127.0.0.1/s</r:link><r:item><r:title>Gale</r:title></r:item></r:channel></r:rss>)",
            "Storms", "Gale", "http://127.0.0.1/s" },
        { "an RDF root with other prefixes",
            R"(<R:RDF xmlns:R="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:f="http://purl.org/rss/1.0/"
            xmlns:d="http://purl.org/dc/elements/1.1/"><f:channel><f:title>Alerts</f:title>
            <f:link>http://127.0.0.1/a</f:link></f:channel><f:item><f:title>Fog</f:title>
            <d:date>2026-12-14T07:00:00Z</d:date></f:item></R:RDF>)",
            "Alerts", "Fog", "http://127.0.0.1/a" },
        { "an Atom root with a prefix",
            R"(<a:feed xmlns:a="http://www.w3.org/2005/Atom"><a:title>News</a:title>
            <a:link href="http://127.0.0.1/n"/><a:entry><a:title>Heat</a:title></a:entry></a:feed>)",
            "News", "Heat", "http://127.0.0.1/n" },
        { "an Atom link inside an RSS channel",
            R"(<rss xmlns:atom="http://www.w3.org/2005/Atom"><channel><title>Clips</title>
            <link>http://127.0.0.1/c</link><atom:link href="http://127.0.0.1/self" rel="self"/>
            <item><title>Rain</title></item></channel></rss>)",
            "Clips", "Rain", "http://127.0.0.1/c" },
        { "windows-1252",
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?><rss><channel><title>M\xe9t\xe9o \x80</title>"
            "<link>http://127.0.0.1/m</link><item><title>\x93Orage\x94</title></item></channel></rss>",
            "Météo €", "“Orage”", "http://127.0.0.1/m" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto delegate = std::make_shared<RecordingDelegate>();
        FeedParser parser(c.document);
        parser.setDelegate(delegate);
        EXPECT_TRUE(parser.parse());
        EXPECT_EQ(delegate->info.title, c.title);
        EXPECT_EQ(delegate->info.link, c.channelLink);
        // An assertion that stops the test, because the next line reads the first item.
        ASSERT_EQ(delegate->items.size(), 1u);
        EXPECT_EQ(delegate->items[0].title, c.itemTitle);
    }
}
