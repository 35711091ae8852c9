/*
 * Tests the XML parser through the events it sends: a recording delegate turns them into lines of
 * text, and the tests compare whole lists of lines, so a missing, extra or reordered event fails
 * as surely as a wrong one. Documents come from memory and from files written to a scratch folder.
 * They cover text runs, namespaces, errors, entity limits, aborting, swapping the delegate,
 * chunked reading and character encodings. A last test covers the two escaping functions.
 */
#include "platform/net/XMLParser.h"

#include "platform/net/XMLEscaping.h"
#include "platform/testing/ScratchFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace platform;

namespace {

// Writes every event as one line, so a test reads the whole conversation at a glance.
class RecordingDelegate : public XMLParserDelegate {
public:
    std::vector<std::string> events;
    // Runs after the start line is recorded, so a handler that aborts, throws or swaps the
    // delegate still leaves that line in this object's events.
    std::function<void(XMLParser&, const std::string&)> onStart;

    void parserDidStartDocument(XMLParser&) override { events.push_back("begin"); }
    void parserDidEndDocument(XMLParser&) override { events.push_back("end"); }
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(XMLParser& parser, const std::string& name,
        const std::string& uri, const std::string& qualifiedName, const XMLAttributes& attributes) override
    {
        std::string line = "<" + name;
        // The braces appear only when the parser passes a URI or a qualified name. Without
        // namespace processing a line therefore stays "<a>", while with it the same kind of
        // element reads "<r {urn:d}r>".
        if (!uri.empty() || !qualifiedName.empty())
            line += " {" + uri + "}" + qualifiedName;
        for (auto& [key, value] : attributes)
            line += " " + key + "=" + value;
        events.push_back(line + ">");
        if (onStart)
            onStart(parser, name);
    }
    void parserDidEndElementNamespaceURIQualifiedName(
        XMLParser&, const std::string& name, const std::string&, const std::string&) override
    {
        events.push_back("</" + name + ">");
    }
    void parserFoundCharacters(XMLParser&, const std::string& text) override { events.push_back("'" + text + "'"); }
    void parserFoundCDATA(XMLParser&, const std::string& bytes) override { events.push_back("cdata:" + bytes); }
    void parserParseErrorOccurred(XMLParser&, const XMLParseError& error) override
    {
        events.push_back("error:" + std::to_string(error.code));
    }
};

// Parses a document held in memory and returns the recorded lines. The result of parse() is
// dropped, so a damaged document gives its events too, ending with an "error:" line. The delegate
// is shared, which lets the events be read after the parse.
std::vector<std::string> eventsOf(const std::string& document, bool namespaces = false)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    auto parser = XMLParser::createWithData(document);
    parser.setShouldProcessNamespaces(namespaces);
    parser.setDelegate(delegate);
    parser.parse();
    return delegate->events;
}

using Events = std::vector<std::string>;

} // namespace

TEST(XMLParser, DeliversEventsByTheReadersContract)
{
    struct Case {
        const char* document;
        Events expected;
    };
    const Case cases[] = {
        // Entity references split text into runs; each reference is a run of its own.
        { "<a>x &amp; y&#65;z</a>", { "begin", "<a>", "'x '", "'&'", "' y'", "'A'", "'z'", "</a>", "end" } },
        // White space between elements is text; line breaks do not split a run.
        { "<a>\n  <b k=\"v\" j='w'/>\r\n</a>",
            { "begin", "<a>", "'\n  '", "<b k=v j=w>", "</b>", "'\n'", "</a>", "end" } },
        // CDATA is its own event, bytes as written, never merged with the text around it.
        { "<a>t<![CDATA[<not> &amp;]]>u</a>", { "begin", "<a>", "'t'", "cdata:<not> &amp;", "'u'", "</a>", "end" } },
        // Comments and processing instructions are not reported but end a run.
        { "<a>p<!-- c -->q<?pi x?>r</a>", { "begin", "<a>", "'p'", "'q'", "'r'", "</a>", "end" } },
        // An internal entity expands, and its text is a run of its own.
        { "<!DOCTYPE a [<!ENTITY e \"EE\">]><a>1&e;2</a>", { "begin", "<a>", "'1'", "'EE'", "'2'", "</a>", "end" } },
    };
    for (auto& test : cases)
        EXPECT_EQ(eventsOf(test.document), test.expected) << test.document;
}

