/*
 * Tests the VMAP parser from whole documents down to its helpers: failures, time and break values,
 * stream addresses, tracking events, the ordered map, the object memory and downloads. Document
 * tests go through parseVMAP, whose result carries the parser, the number of callbacks and either
 * the document or the error. The download tests start at the parser's factory instead, answer
 * through the environment's fake transport and run the queue by hand. Tests that parse or download
 * create a TestEnvironment first, which also gives them the log and the transport they inspect.
 */
#include "kzcore/video/vmap/KZVMAPAdBreak.h"
#include "kzcore/video/vmap/KZVMAPAdSource.h"
#include "kzcore/video/vmap/KZVMAPElement.h"
#include "kzcore/video/vmap/KZVMAPObjectMemory.h"
#include "kzcore/video/vmap/KZVMAPOrderedMap.h"
#include "kzcore/video/vmap/KZVMAPParser.h"
#include "kzcore/video/vmap/KZVMAPTestSupport.h"
#include "kzcore/video/vmap/KZVMAPTrackingEvents.h"
#include "kzcore/video/vmap/KZVMAPUnicornOnce.h"
#include "kzcore/video/vmap/KZVMAPVastData.h"
#include "platform/base/Exception.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(KZVMAPParserTest, ReadsThePrefixedSampleDocumentByLocalNames)
{
    platform::TestEnvironment env;
    auto parse = parseVMAP(vmapSample("served-midroll.xml"));
    // One callback in total, success or failure; which one ran shows in whether the document is
    // set.
    ASSERT_EQ(parse.callbacks, 1);
    ASSERT_TRUE(parse.document) << parse.parser->parseError();
    EXPECT_FALSE(parse.parser->invalid());
    // Refused addresses are listed as issues, so none here means that each address in the sample
    // was taken.
    EXPECT_FALSE(parse.parser->issues());
    // White space between the elements marks the root alone; nobody reads that mark.
    EXPECT_TRUE(parse.document->invalid());
    EXPECT_EQ(parse.document->parseError(), "Found text inside the base node");
    EXPECT_EQ(parse.document->parent(), parse.parser);

    // ASSERT instead of EXPECT where the value is dereferenced next: it ends the test, while
    // EXPECT would go on into an empty value.
    ASSERT_TRUE(parse.document->adBreaks());
    auto& breaks = *parse.document->adBreaks();
    ASSERT_EQ(breaks.size(), 2u);
    EXPECT_EQ(breaks[0]->breakId(), "preroll");
    EXPECT_EQ(breaks[0]->timeOffsetType(), KZVMAPTimeOffsetTypeStart);
    EXPECT_EQ(breaks[0]->breakType(), KZVMAPBreakTypeLinear);
    EXPECT_EQ(breaks[1]->getStartTime(), 30.0);
    ASSERT_TRUE(breaks[0]->adSource());
    EXPECT_EQ(breaks[0]->adSource()->idVal(), "preroll-ads");
    EXPECT_TRUE(breaks[0]->adSource()->followRedirects());
    ASSERT_TRUE(breaks[0]->adSource()->vastData());
    EXPECT_EQ(breaks[0]->adSource()->vastData()->ads().size(), 2u);
    ASSERT_TRUE(breaks[0]->trackingEvents());
    EXPECT_EQ(addressTexts(breaks[0]->trackingEvents()->getTrackingForEventWithEventType(KZVMAPTrackingTypeBreakStart)),
        std::vector<std::string> { "http://127.0.0.1:8080/vmap/track?event=breakStart&clip=sample-clip&ad=preroll" });

    auto& extension = parse.document->unicornOnce();
    ASSERT_TRUE(extension);
    EXPECT_EQ(extension->ttl(), 3600);
    EXPECT_EQ(extension->contentLength(), 60);
    EXPECT_EQ(extension->payloadLength(), 95);
    EXPECT_EQ(extension->contextID(), "sample-clip-context");
    // The request parameters follow the content address in order, the first behind "?" and the
    // others behind "&".
    EXPECT_EQ(extension->getFormattedVideoURL()->absoluteString(),
        "http://127.0.0.1:8080/stream/sample-clip/master.m3u8?clip=sample-clip&session=sample-session&format=m3u8");
}

