/*
 * Checks how elements are routed to handlers and how item text is collected, by parsing small
 * documents written in the tests. A recording handler turns each event into a line, so routing
 * tests compare whole event lists. The item tests use a handler for `<item>` and look at its
 * dictionary, its dump and the log. The bound tests compute their documents from the handler's
 * constants, so they follow a change of those limits.
 */
#include "app/xml/XmlParser.h"
#include "app/xml/XmlTagHandler.h"

#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/testing/TestEnvironment.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Claims the named elements and writes every event it receives as one line.
class RecordingHandler : public XmlHandler {
public:
    RecordingHandler(std::string label, std::vector<std::string> claimed)
        : m_label(std::move(label))
        , m_claimed(std::move(claimed))
    {
    }

    bool handleTag(const std::string& name) override
    {
        bool claims = std::find(m_claimed.begin(), m_claimed.end(), name) != m_claimed.end();
        // Remembers which of the claimed names opened the element, because `onEndElement` compares
        // against it to give up the events.
        if (claims)
            m_owned = name;
        return claims;
    }
    bool onStartElementAttributes(const std::string& name, const platform::XMLAttributes& attributes) override
    {
        std::string line = m_label + "<" + name;
        for (auto& [key, value] : attributes)
            line += " " + key + "=" + value;
        events.push_back(line + ">");
        return true;
    }
    bool onEndElement(const std::string& name) override
    {
        events.push_back(m_label + "</" + name + ">");
        // Ends of nested elements answer false, which keeps the parser sending events here until
        // the claimed name closes.
        return name == m_owned;
    }
    bool onContent(const std::string& text) override
    {
        events.push_back(m_label + "'" + text + "'");
        return true;
    }

    std::vector<std::string> events;

private:
    std::string m_label;
    std::vector<std::string> m_claimed;
    std::string m_owned;
};

// The smallest useful subclass: it only names the element, and everything else is the base class's
// behaviour.
class ItemHandler : public XmlTagHandler {
public:
    std::string getXmlContentTag() const override { return "item"; }
};

using Events = std::vector<std::string>;

// Parses with "rss" as the required root, so the items below it are offered one by one. The
// handler outlives the local parser and carries the results out.
std::shared_ptr<ItemHandler> itemsOf(const std::string& document)
{
    auto items = std::make_shared<ItemHandler>();
    XmlParser parser;
    parser.addXmlHandler(items);
    EXPECT_TRUE(parser.parseXmlDataRequireTagParseError(document, "rss", nullptr));
    return items;
}

// The bytes of the paths the dump lists.
size_t pathBytesOf(const XmlTagHandler& handler)
{
    size_t bytes = 0;
    std::istringstream dump(handler.getDump());
    for (std::string line; std::getline(dump, line);)
        bytes += line.find(" -- ");
    return bytes;
}

// Builds a fresh parser for each document, since the first-tag flag and the skip state would
// otherwise carry over between cases. The label is empty, so the lines start directly with the
// tag.
Events eventsOf(const std::string& document, std::optional<std::string> requireTag, std::vector<std::string> claimed)
{
    auto handler = std::make_shared<RecordingHandler>("", std::move(claimed));
    XmlParser parser;
    parser.addXmlHandler(handler);
    EXPECT_TRUE(parser.parseXmlDataRequireTagParseError(document, requireTag, nullptr)) << document;
    return handler->events;
}

} // namespace

TEST(XmlParser, OffersTopLevelElementsAndSkipsTheUnclaimed)
{
    struct Case {
        const char* name;
        const char* document;
        std::optional<std::string> requireTag;
        std::vector<std::string> claimed;
        Events expected;
    };
    const Case cases[] = {
        { "the required root is consumed, its children offered", "<feed><a k=\"v\">t</a><b/></feed>", "feed", { "a" },
            { "<a k=v>", "'t'", "</a>" } },
        { "a different root is handled as if no tag were required", "<feed><a/></feed>", "rss", { "feed" },
            { "<feed>", "<a>", "</a>", "</feed>" } },
        { "an empty required tag never matches", "<feed><a/></feed>", "", { "feed" },
            { "<feed>", "<a>", "</a>", "</feed>" } },
        // The handler owns everything inside its element, even names it would not claim.
        { "nesting reaches the owner", "<r><a><x>1</x></a><a/></r>", "r", { "a" },
            { "<a>", "<x>", "'1'", "</x>", "</a>", "<a>", "</a>" } },
        // A nested element of the skipped name ends the skip at its own end; the outer element's
        // later children are offered again.
        { "a nested namesake ends the skip", "<r><s><s/><a>1</a></s><a>2</a></r>", "r", { "a" },
            { "<a>", "'1'", "</a>", "<a>", "'2'", "</a>" } },
        { "text outside a claimed element is dropped", "<r>out<a>in</a>out</r>", "r", { "a" },
            { "<a>", "'in'", "</a>" } },
        { "the required tag counts only as the first element", "<r><r>x</r></r>", "r", { "r" },
            { "<r>", "'x'", "</r>" } },
    };
    // The case's name is printed with a mismatch, as all cases share this one assertion.
    for (auto& test : cases)
        EXPECT_EQ(eventsOf(test.document, test.requireTag, test.claimed), test.expected) << test.name;
}