TEST(XMLParser, NamespacesOnOrOff)
{
    const char* document = "<r xmlns=\"urn:d\" xmlns:m=\"urn:m\"><m:i m:k=\"1\" k=\"2\"/></r>";
    // With processing off, the xmlns declarations arrive as ordinary attributes and the prefix
    // stays in the element name. With it on, the declarations leave the attribute list and the
    // element name loses its prefix, but the attribute m:k keeps its own.
    EXPECT_EQ(eventsOf(document, false),
        (Events { "begin", "<r xmlns=urn:d xmlns:m=urn:m>", "<m:i m:k=1 k=2>", "</m:i>", "</r>", "end" }));
    EXPECT_EQ(eventsOf(document, true),
        (Events { "begin", "<r {urn:d}r>", "<i {urn:m}m:i m:k=1 k=2>", "</i>", "</r>", "end" }));
}

TEST(XMLParser, ReportsDamagedDocuments)
{
    struct Case {
        const char* document;
        // An empty code means that the parse must fail but the exact number is not pinned down.
        // The parser's error and the reported event must still agree on it.
        std::optional<int> code;
    };
    const Case cases[] = {
        { "", XMLParseError::documentStartError },
        { "<a><b></a>", XMLParseError::notWellBalancedError },
        { "<a>cut in the mid", std::nullopt },
        { "<a>&undefined;</a>", std::nullopt },
        { "<a></a><b/>", std::nullopt },
    };
    for (auto& test : cases) {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto parser = XMLParser::createWithData(test.document);
        parser.setDelegate(delegate);
        EXPECT_FALSE(parser.parse()) << test.document;
        // This has to be an ASSERT, which leaves the test at once, because the lines below
        // dereference the error.
        ASSERT_TRUE(parser.parserError()) << test.document;
        if (test.code) {
            EXPECT_EQ(parser.parserError()->code, *test.code) << test.document;
        }
        EXPECT_FALSE(parser.parserError()->description.empty());
        EXPECT_GE(parser.parserError()->line, 1u);
        // The error is the last event, and "end" is not sent after a failure, so a reader can take
        // "end" as the sign of a complete document.
        EXPECT_EQ(delegate->events.back(), "error:" + std::to_string(parser.parserError()->code));
        EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "end"), 0) << test.document;
    }
}

TEST(XMLParser, NeverLoadsExternalEntitiesAndLimitsExpansion)
{
    platform::testing::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    auto secret = scratch.path / "nrv-xml-secret.txt";
    // The stream is a temporary that closes at the end of this statement, so the content is in the
    // file before the parser could look for it.
    std::ofstream(secret) << "SECRET";
    auto external = "<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + secret.string() + "\">]><a>&x;</a>";
    // The external entity yields neither text nor an error: the parse goes on to "end" with
    // nothing between the tags. "SECRET" in the events would mean that the file had been read.
    EXPECT_EQ(eventsOf(external), (Events { "begin", "<a>", "</a>", "end" }));
    EXPECT_EQ(eventsOf("<!DOCTYPE a SYSTEM \"file://" + secret.string() + "\"><a>ok</a>"),
        (Events { "begin", "<a>", "'ok'", "</a>", "end" }));
    std::filesystem::remove(secret);

    // Builds nested entities where l1 holds ten references to l0, l2 ten to l1, and so on up to
    // l9. Expanding the single &l9; in full would give 10^9 copies of l0 from a document of a few
    // hundred bytes, so the parser has to stop it with its own error code.
    std::string laughs = "<!DOCTYPE a [<!ENTITY l0 \"lollollollollollollollollollol\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + std::string(10, '&') + "\">";
    // Each level names the one below ten times.
    for (int i = 1; i < 10; ++i) {
        // Finds the first placeholder of ten ampersands that is still left. Those of earlier
        // passes have become "&l0;&l0;..." and no longer match, so pass i fills the entity li.
        auto from = laughs.find(std::string(10, '&'));
        std::string refs;
        for (int j = 0; j < 10; ++j)
            refs += "&l" + std::to_string(i - 1) + ";";
        laughs.replace(from, 10, refs);
    }
    laughs += "]><a>&l9;</a>";
    auto parser = XMLParser::createWithData(laughs);
    EXPECT_FALSE(parser.parse());
    ASSERT_TRUE(parser.parserError());
    EXPECT_EQ(parser.parserError()->code, XMLParseError::entityExpansionError);
}