TEST(KZVMAPParserTest, DocumentsThatFailCallTheErrorCallbackOnce)
{
    struct Case {
        const char* name;
        std::string bytes;
        int code;
        // Only a part of the message: it is searched for in the parser's error, which may hold
        // more, such as the byte count of an oversized document.
        std::string reason;
    };
    // The code tells where a parse failed: 0 at the root or before it, 1 inside an element below
    // it. Syntax errors follow the same split, so "syntax error" in a body without a root gives 0,
    // while "mismatched tag" inside TrackingEvents gives 1. The last row is one byte over the
    // limit: 4 * 1024 * 1024 + 1 = 4194305 blanks.
    const Case cases[] = {
        { "VAST root", vmapSample("vast-root.xml"), 0, "Root node is not VMAP" },
        { "a web page", vmapSample("web-page.html"), 0, "Root node is not VMAP" },
        { "a body that is not XML", vmapSample("not-xml.txt"), 0, "syntax error" },
        { "an empty body", "", 0, "no element found" },
        { "a break without breakType and timeOffset", vmapSample("adbreak-missing-attributes.xml"), 1,
            "AdBreak node missing required attributes: (\n    breakType\n)" },
        { "timeOffset later", vmapSample("timeoffset-later.xml"), 1,
            "An AdBreak node has a bad value in timeOffset:later" },
        { "an unexpected element in a break",
            vmapDocument(R"(<vmap:AdBreak breakType="linear" timeOffset="start"><Creative/></vmap:AdBreak>)"), 1,
            "AdBreak node has an unexpected subnode:Creative" },
        { "an ad source without id",
            vmapDocument(R"(<vmap:AdBreak breakType="linear" timeOffset="start"><vmap:AdSource/></vmap:AdBreak>)"), 1,
            "AdSource node missing required attributes: (\n    id\n)" },
        { "an extension without contextid",
            vmapDocument(
                R"(<unicornOnce ttl="1" contenturi="http://127.0.0.1/s" contentlength="1" payloadlength="2"/>)"),
            1, "unicornOnce node missing required attributes: (\n    contextid\n)" },
        { "a parameter without key",
            vmapDocument(
                R"(<unicornOnce ttl="1" contenturi="http://127.0.0.1/s" contentlength="1" payloadlength="2" )"
                R"(contextid="c"><requestParameters><parameter value="v"/></requestParameters></unicornOnce>)"),
            1, "parameter node missing a key attribute or value" },
        { "a parameter without value",
            vmapDocument(R"(<unicornOnce ttl="1" contenturi="http://127.0.0.1/s" contentlength="1" payloadlength="2" )"
                         R"(contextid="c"><requestParameters><parameter key="k"/></requestParameters></unicornOnce>)"),
            1, "parameter node missing a value attribute or value" },
        { "a syntax error inside a break",
            vmapDocument(R"(<vmap:AdBreak breakType="linear" timeOffset="start"><vmap:TrackingEvents></vmap:AdBreak>)"),
            1, "mismatched tag" },
        { "a document past the size limit", std::string(KZVMAPParser::kMaximumDocumentSize + 1, ' '), 0,
            "The VMAP document is too large" },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Made inside the loop, so that the log searched below belongs to this row.
        platform::TestEnvironment env;
        auto parse = parseVMAP(testCase.bytes);
        EXPECT_EQ(parse.callbacks, 1);
        EXPECT_FALSE(parse.document);
        ASSERT_TRUE(parse.error);
        EXPECT_EQ(parse.error->domain, "KZVMAPParseError");
        EXPECT_EQ(parse.error->code, testCase.code);
        // The callback's reason is the same for each row; the row's own reason is read from the
        // parser.
        EXPECT_EQ(parserErrorOf(parse), "data failed to parse");
        EXPECT_TRUE(parse.parser->invalid());
        EXPECT_NE(parse.parser->parseError().find(testCase.reason), std::string::npos) << parse.parser->parseError();
        // The log line must carry the whole parser error, not just the expected part.
        EXPECT_TRUE(env.log().contains("Failed to parse a vmap doc:" + parse.parser->parseError()));
    }
}

TEST(KZVMAPParserTest, TimeStrings)
{
    // A time needs hours, minutes and seconds: "01:02:03" is 3600 + 120 + 3 = 3723, and ".250"
    // adds a quarter of a second. A zone offset is dropped, not applied, so +02:00 and -05:00 both
    // leave 90. Text in another form gives -1, also a bare "90", which is not taken as seconds,
    // and so does an absent text.
    const std::pair<std::optional<std::string>, double> cases[] = {
        { "00:01:30", 90 },
        { "00:01:30.250", 90.25 },
        { "00:00:05.500", 5.5 },
        { "01:02:03", 3723 },
        { "00:01:30+02:00", 90 },
        { "00:01:30-05:00", 90 },
        { "90", -1 },
        { "1:30", -1 },
        { "start:soon", -1 },
        { "", -1 },
        { std::nullopt, -1 },
    };
    // An absent text has nothing to print, so a failure message shows "(none)" for it.
    for (auto& [text, seconds] : cases)
        EXPECT_DOUBLE_EQ(KZVMAPElementBase::computeTimeFromString(text), seconds) << text.value_or("(none)");
}

TEST(KZVMAPParserTest, BreakKindsAndBits)
{
    // The kind is chosen without checking that the time can be read: "start:soon" counts as a
    // time, though computeTimeFromString gives -1 for it.
    const std::pair<const char*, int> kinds[]
        = { { "00:10:00", KZVMAPTimeOffsetTypeTime }, { "start:soon", KZVMAPTimeOffsetTypeTime },
              { "50%", KZVMAPTimeOffsetTypePercentage }, { "start", KZVMAPTimeOffsetTypeStart },
              { "end", KZVMAPTimeOffsetTypeEnd }, { "#2", KZVMAPTimeOffsetTypePosition } };
    for (auto& [text, kind] : kinds)
        EXPECT_EQ(KZVMAPAdBreak::timeOffsetTypeOfText(text), kind) << text;
    // A text that fits no kind gives no value, which is what makes a break with this offset fail
    // the parse.
    EXPECT_FALSE(KZVMAPAdBreak::timeOffsetTypeOfText("later"));

    // The results are sums of bits: linear 2, nonlinear 4 and display 8, so "linear,display" is 2
    // + 8 = 10 and all three make 14. Commas and blanks both separate, empty pieces between them
    // are skipped, and case matters, so "Linear" adds nothing.
    const std::pair<const char*, int> bits[] = { { "linear,display", 10 }, { "linear nonlinear", 6 }, { "Linear", 0 },
        { "linear, ,nonlinear,display", 14 }, { "", 0 } };
    for (auto& [text, value] : bits)
        EXPECT_EQ(KZVMAPAdBreak::breakTypeOfText(text), value) << text;
}

TEST(KZVMAPParserTest, StartTimesOfTheBreakKinds)
{
    platform::TestEnvironment env;
    auto parse = parseVMAP(vmapSample("break-kinds.xml"));
    ASSERT_TRUE(parse.document);
    auto& breaks = *parse.document->adBreaks();
    ASSERT_EQ(breaks.size(), 3u);
    // In the order of the breaks in the sample, because the loop pairs them by position.
    const char* logs[]
        = { KZVMAPAdBreak::kPercentageStartLog, KZVMAPAdBreak::kPostrollLog, KZVMAPAdBreak::kPositionStartLog };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(breaks[i]->getStartTime(), 0.0);
        // The second call must give the stored answer without logging again; the count below would
        // be 2 if it computed afresh.
        EXPECT_EQ(breaks[i]->getStartTime(), 0.0);
        // Computed once, logged once.
        EXPECT_EQ(env.log().count(logs[i]), 1u);
    }
    // A break's own start time never marks the parser.
    EXPECT_FALSE(parse.parser->invalid());

    auto soon = parseVMAP(vmapSample("timeoffset-start-soon.xml"));
    ASSERT_TRUE(soon.document);
    // A reference into the parsed document, valid while `soon` keeps that document.
    auto& soonBreak = soon.document->adBreaks()->front();
    EXPECT_EQ(soonBreak->timeOffsetType(), KZVMAPTimeOffsetTypeTime);
    EXPECT_EQ(soonBreak->getStartTime(), -1.0);
    // The answer for an unreadable time is also the same on a second call.
    EXPECT_EQ(soonBreak->getStartTime(), -1.0);
}