TEST(XmlParser, FirstRegisteredHandlerWinsAndNullIsIgnored)
{
    auto first = std::make_shared<RecordingHandler>("1", std::vector<std::string> { "a" });
    // Both handlers claim "a", so only the order of registration decides who gets it; "b" shows
    // that the second handler is still asked when the first declines.
    auto second = std::make_shared<RecordingHandler>("2", std::vector<std::string> { "a", "b" });
    XmlParser parser;
    // A null kept in the list would be dereferenced at the first element offered.
    parser.addXmlHandler(nullptr);
    parser.addXmlHandler(first);
    parser.addXmlHandler(second);
    EXPECT_TRUE(parser.parseXmlDataRequireTagParseError("<r><a/><b/></r>", "r", nullptr));
    EXPECT_EQ(first->events, (Events { "1<a>", "1</a>" }));
    EXPECT_EQ(second->events, (Events { "2<b>", "2</b>" }));
}

TEST(XmlParser, ReportsTheErrorAfterDeliveringTheEventsBeforeIt)
{
    auto handler = std::make_shared<RecordingHandler>("", std::vector<std::string> { "a" });
    XmlParser parser;
    parser.addXmlHandler(handler);
    std::optional<platform::XMLParseError> error;
    // The second `<a>` is closed by `</b>`, which is not well-formed. Its start has been delivered
    // by then, so the expected list stops at that "<a>", with neither its text nor an end.
    EXPECT_FALSE(parser.parseXmlDataRequireTagParseError("<r><a>1</a><a>2</b></r>", "r", &error));
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->description.empty());
    EXPECT_EQ(handler->events, (Events { "<a>", "'1'", "</a>", "<a>" }));
}

TEST(XmlParser, ParsesAFileAddressAndRefusesOthers)
{
    platform::TestEnvironment env;
    auto path = platform::Sandbox::temporary() / "doc.xml";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the parser opens it.
    std::ofstream(path) << "<r><a>x</a></r>";
    auto handler = std::make_shared<RecordingHandler>("", std::vector<std::string> { "a" });
    XmlParser parser;
    parser.addXmlHandler(handler);
    EXPECT_TRUE(parser.parseXmlRequireTagParseError(platform::URL::fileURLWithPath(path), "r", nullptr));
    EXPECT_EQ(handler->events, (Events { "<a>", "'x'", "</a>" }));

    std::optional<platform::XMLParseError> error;
    // The address is refused by its scheme before any reader is created, so nothing has to listen
    // there.
    EXPECT_FALSE(parser.parseXmlRequireTagParseError(*platform::URL::create("http://127.0.0.1/doc.xml"), {}, &error));
    EXPECT_TRUE(error);
}

TEST(XmlTagHandler, CollectsTextByTagPath)
{
    auto items = std::make_shared<ItemHandler>();
    XmlParser parser;
    parser.addXmlHandler(items);
    // Entity references split the text into runs; the blanks around them stay.
    const char* document = "<rss><item>\n  <title>  Storm &amp; surge  </title>\n"
                           "  <author><name>Ann</name><empty>  </empty></author>\n</item>"
                           "<other><title>not collected</title></other>"
                           "<item><title>Second</title><link>http://127.0.0.1/a?b=1&amp;c=2</link></item></rss>";
    EXPECT_TRUE(parser.parseXmlDataRequireTagParseError(document, "rss", nullptr));
    // The second item's title replaced "Storm & surge" from the first. The author's name below is
    // still the first item's, because the dictionary is not emptied between items.
    EXPECT_EQ(items->getValue("title"), "Second");
    EXPECT_EQ(items->getValue("author/name"), "Ann");
    EXPECT_EQ(items->getValue("link"), "http://127.0.0.1/a?b=1&c=2");
    // Text that is blank after trimming files no entry, so the answer is null and not an empty
    // string.
    EXPECT_FALSE(items->getValue("author/empty"));
    EXPECT_FALSE(items->getValue("author"));
    // The dump follows the map's order, sorted by path and not by place in the document.
    EXPECT_EQ(items->getDump(), "author/name -- Ann\nlink -- http://127.0.0.1/a?b=1&c=2\ntitle -- Second\n");

    items->setValueForKey(std::nullopt, "link");
    EXPECT_FALSE(items->getValue("link"));
}