TEST(XMLParser, AbortsWithTheCallersErrorAndRethrowsExceptions)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    // The handler stops the parse from inside a callback, with an error of the caller's own
    // making.
    delegate->onStart = [](XMLParser& parser, const std::string& name) {
        if (name == "stop")
            parser.abortParsing(XMLParseError { 7, "mine", 0, 0 });
    };
    auto parser = XMLParser::createWithData("<a><stop/><later/></a>");
    parser.setDelegate(delegate);
    EXPECT_FALSE(parser.parse());
    EXPECT_EQ(parser.parserError()->code, 7);
    EXPECT_EQ(parser.parserError()->description, "mine");
    // After the abort there is no "</stop>", no "<later>", no "end" and no "error:" line either.
    // The caller learns of its own error from parserError().
    EXPECT_EQ(delegate->events, (Events { "begin", "<a>", "<stop>" }));

    // An exception thrown in a callback has to come out of parse() as the same type. The delegate
    // still holds the lines of the first parse, so its events are not compared again.
    delegate->onStart = [](XMLParser&, const std::string&) { throw std::runtime_error("from the delegate"); };
    auto throwing = XMLParser::createWithData("<a/>");
    throwing.setDelegate(delegate);
    EXPECT_THROW(throwing.parse(), std::runtime_error);
}

TEST(XMLParser, DelegateCanBeReplacedDuringAParse)
{
    auto first = std::make_shared<RecordingDelegate>();
    auto second = std::make_shared<RecordingDelegate>();
    auto parser = XMLParser::createWithData("<a><b/>tail</a>");
    // The swap happens inside the start event of b, which the first delegate has already recorded.
    // The matching "</b>" goes to the second one, so the change takes effect from the very next
    // event.
    first->onStart = [&](XMLParser& parser, const std::string& name) {
        if (name == "b")
            parser.setDelegate(second);
    };
    parser.setDelegate(first);
    EXPECT_TRUE(parser.parse());
    EXPECT_EQ(first->events, (Events { "begin", "<a>", "<b>" }));
    EXPECT_EQ(second->events, (Events { "</b>", "'tail'", "</a>", "end" }));
}

TEST(XMLParser, ParsesFilesInChunksWithTheSameRuns)
{
    platform::testing::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    auto path = scratch.path / "nrv-xml-large.xml";
    // Two runs of 204,800 bytes stand around one reference. However the file is cut up for
    // reading, each must arrive as one event, and only the reference may split the text.
    std::string text(200 * 1024, 'x');
    {
        // The block closes the stream, so the whole document is written out before the parser
        // opens the file.
        std::ofstream out(path, std::ios::binary);
        out << "<a>" << text << "&amp;" << text << "</a>";
    }
    auto delegate = std::make_shared<RecordingDelegate>();
    auto parser = XMLParser::createWithContentsOfFile(path);
    parser.setDelegate(delegate);
    EXPECT_TRUE(parser.parse());
    EXPECT_EQ(delegate->events, (Events { "begin", "<a>", "'" + text + "'", "'&'", "'" + text + "'", "</a>", "end" }));
    std::filesystem::remove(path);

    // The file has just been removed. Creating a parser for a missing path does not fail by
    // itself; the error shows when parse() runs.
    auto missing = XMLParser::createWithContentsOfFile(path);
    EXPECT_FALSE(missing.parse());
    EXPECT_EQ(missing.parserError()->code, XMLParseError::fileReadError);
}

// The same document in UTF-32, each character in four bytes of the given order.
std::string inUTF32(std::u32string_view text, bool isBigEndian)
{
    std::string bytes;
    for (char32_t c : text) {
        for (int i = 0; i < 4; ++i) {
            // Big-endian order takes the highest byte first (shifts 24, 16, 8, 0), little-endian
            // the lowest (0, 8, 16, 24). U+00DF becomes 00 00 00 DF or DF 00 00 00.
            int shift = isBigEndian ? 24 - 8 * i : 8 * i;
            bytes += static_cast<char>((c >> shift) & 0xff);
        }
    }
    return bytes;
}