TEST(KZVMAPParserTest, ExtensionsInABreakAndAnExtensionWithoutParametersKeepTheLaterBreaks)
{
    platform::TestEnvironment env;
    auto withExtensions = parseVMAP(vmapSample("adbreak-extensions.xml"));
    ASSERT_TRUE(withExtensions.document) << withExtensions.parser->parseError();
    // Two breaks show that reading went on behind the extensions. An element such as Creative in
    // the same place fails the parse instead.
    ASSERT_EQ(withExtensions.document->adBreaks()->size(), 2u);
    EXPECT_TRUE(withExtensions.document->adBreaks()->front()->trackingEvents());
    EXPECT_TRUE(withExtensions.document->unicornOnce());

    auto withoutParameters = parseVMAP(vmapSample("extension-without-parameters.xml"));
    ASSERT_TRUE(withoutParameters.document) << withoutParameters.parser->parseError();
    ASSERT_TRUE(withoutParameters.document->adBreaks());
    EXPECT_EQ(withoutParameters.document->adBreaks()->size(), 2u);
    // Without request parameters the map is empty and the extension itself is still there.
    EXPECT_TRUE(withoutParameters.document->unicornOnce()->parameters().empty());
}

TEST(KZVMAPParserTest, StreamAddresses)
{
    struct Case {
        const char* contentURI;
        const char* parameters;
        // Nothing when the content address is refused.
        std::optional<std::string> address;
    };
    // A query already in the content address is kept and the parameters are added behind "&". A
    // repeated key keeps one entry with the last value, so a=1 and a=3 give "a=3". Reserved
    // characters in keys and values are percent-encoded: "a b/c?d=e" becomes "a%20b%2Fc%3Fd%3De".
    // An address that is not http or https gives no stream, whatever its parameters.
    const Case cases[] = {
        { "http://127.0.0.1/s.m3u8", R"(<parameter key="a" value="1"/><parameter key="b" value="2"/>)",
            "http://127.0.0.1/s.m3u8?a=1&b=2" },
        { "http://127.0.0.1/s.m3u8?x=0", R"(<parameter key="a" value="1"/>)", "http://127.0.0.1/s.m3u8?x=0&a=1" },
        { "http://127.0.0.1/s.m3u8", "", "http://127.0.0.1/s.m3u8" },
        { "http://127.0.0.1/s.m3u8?x=0", "", "http://127.0.0.1/s.m3u8?x=0" },
        { "http://127.0.0.1/s.m3u8", R"(<parameter key="a" value="1"/><parameter key="a" value="3"/>)",
            "http://127.0.0.1/s.m3u8?a=3" },
        { "http://127.0.0.1/s.m3u8", R"(<parameter key="who &amp; why" value="a b/c?d=e"/>)",
            "http://127.0.0.1/s.m3u8?who%20%26%20why=a%20b%2Fc%3Fd%3De" },
        { "ftp://127.0.0.1/s.m3u8", R"(<parameter key="a" value="1"/>)", std::nullopt },
        { "not an address", "", std::nullopt },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.contentURI);
        platform::TestEnvironment env;
        // The two lengths are written badly on purpose: "30.9" and "45s" must read as their
        // leading whole numbers, 30 and 45.
        auto parse = parseVMAP(vmapDocument(std::string(R"(<unicornOnce ttl="60" contenturi=")") + testCase.contentURI
            + R"(" contentlength="30.9" payloadlength="45s" contextid="c"><requestParameters>)" + testCase.parameters
            + "</requestParameters></unicornOnce>"));
        ASSERT_TRUE(parse.document) << parse.parser->parseError();
        auto& extension = parse.document->unicornOnce();
        EXPECT_EQ(extension->contentLength(), 30);
        EXPECT_EQ(extension->payloadLength(), 45);
        auto address = extension->getFormattedVideoURL();
        // Both sides are made optional texts, so a refused address compares equal to an expected
        // absence.
        EXPECT_EQ(address ? std::optional(address->absoluteString()) : std::nullopt, testCase.address);
        // A content address that was refused gives no stream and no error.
        EXPECT_FALSE(parse.parser->invalid());
    }

    platform::TestEnvironment env;
    // A blank in a parameter value becomes "%20", not "+".
    auto blank = parseVMAP(vmapSample("parameter-with-blank.xml"));
    ASSERT_TRUE(blank.document);
    EXPECT_EQ(blank.document->unicornOnce()->getFormattedVideoURL()->absoluteString(),
        "http://127.0.0.1:8080/stream/sample-clip/master.m3u8?clip=sample-clip&session=sample%20session&format=m3u8");
}

