/*
 * Feeds small documents to the configuration reader and compares the beacons, dictionaries and
 * errors it leaves. read() wraps each body in one root element and returns a Reading, which keeps
 * the reader alive along with the outcome and the error. The cases go from a plain document
 * through rate limits, nesting and repeated names to documents that must fail.
 */
#include "app/beacons/NRVBeaconServiceParserDelegate.h"

#include "app/beacons/NRVBeacon.h"
#include "app/beacons/NRVBeaconURL.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using platform::Value;

namespace {

struct Reading {
    std::shared_ptr<NRVBeaconServiceParserDelegate> reader = std::make_shared<NRVBeaconServiceParserDelegate>();
    bool succeeded { false };
    platform::XMLParseError error;

    // Null for an unknown name, so a test must check it before using it.
    std::shared_ptr<NRVBeacon> beacon(const std::string& name) const
    {
        auto found = reader->beacons().find(name);
        return found == reader->beacons().end() ? nullptr : found->second;
    }
};

Reading read(const std::string& body)
{
    Reading reading;
    // XML allows one root element, and the bodies hold several elements side by side.
    reading.succeeded = reading.reader->parseDocument("<beacons>" + body + "</beacons>", &reading.error);
    return reading;
}

} // namespace

TEST(NRVBeaconServiceParserDelegate, ReadsBaseAddressesBeaconsAndTheirParts)
{
    platform::TestEnvironment env;
    auto reading = read(R"(
        <baseurl name="stats">http://127.0.0.1:8080/b?</baseurl>
        <baseurl name="other"><![CDATA[http://127.0.0.1:8080/o?a=1&b=]]>2</baseurl>
        <beacon name="tab-selected:weather" rateLimit="5s">
            <url baseurl="stats">page=%%PAGE%%&amp;t=<![CDATA[%%TIMESTAMP%%]]></url>
            <url baseurl="other">x
y</url>
            <setbefore><var name="PAGE">weather</var></setbefore>
            <setafter><var name="LAST">weather</var></setafter>
            <log>shown weather</log>
            <alert>alert text</alert>
        </beacon>)");
    ASSERT_TRUE(reading.succeeded) << reading.error.description;

    // "other" joins a CDATA section and the plain "2" after it; the ampersand inside CDATA needs
    // no escape.
    EXPECT_EQ(reading.reader->baseURLs(),
        Value::makeDictionary(
            { { "stats", "http://127.0.0.1:8080/b?" }, { "other", "http://127.0.0.1:8080/o?a=1&b=2" } }));
    auto beacon = reading.beacon("tab-selected:weather");
    ASSERT_TRUE(beacon);
    EXPECT_EQ(beacon->rateLimit(), 5);
    ASSERT_EQ(beacon->urls().size(), 2u);
    EXPECT_EQ(beacon->urls()[0]->baseURLName(), "stats");
    EXPECT_EQ(beacon->urls()[0]->fragment(), "page=%%PAGE%%&t=%%TIMESTAMP%%");
    EXPECT_EQ(beacon->urls()[1]->fragment(), "x\ny") << "line breaks stay as written";
    EXPECT_EQ(beacon->setBefore(), Value::makeDictionary({ { "PAGE", "weather" } }));
    EXPECT_EQ(beacon->setAfter(), Value::makeDictionary({ { "LAST", "weather" } }));
    EXPECT_EQ(beacon->logMessage(), "shown weather");
    EXPECT_EQ(beacon->alertMessage(), "alert text");
    // The reader sets only the name of the base address, never this id.
    EXPECT_FALSE(beacon->baseUrlId());
}

TEST(NRVBeaconServiceParserDelegate, RateLimitsWithAndWithoutSeconds)
{
    struct Case {
        const char* attribute;
        double seconds;
    };
    // A null attribute leaves rateLimit out, and 0.5 is the beacon's own default, unlike the 0 of
    // an unreadable value. "3ss" loses one "s" and reads as 3 up to the other; "7 s" reads as 7
    // before the blank; "1e999" is out of range and "nan" is not finite, so both give 0.
    for (auto [attribute, seconds] : std::initializer_list<Case> { { nullptr, 0.5 }, { "5s", 5 }, { "5", 5 },
             { "2.5", 2.5 }, { "10s", 10 }, { "abc", 0 }, { "", 0 }, { "s", 0 }, { "1e999", 0 }, { "nan", 0 },
             { "3ss", 3 }, { "7 s", 7 }, { " 4", 4 } }) {
        platform::TestEnvironment env;
        std::string element = attribute ? std::string("<beacon name=\"b\" rateLimit=\"") + attribute + "\"/>"
                                        : std::string("<beacon name=\"b\"/>");
        auto reading = read(element);
        ASSERT_TRUE(reading.succeeded);
        EXPECT_EQ(reading.beacon("b")->rateLimit(), seconds) << (attribute ? attribute : "(none)");
    }
}

TEST(NRVBeaconServiceParserDelegate, NestingAsTheReaderUnderstandsIt)
{
    platform::TestEnvironment env;
    // What comes before the first beacon has no owner and is dropped without an error.
    auto reading = read(R"(
        <log>before any beacon</log><url baseurl="stats">dropped</url><alert>dropped</alert>
        <beacon name="a"><url baseurl="stats">first</url><setafter><var name="X">1</var></setafter></beacon>
        <beacon name="b"><var name="Y">2</var><log/></beacon>
        <beacon name="a"><url baseurl="stats">second</url></beacon>
        <beacon name="c"><setbefore><var name="Z">z<log>inner</log></var></setbefore></beacon>
        <x:beacon name="prefixed"/><unknown>ignored</unknown>)");
    ASSERT_TRUE(reading.succeeded) << reading.error.description;

    // These are a, b and c: the second "a" took the place of the first, and `x:beacon` is not a
    // beacon to the reader.
    ASSERT_EQ(reading.reader->beacons().size(), 3u);
    auto a = reading.beacon("a");
    ASSERT_EQ(a->urls().size(), 1u) << "the later beacon of a name replaces the earlier one whole";
    EXPECT_EQ(a->urls()[0]->fragment(), "second");
    EXPECT_FALSE(a->logMessage());

    auto b = reading.beacon("b");
    // b has no set element of its own; the `setafter` that started in the first "a" still counts.
    EXPECT_EQ(b->setAfter(), Value::makeDictionary({ { "Y", "2" } })) << "the last set element started counts";
    EXPECT_EQ(b->logMessage(), "") << "an empty log element gives the empty text";

    auto c = reading.beacon("c");
    EXPECT_EQ(c->setBefore(), Value::makeDictionary()) << "a variable whose text a nested element took is removed";
    EXPECT_EQ(c->logMessage(), "inner");
}

TEST(NRVBeaconServiceParserDelegate, NestedVariablesFillTheirOwnEntries)
{
    platform::TestEnvironment env;
    // B is filled with "old", then A opens and the inner B replaces the old one behind A. The
    // inner end writes "b" and uses up the text, so A's end finds none and removes A.
    auto reading = read(R"(<beacon name="a"><setbefore><var name="B">old</var>
        <var name="A">a<var name="B">b</var></var></setbefore></beacon>)");
    ASSERT_TRUE(reading.succeeded) << reading.error.description;
    EXPECT_EQ(reading.beacon("a")->setBefore(), Value::makeDictionary({ { "B", "b" } }));
}

// A variable or base address set again takes its new value and moves after the others; one whose
// text a nested element took goes away. Forty-odd names are more than a dictionary searches in
// order, so its index is kept through the removals.
TEST(NRVBeaconServiceParserDelegate, RepeatedNamesTakeTheLastValueAndGoLast)
{
    platform::TestEnvironment env;
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // Lists the entries in the dictionary's own order, so that the comparisons below check the
    // order too.
    auto entries = [](const Value& dictionary) {
        Entries result;
        if (auto* object = dictionary.dictionary()) {
            for (auto& [key, value] : *object)
                result.emplace_back(*key.string(), value.stringValue().value_or("(not a text)"));
        }
        return result;
    };
    std::string many;
    Entries expectedMany;
    for (int i = 0; i < 45; ++i) {
        many += "<var name=\"v" + std::to_string(i) + "\">" + std::to_string(i) + "</var>";
        // v0 loses its text to a nested `log` and is removed; v5 and v7 are set again below and
        // come back at the end.
        if (i != 0 && i != 5 && i != 7)
            expectedMany.emplace_back("v" + std::to_string(i), std::to_string(i));
    }
    many += R"(<var name="v5">again</var><var name="v7">seven</var><var name="v5">third</var>)"
            R"(<var name="v0"><log>took it</log></var><var name="v44">last</var>)";
    // The repeats run v5, v7, v5, so v7 ends before v5, and v5 keeps only "third".
    expectedMany.emplace_back("v7", "seven");
    expectedMany.emplace_back("v5", "third");
    // v44 is already listed with its first value and must leave that place before it is added with
    // its last one.
    expectedMany.erase(
        std::find(expectedMany.begin(), expectedMany.end(), std::pair<std::string, std::string>("v44", "44")));
    expectedMany.emplace_back("v44", "last");

    // In the first case the final `<var name="B"/>` starts an empty text, so B stays with ""
    // rather than being removed. In the last, A's second start moves it behind C; its end takes
    // the text, C is removed, and D follows A.
    struct Case {
        std::string body;
        Entries baseURLs;
        Entries setBefore;
    } cases[] = {
        { R"(<baseurl name="a">1</baseurl><baseurl name="b">2</baseurl><baseurl name="a">3</baseurl>)"
          R"(<beacon name="t"><setbefore><var name="A">1</var><var name="B">2</var><var name="A">3</var>)"
          R"(<var name="B"/></setbefore></beacon>)",
            { { "b", "2" }, { "a", "3" } }, { { "A", "3" }, { "B", "" } } },
        { "<beacon name=\"t\"><setbefore>" + many + "</setbefore></beacon>", {}, expectedMany },
        // Nested entries of one name: the inner one is the open one, and the outer one then has none.
        { R"(<beacon name="t"><setbefore><var name="A">1</var><var name="C">c<var name="A">a</var></var>)"
          R"(<var name="D">d</var></setbefore></beacon>)",
            {}, { { "A", "a" }, { "D", "d" } } },
    };
    for (auto& c : cases) {
        auto reading = read(c.body);
        ASSERT_TRUE(reading.succeeded) << reading.error.description << "\n" << c.body;
        EXPECT_EQ(entries(reading.reader->baseURLs()), c.baseURLs) << c.body;
        EXPECT_EQ(entries(reading.beacon("t")->setBefore()), c.setBefore) << c.body;
    }
}

TEST(NRVBeaconServiceParserDelegate, MalformedDocumentsFailWithTheirReason)
{
    struct Case {
        const char* body;
        const char* logLine;
        const char* errorFragment;
    };
    // An empty errorFragment is found in every description, so those cases check only the failure
    // and, where given, the log line. In the sixth, `setbefore` started but no beacon did, so the
    // dictionary is null; in the seventh, `<setafter/>` inside the variable makes its end look in
    // the other dictionary. The last is not well-formed XML, since `url` is not closed.
    for (auto [body, logLine, errorFragment] :
        std::initializer_list<Case> { { R"(<baseurl>http://127.0.0.1/</baseurl><beacon name="a"/>)",
                                          R"(Malformed <baseurl> element: missing a "name" attribute.)", "" },
            { R"(<beacon rateLimit="5"/>)", R"(Malformed <beacon> tag: missing a "name" attribute.)", "" },
            { R"(<beacon name="a"><url>x</url></beacon>)", R"(Malformed <url> tag: missing a "baseurl" attribute.)",
                "" },
            { R"(<beacon name="a"><setbefore/><var>x</var></beacon>)",
                R"(Malformed <var> tag: missing a "name" attribute.)", "" },
            { R"(<beacon name="a"><var name="X">x</var></beacon>)",
                "Unexpected <var> tag: should be either in a <setbefore> or a <setafter> tag.", "" },
            { R"(<setbefore/><var name="X">x</var><beacon name="a"/>)", nullptr,
                "com.norvane.parsingError: There is no null key in the dictionary: (null)" },
            { R"(<beacon name="a"><setbefore><var name="X">x<setafter/></var></setbefore></beacon>)", nullptr,
                "com.norvane.parsingError: There is no null key in the dictionary:" },
            // A name opened again while open leaves one end too many.
            { R"(<beacon name="a"><setbefore><var name="C">c<var name="A"><var name="A">a</var></var></var>)"
              R"(</setbefore></beacon>)",
                nullptr, "com.norvane.parsingError: There is no null key in the dictionary:" },
            { R"(<beacon name="a"><url baseurl="s">x</beacon>)", nullptr, "" } }) {
        platform::TestEnvironment env;
        auto reading = read(body);
        EXPECT_FALSE(reading.succeeded) << body;
        // Null where the failure is raised or comes from the XML parser; no log text is checked
        // then.
        if (logLine) {
            EXPECT_TRUE(env.log().contains(logLine)) << body;
        }
        EXPECT_NE(reading.error.description.find(errorFragment), std::string::npos)
            << body << " -> " << reading.error.description;
    }
}