TEST(XmlTagHandler, TrimsTheWholeTextNotEachRun)
{
    auto items = std::make_shared<ItemHandler>();
    XmlParser parser;
    parser.addXmlHandler(items);
    // No root is required here, so `<item>` itself is the first element offered. The entity splits
    // the text into " a ", "<" and " b "; trimming each run would give "a<b".
    EXPECT_TRUE(parser.parseXmlDataRequireTagParseError("<item><t> a &lt; b </t></item>", {}, nullptr));
    EXPECT_EQ(items->getValue("t"), "a < b");
    EXPECT_EQ(XmlTagHandler().getXmlContentTag(), "None");
}

TEST(XmlTagHandler, LeavesPathsBeyondTheLengthBoundUnfiledWithOneLogLine)
{
    platform::LogCapture log;
    // Each element of a deep chain ends with text after it, so every depth files its own path; a
    // child of an element of a long name has a path longer than that name.
    std::string chain;
    for (int depth = 0; depth < 300; ++depth)
        chain += "<a>x";
    for (int depth = 0; depth < 300; ++depth)
        chain += "</a>x";
    // The name alone just fits the length bound; with "/t" its child's path is two bytes over.
    std::string longName(XmlTagHandler::kMaximumTagPathLength, 'n');
    auto items = itemsOf("<rss><item>" + chain + "<" + longName + "><t>y</t></" + longName + "><t>z</t></item></rss>");

    // Depth counts from 1 and gives a path of 2 * depth - 1 bytes, so depth 3 is "a/a/a", 5 bytes.
    // Zero would wrap around in the decrement.
    auto chainPath = [](size_t depth) {
        std::string path = "a";
        while (--depth)
            path += "/a";
        return path;
    };
    // With a bound of 256 this is 257 / 2 = 128: that path has 255 bytes and is filed, while depth
    // 129 has 257 and is not.
    size_t deepestFiled = (XmlTagHandler::kMaximumTagPathLength + 1) / 2;
    EXPECT_EQ(items->getValue("a"), "x");
    EXPECT_EQ(items->getValue(chainPath(deepestFiled)), "x");
    EXPECT_FALSE(items->getValue(chainPath(deepestFiled + 1)));
    EXPECT_FALSE(items->getValue(longName + "/t"));
    EXPECT_EQ(items->getValue("t"), "z");
    // Many paths are turned away, but they all belong to one item, which logs once.
    EXPECT_EQ(log.count("is not kept"), 1u);
}

TEST(XmlTagHandler, FilesNoNewPathOnceThePathBytesAreSpent)
{
    platform::LogCapture log;
    // A long run of siblings of distinct names under a long-named parent: each would file a new
    // path of about two hundred bytes.
    std::string parent(200, 'p');
    std::string run;
    for (int number = 0; number < 1000; ++number)
        run += "<e" + std::to_string(number) + ">x</e" + std::to_string(number) + ">";
    auto itemOf
        = [&](const std::string& children) { return "<item><" + parent + ">" + children + "</" + parent + "></item>"; };
    // The second item repeats a path already filed, which still takes new text, and adds one that
    // no longer fits.
    auto items = itemsOf("<rss>" + itemOf(run) + itemOf("<e0>again</e0><e999>late</e999>") + "</rss>");

    EXPECT_LE(pathBytesOf(*items), XmlTagHandler::kMaximumTagPathBytes);
    // Filing stops only when the next path does not fit, so the unused rest is smaller than one
    // path. The longest here is 200 + 5 bytes ("/e999"), within the 208 allowed. In numbers, e0 to
    // e319 are filed with 65490 bytes, and another 205 would pass 65536.
    EXPECT_GT(pathBytesOf(*items), XmlTagHandler::kMaximumTagPathBytes - parent.size() - 8);
    EXPECT_EQ(items->getValue(parent + "/e0"), "again");
    EXPECT_FALSE(items->getValue(parent + "/e999"));
    // One line for each of the two items, as claiming an item rearms the log.
    EXPECT_EQ(log.count("is not kept"), 2u);

    // Removed entries give their bytes back.
    items->setValueForKey(std::nullopt, parent + "/e0");
    items->setValueForKey(std::nullopt, parent + "/e1");
    // A new parser is needed for the second document, while the handler keeps its dictionary and
    // byte count.
    XmlParser parser;
    parser.addXmlHandler(items);
    EXPECT_TRUE(parser.parseXmlDataRequireTagParseError(itemOf("<e999>late</e999>"), {}, nullptr));
    EXPECT_EQ(items->getValue(parent + "/e999"), "late");
}