TEST(KZVMAPParserTest, TrackingEventsByName)
{
    platform::TestEnvironment env;
    // Covers text with blanks and a line break around it, a CDATA section, a repeated event, a
    // missing event name, unknown names and two addresses that must be refused.
    auto parse = parseVMAP(
        vmapDocument(R"(<vmap:AdBreak breakType="linear" timeOffset="start"><vmap:TrackingEvents>)"
                     R"(<vmap:Tracking event="breakStart">  http://127.0.0.1/b1
</vmap:Tracking>)"
                     R"(<vmap:Tracking event="pause">http://127.0.0.1/p</vmap:Tracking>)"
                     R"(<vmap:Tracking event="breakStart"><![CDATA[http://127.0.0.1/b2?x=1&y=2]]></vmap:Tracking>)"
                     R"(<vmap:Tracking>http://127.0.0.1/none</vmap:Tracking>)"
                     R"(<vmap:Tracking event="rewind">http://127.0.0.1/r</vmap:Tracking>)"
                     R"(<vmap:Tracking event="breakEnd"> not an address </vmap:Tracking>)"
                     R"(<vmap:Tracking event="error">javascript:alert(1)</vmap:Tracking>)"
                     R"(<vmap:Tracking event="custom">http://127.0.0.1/c</vmap:Tracking>)"
                     "</vmap:TrackingEvents></vmap:AdBreak>"));
    ASSERT_TRUE(parse.document) << parse.parser->parseError();
    auto& events = parse.document->adBreaks()->front()->trackingEvents();
    // Names stand in the order they first came, and breakStart is listed once though it came
    // twice. Tracking without an event attribute goes under the empty name. breakEnd and error are
    // absent because their only addresses were refused, so a refused address makes no entry.
    EXPECT_EQ(
        events->getTrackingEvents(), (std::vector<std::string> { "breakStart", "pause", "", "rewind", "custom" }));
    // The first address lost its blanks and line break; the second kept the plain "&" of its CDATA
    // section.
    EXPECT_EQ(addressTexts(events->getTrackingForEventWithEventType(KZVMAPTrackingTypeBreakStart)),
        (std::vector<std::string> { "http://127.0.0.1/b1", "http://127.0.0.1/b2?x=1&y=2" }));
    EXPECT_EQ(
        addressTexts(events->getTrackingForEventWithEventType(8)), std::vector<std::string> { "http://127.0.0.1/p" });
    EXPECT_EQ(
        addressTexts(events->getTrackingForEventWithEventType(9)), std::vector<std::string> { "http://127.0.0.1/r" });
    // 14 is a number without an event name, so the look-up finds nothing instead of failing.
    EXPECT_TRUE(events->getTrackingForEventWithEventType(14).empty());
    EXPECT_EQ(
        addressTexts(events->getTrackingForEventWithString("")), std::vector<std::string> { "http://127.0.0.1/none" });
    ASSERT_TRUE(parse.parser->issues());
    // A refused address is an issue and does not end the parse. The message quotes the text
    // untrimmed, hence two blanks behind the first colon: one from the message, one from the text.
    EXPECT_EQ(*parse.parser->issues(),
        (std::vector<std::string> { "Tracking for event 'breakEnd' has a bad URL:  not an address ",
            "Tracking for event 'error' has a bad URL: javascript:alert(1)" }));

    events->addTrackingForEventWithEventType(*platform::URL::create("http://127.0.0.1/s"), KZVMAPTrackingTypeStart);
    // 15 has no name, so this address is dropped: the five names above grow to six through "start"
    // alone.
    events->addTrackingForEventWithEventType(*platform::URL::create("http://127.0.0.1/x"), 15);
    EXPECT_EQ(events->getTrackingForEventWithString("start").size(), 1u);
    EXPECT_EQ(events->getTrackingEvents().size(), 6u);
}