TEST(XMLParser, ReadsDocumentsInTheEncodingsTheyDeclare)
{
    struct Case {
        const char* encoding;
        std::string text;
        const char* utf8;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows:
    // "\x80caf" would be read as one long escape. Ending the literal after \x80 keeps "caf" as
    // letters.
    const Case cases[] = {
        { "windows-1252",
            "\x80"
            "caf\xe9 \x93q\x94",
            "€café “q”" },
        { "ISO-8859-2",
            "\xb3\xf3"
            "d\xbc",
            "łódź" },
        { "ISO-8859-15", "\xa4", "€" },
        { "KOI8-R", "\xd0\xd2\xc9\xd7\xc5\xd4", "привет" },
        { "Big5", "\xa4\xa4\xa4\xe5", "中文" },
        { "EUC-KR", "\xc7\xd1\xb1\xb9", "한국" },
        { "Shift_JIS", "\x93\xfa\x96{", "日本" },
        { "GBK", "\xd6\xd0\xce\xc4", "中文" },
        { "EUC-JP", "\xc6\xfc\xcb\xdc", "日本" },
    };
    for (auto& c : cases) {
        // The text stands both in an attribute and between the tags, so both ways out of the
        // parser must deliver UTF-8.
        auto document = std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?><a t=\"" + c.text + "\">"
            + c.text + "</a>";
        EXPECT_EQ(eventsOf(document),
            (Events { "begin", std::string("<a t=") + c.utf8 + ">", std::string("'") + c.utf8 + "'", "</a>", "end" }))
            << c.encoding;
    }

    // UTF-32 in either order, with a byte-order mark or without, whatever the declaration says.
    std::u32string text = U"<?xml version=\"1.0\" encoding=\"UTF-32\"?><a t=\"é\">日本 😀</a>";
    const Events expected { "begin", "<a t=é>", "'日本 😀'", "</a>", "end" };
    for (bool isBigEndian : { true, false }) {
        EXPECT_EQ(eventsOf(inUTF32(text, isBigEndian)), expected) << isBigEndian;
        EXPECT_EQ(eventsOf(inUTF32(U"\uFEFF" + text, isBigEndian)), expected) << isBigEndian;
    }

    // Read from a file, UTF-32 arrives in chunks that cut characters.
    platform::testing::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    auto path = scratch.path / "nrv-xml-utf32.xml";
    // The 70,000 characters take 280,000 bytes in the file and 140,000 bytes as UTF-8 in the
    // expected event.
    std::u32string long32(70000, U'ß');
    {
        std::ofstream out(path, std::ios::binary);
        out << inUTF32(U"<a>" + long32 + U"</a>", false);
    }
    auto delegate = std::make_shared<RecordingDelegate>();
    auto parser = XMLParser::createWithContentsOfFile(path);
    parser.setDelegate(delegate);
    EXPECT_TRUE(parser.parse());
    std::string longUTF8;
    for (size_t i = 0; i < long32.size(); ++i)
        longUTF8 += "ß";
    EXPECT_EQ(delegate->events, (Events { "begin", "<a>", "'" + longUTF8 + "'", "</a>", "end" }));
    std::filesystem::remove(path);

    // Encodings that cannot be read, and bytes that are no character of theirs, are refused.
    const std::string refused[] = {
        "<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?><a/>",
        "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><a>\x1b$BF|\x1b(B</a>",
        "<?xml version=\"1.0\" encoding=\"EUC-KR\"?><a>\xc7</a>",
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x93\x20</a>",
        inUTF32(U"<a>x</a>", true).substr(0, 30),
        inUTF32(U"<a>x</a>", true).replace(12, 4, std::string("\x00\x11\x00\x00", 4)),
        inUTF32(U"<a>x</a>", false).replace(12, 4, std::string("\x00\xd8\x00\x00", 4)),
    };
    // In UTF-32 the document "<a>x</a>" takes 32 bytes, so cutting it to 30 breaks its last
    // character. Offset 12 is the fourth character, the x: one case turns it into U+110000, just
    // above the last code point, the other into U+D800, a surrogate. The EUC-KR and Shift_JIS
    // cases have a lead byte without a valid second byte.
    for (auto& document : refused) {
        auto events = eventsOf(document);
        EXPECT_TRUE(events.back().starts_with("error:")) << document;
    }
}

TEST(XMLEscaping, EscapesAttributeValuesAndTextByTheirRules)
{
    // Quotes are escaped for attribute values, where they could end the value, and left alone in
    // text. The other three characters are escaped in both.
    EXPECT_EQ(platform::escapeXMLAttributeValue("a'b<c&d\">e"), "a&apos;b&lt;c&amp;d&quot;&gt;e");
    EXPECT_EQ(platform::escapeXMLText("a'b<c&d\">e"), "a'b&lt;c&amp;d\"&gt;e");
    // Escaping twice is how a document travels as text inside another.
    EXPECT_EQ(platform::escapeXMLText(platform::escapeXMLAttributeValue("&")), "&amp;amp;");
    EXPECT_EQ(platform::escapeXMLText("plain text, é"), "plain text, é");
}