TEST(KZVMAPParserTest, OrderedMapsKeepTheFirstOrderAndFindEveryKey)
{
    // Walks the map through its three forms: empty, one entry kept in the map itself, and a list
    // that gets a hash index once it is past eight entries.
    KZVMAPOrderedMap<int> map;
    EXPECT_FALSE(map.find("any"));
    EXPECT_EQ(map.begin(), map.end());
    map.valueForKey("k999") = 0;
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first, "k999");
    // The iterators must work on the single entry, which lies outside the list.
    EXPECT_EQ(std::next(map.begin()), map.end());
    // Enough keys to grow the index several times; every key is met twice.
    for (int round = 0; round < 2; ++round) {
        // Keys come in falling order, so an order by key would show. k999 is already there with 0;
        // k992 is the eighth entry, and the look-up of k991 is the first to build the index.
        for (int key = 999; key >= 0; --key)
            map.valueForKey("k" + std::to_string(key)) += key;
    }
    ASSERT_EQ(map.size(), 1000u);
    EXPECT_EQ(map[0].first, "k999");
    EXPECT_EQ(map[999].first, "k0");
    for (int key = 0; key < 1000; ++key) {
        auto* value = map.find("k" + std::to_string(key));
        ASSERT_TRUE(value) << key;
        // Each round adds the key's number once: k999 goes from 0 to 999 and then 1998.
        EXPECT_EQ(*value, 2 * key);
    }
    EXPECT_FALSE(map.find("k1000"));
    // The empty text is an ordinary key: absent here, and found after the next line adds it.
    EXPECT_FALSE(map.find(""));
    map.valueForKey("") = 7;
    EXPECT_EQ(*map.find(""), 7);
}

TEST(KZVMAPParserTest, ObjectMemoryGivesAlignedPlacesThatDoNotOverlap)
{
    // Held to the end of the test, so no block is given back and no address can come up twice.
    auto memory = KZVMAPObjectMemory::create();
    // Small places across many blocks, odd sizes between them, and places larger than any block.
    std::vector<std::pair<std::byte*, size_t>> places;
    for (size_t round = 0; round < 3000; ++round) {
        // Six of the rounds (0, 500 and so on up to 2500) ask for 3 MiB, far over the largest
        // regular block of 256 KiB; the others ask for 1 to 700 bytes.
        size_t bytes = round % 500 == 0 ? 3 * 1024 * 1024 : 1 + round % 700;
        // Runs through the powers of two from 1 to 64.
        size_t alignment = size_t(1) << (round % 7);
        auto* place = static_cast<std::byte*>(memory->allocate(bytes, alignment));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(place) % alignment, 0u) << round;
        // Every byte is writable; the sanitizer build sees a write out of a block.
        std::fill(place, place + bytes, std::byte(round));
        places.emplace_back(place, bytes);
    }
    // Sorted by address, so comparing each place with its neighbour is enough to rule out an
    // overlap.
    std::sort(places.begin(), places.end());
    // Places may touch: the end of one can equal the start of the next.
    for (size_t index = 1; index < places.size(); ++index)
        EXPECT_LE(places[index - 1].first + places[index - 1].second, places[index].first);
}

TEST(KZVMAPParserTest, AddressesAreTrimmedOfEveryKindOfWhiteSpace)
{
    // In UTF-8 the no-break space takes two bytes and the line separator three, so trimming has to
    // recognise whole characters. Trimming does not change which schemes are taken: the ftp
    // address is still refused.
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        { "http://127.0.0.1/a", "http://127.0.0.1/a" },
        { " \thttp://127.0.0.1/a\r\n", "http://127.0.0.1/a" },
        // No-break spaces and line separators are white space too, though not ASCII.
        { "\u00a0http://127.0.0.1/a\u2028", "http://127.0.0.1/a" },
        { "\u00a0ftp://127.0.0.1/a", std::nullopt },
        { "", std::nullopt },
        { " ", std::nullopt },
    };
    for (auto& [text, expected] : cases) {
        auto url = KZVMAPElementBase::trimmedAddressFromText(text);
        // Ends the test on a mismatch, so `expected` certainly has a value where it is
        // dereferenced below.
        ASSERT_EQ(url.has_value(), expected.has_value()) << text;
        if (url) {
            EXPECT_EQ(url->absoluteString(), *expected) << text;
        }
    }
}

TEST(KZVMAPParserTest, EventNumbersAndNamesAreInverse)
{
    // Runs past both ends of the known numbers, to cover -1, 0, 19 and 20 as well.
    for (int32_t type = -1; type <= 20; ++type) {
        auto name = KZVMAPTrackingEvents::getTrackingStringWithType(type);
        // 14 and 15 form a gap in the middle that has no names.
        bool hasName = (type >= 1 && type <= 13) || (type >= 16 && type <= 18);
        EXPECT_EQ(name.has_value(), hasName) << type;
        if (name) {
            EXPECT_EQ(KZVMAPTrackingEvents::getTrackingTypeWithString(*name), type);
        }
    }
    EXPECT_EQ(KZVMAPTrackingEvents::getTrackingStringWithType(8), "pause");
    EXPECT_EQ(KZVMAPTrackingEvents::getTrackingStringWithType(9), "rewind");
    // Names are matched with their case, and an unknown name gives 0. As 0 has no name of its own,
    // it cannot be mistaken for an event.
    EXPECT_EQ(KZVMAPTrackingEvents::getTrackingTypeWithString("Pause"), 0);
    EXPECT_EQ(KZVMAPTrackingEvents::getTrackingTypeWithString("unknown"), 0);
}

TEST(KZVMAPParserTest, AdSourceFlagsAndAdTags)
{
    platform::TestEnvironment env;
    auto parse = parseVMAP(vmapSample("adtag.xml"));
    ASSERT_TRUE(parse.document) << parse.parser->parseError();
    auto& breaks = *parse.document->adBreaks();
    ASSERT_EQ(breaks.size(), 2u);
    auto& asText = breaks[0]->adSource();
    // Being an ad tag and having an address are separate facts: this source is an ad tag although
    // no address was taken from it.
    EXPECT_TRUE(asText->isAdTag());
    EXPECT_FALSE(asText->adTagURI());
    EXPECT_TRUE(asText->allowMultipleAds());
    EXPECT_FALSE(asText->followRedirects());
    EXPECT_FALSE(asText->vastData());
    EXPECT_EQ(breaks[1]->adSource()->adTagURI()->absoluteString(),
        "http://127.0.0.1:8080/vmap/adtag?clip=sample-clip&kind=cdata");

    auto custom = parseVMAP(vmapDocument(
        R"(<vmap:AdBreak breakType="linear" timeOffset="start"><vmap:AdSource id="s" allowMultipleAds="false">)"
        R"(<vmap:CustomAdData templateType="x">plain<![CDATA[<custom a="1"/>]]></vmap:CustomAdData></vmap:AdSource>)"
        R"(</vmap:AdBreak><vmap:AdBreak breakType="linear" timeOffset="start"><vmap:AdSource id="t">)"
        R"(<vmap:AdTagURI><![CDATA[file:///etc/passwd]]></vmap:AdTagURI></vmap:AdSource></vmap:AdBreak>)"));
    ASSERT_TRUE(custom.document);
    auto& source = custom.document->adBreaks()->front()->adSource();
    EXPECT_FALSE(source->allowMultipleAds());
    // The CDATA section replaces the "plain" before it, and the markup inside it stays text
    // instead of becoming elements.
    EXPECT_EQ(source->customData(), "<custom a=\"1\"/>");
    // A file address is refused like other schemes, and the document still parses.
    EXPECT_FALSE(custom.document->adBreaks()->back()->adSource()->adTagURI());
}

TEST(KZVMAPParserTest, DownloadsThroughTheHTTPClient)
{
    struct Case {
        const char* name;
        std::optional<platform::FakeTransport::Answer> answer;
        bool hasErrorCallback;
        bool isDocument;
        // Null when no error is expected to arrive, either because the document parses or because
        // there is no callback to tell.
        const char* parserError;
    };
    platform::FakeTransport::Answer ok { 200, vmapSample("served-preroll.xml"), {}, 0, std::nullopt };
    platform::FakeTransport::Answer serverErrorWithVMAP { 500, vmapSample("served-preroll.xml"), {}, 0, std::nullopt };
    platform::FakeTransport::Answer page { 404, vmapSample("web-page.html"), {}, 0, std::nullopt };
    // The status plays no part: a 500 with a document completes, and a 404 with a page fails in
    // parsing, not in downloading. Without an error callback a failure is silent.
    const Case cases[] = {
        { "200 with a document", ok, true, true, nullptr },
        { "500 with a document", serverErrorWithVMAP, true, true, nullptr },
        { "404 with a page", page, true, false, "data failed to parse" },
        { "no connection", platform::FakeTransport::Answer::failure(platform::URLError::CannotConnectToHost),
            true, false, "data failed to download" },
        { "no connection, no error callback",
            platform::FakeTransport::Answer::failure(platform::URLError::CannotConnectToHost), false, false,
            nullptr },
        { "a page, no error callback", page, false, false, nullptr },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        platform::TestEnvironment env;
        int completions = 0;
        std::optional<KZVMAPParseError> error;
        auto parser = KZVMAPParser::parserWithURLCompleteCallbackErrorCallback(
            platform::URL::create("http://127.0.0.1/ads/vmap/adaptive/m3u8/clip-1"),
            [&](const std::shared_ptr<KZVMAPElement>& document) {
                EXPECT_TRUE(document->unicornOnce());
                ++completions;
            },
            testCase.hasErrorCallback ? KZVMAPParser::ErrorCallback([&](const KZVMAPParseError& e) { error = e; })
                                      : nullptr);
        // The factory starts the download itself, so the request is already there.
        auto request = env.transport()->lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method(), "GET");
        EXPECT_EQ(request->url(), "http://127.0.0.1/ads/vmap/adaptive/m3u8/clip-1");
        env.transport()->respond(request->identifier, *testCase.answer);
        // The answer waits in the queue: the callback must not run inside respond(), but when the
        // queue runs.
        EXPECT_EQ(completions, 0);
        env.runUntilIdle();
        EXPECT_EQ(completions, testCase.isDocument ? 1 : 0);
        EXPECT_EQ(error.has_value(), testCase.parserError != nullptr);
        if (testCase.parserError) {
            // Code 0 covers both kinds of failure here, as the page already fails at its root; the
            // user information tells them apart.
            EXPECT_EQ(error->code, 0);
            EXPECT_EQ(error->userInfo.optionalString("parserError"), testCase.parserError);
        }
        if (testCase.answer->error) {
            EXPECT_TRUE(env.log().contains("Failed to download a VMAP doc: "));
        }
        // The parser offers the document too, so a caller can read it from there after the
        // callback.
        EXPECT_EQ(parser->vmapDocument() != nullptr, testCase.isDocument);
    }
}

TEST(KZVMAPParserTest, TheAddressAndTheCompletionAreRequired)
{
    platform::TestEnvironment env;
    auto complete = [](const std::shared_ptr<KZVMAPElement>&) {};
    try {
        KZVMAPParser::parserWithURLCompleteCallbackErrorCallback(std::nullopt, complete, nullptr);
        // Reached when nothing was thrown, which would otherwise let the test pass.
        ADD_FAILURE();
    } catch (const platform::AssertionFailure& failure) {
        EXPECT_EQ(failure.reason(), "Invalid parameter not satisfying: xmlUrl != nil");
    }
    try {
        KZVMAPParser::parserWithURLCompleteCallbackErrorCallback(
            platform::URL::create("http://127.0.0.1/v"), nullptr, nullptr);
        ADD_FAILURE();
    } catch (const platform::AssertionFailure& failure) {
        EXPECT_EQ(failure.reason(), "Invalid parameter not satisfying: parseComplete != nil");
    }
    // Both arguments are checked before anything is sent.
    EXPECT_EQ(env.transport()->requestCount(), 0u);
}

} // namespace

// Ad servers leave the schema-instance prefix undeclared; such documents read as if it were.
TEST(KZVMAPParserTest, AnUndeclaredSchemaInstancePrefixIsRead)
{
    platform::TestEnvironment env;
    auto sample = vmapSample("served-preroll.xml");
    auto at = sample.find("<VAST version=\"3.0\"");
    ASSERT_NE(at, std::string::npos);
    // Five is the length of "<VAST", so the attribute lands directly behind the element name.
    sample.insert(at + 5, " xsi:noNamespaceSchemaLocation=\"vast.xsd\"");
    auto withComment = sample;
    // Puts a comment between the XML declaration and the root; the <x> inside it must not be taken
    // for the root element.
    withComment.insert(withComment.find("?>") + 2, "\n<!-- <x> -->");
    for (auto& document : { sample, withComment }) {
        auto parse = parseVMAP(document);
        ASSERT_TRUE(parse.document) << parse.parser->parseError();
        ASSERT_TRUE(parse.document->adBreaks());
        EXPECT_EQ(parse.document->adBreaks()->size(), 1u);
    }
    // A document that declares the prefix keeps its own declaration.
    sample.insert(sample.find("<vmap:VMAP ") + 11, "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" ");
    // A second declaration on the same element would be a repeated attribute, which XML forbids,
    // so this document parses only if none is added.
    EXPECT_TRUE(parseVMAP(sample).document);
}
