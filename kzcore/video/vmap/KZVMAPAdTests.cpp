/*
 * Tests how ads are read from VMAP documents and placed in the stitched stream. Small builders
 * assemble documents from an ad, a break and the stream extension, and sample files supply the
 * larger ones; each document goes through parseVMAP, and the tests then look at the objects, the
 * parser's issues and the log. They cover the fields of a full ad, refused addresses, skip offsets
 * and durations at their limits, elements that are skipped, fatal errors, and the start and end of
 * each linear.
 */
#include "kzcore/video/vmap/KZVMAPAd.h"
#include "kzcore/video/vmap/KZVMAPAdBreak.h"
#include "kzcore/video/vmap/KZVMAPAdSource.h"
#include "kzcore/video/vmap/KZVMAPCompanion.h"
#include "kzcore/video/vmap/KZVMAPInline.h"
#include "kzcore/video/vmap/KZVMAPLinear.h"
#include "kzcore/video/vmap/KZVMAPMediaFile.h"
#include "kzcore/video/vmap/KZVMAPTestSupport.h"
#include "kzcore/video/vmap/KZVMAPTrackingEvents.h"
#include "kzcore/video/vmap/KZVMAPUnicornOnce.h"
#include "kzcore/video/vmap/KZVMAPVastData.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// The list belongs to the parsed document, so the parse has to outlive the reference. The break
// must have an ad source with an inline VAST document, since neither pointer is tested here.
const std::vector<std::shared_ptr<KZVMAPAd>>& adsOfBreak(const VMAPParse& parse, size_t index)
{
    return parse.document->adBreaks()->at(index)->adSource()->vastData()->ads();
}

// Needs at least one ad in the first break; the pointer is empty when that ad is a wrapper.
std::shared_ptr<KZVMAPInline> firstInline(const VMAPParse& parse) { return adsOfBreak(parse, 0).front()->inlineVal(); }

// One pre-roll break holding `ads`, then `after` (an extension or more breaks).
std::string preroll(const std::string& ads, const std::string& after = "", const std::string& before = "")
{
    // Text in `before` lands ahead of the break, so an extension given there has been read by the
    // time the parser reaches the ad's Duration. The same extension in `after` comes too late for
    // that, and the duration cases depend on this difference.
    return vmapDocument(before
        + R"(<vmap:AdBreak breakType="linear" timeOffset="start"><vmap:AdSource id="s">)"
          R"(<vmap:VASTData><VAST version="3.0">)"
        + ads + "</VAST></vmap:VASTData></vmap:AdSource></vmap:AdBreak>" + after);
}

std::string linearAd(const std::string& duration, const std::string& skipoffset = "", const std::string& more = "")
{
    // An empty skip offset leaves the attribute out altogether instead of writing an empty one.
    // `more` goes straight after Duration, as a direct child of Linear.
    return std::string(R"(<Ad id="a"><InLine><Creatives><Creative id="c"><Linear)")
        + (skipoffset.empty() ? "" : " skipoffset=\"" + skipoffset + "\"") + "><Duration>" + duration + "</Duration>"
        + more + "</Linear></Creative></Creatives></InLine></Ad>";
}

// A break at a time offset holding `ads`.
std::string timedBreak(const char* offset, const std::string& ads)
{
    // Unlike preroll, this gives a bare AdBreak, so several can be joined in any order inside one
    // vmapDocument.
    return std::string(R"(<vmap:AdBreak breakType="linear" timeOffset=")") + offset
        + R"("><vmap:AdSource id="s"><vmap:VASTData><VAST>)" + ads
        + "</VAST></vmap:VASTData></vmap:AdSource></vmap:AdBreak>";
}

// The stream extension with its two lengths as written.
std::string extensionWithLengths(const std::string& content, const std::string& payload)
{
    // Taking the lengths as text lets a case write values that no int holds, or that are not
    // numbers, such as "99999999999" and "NaN".
    return R"(<unicornOnce ttl="1" contenturi="http://127.0.0.1/s" contentlength=")" + content
        + R"(" payloadlength=")" + payload + R"(" contextid="c"><requestParameters/></unicornOnce>)";
}

std::string extension(int content, int payload)
{
    return extensionWithLengths(std::to_string(content), std::to_string(payload));
}

TEST(KZVMAPAdTest, ReadsTheServedPreRollAd)
{
    platform::TestEnvironment env;
    auto parse = parseVMAP(vmapSample("served-preroll.xml"));
    ASSERT_TRUE(parse.document) << parse.parser->parseError();
    EXPECT_FALSE(parse.parser->issues());
    auto& ad = adsOfBreak(parse, 0).front();
    EXPECT_EQ(ad->idVal(), "sample-clip-ad-1");
    EXPECT_EQ(ad->sequence(), 1);
    EXPECT_FALSE(ad->wrapper());
    auto& inlineAd = ad->inlineVal();
    ASSERT_TRUE(inlineAd);
    EXPECT_EQ(inlineAd->adSystem(), "Norvane sample ads");
    EXPECT_EQ(inlineAd->adTitle(), "Umbrellas for every storm");
    EXPECT_EQ(inlineAd->advertiser(), "Sample Umbrella Company");
    EXPECT_EQ(
        inlineAd->error()->absoluteString(), "http://127.0.0.1:8080/vmap/track?event=error&clip=sample-clip&ad=ad-1");
    ASSERT_EQ(inlineAd->impressions().size(), 2u);
    // Each entry pairs an id with its addresses; "noid" is the key for an Impression written
    // without an id.
    EXPECT_EQ(inlineAd->impressions()[0].first, "noid");
    EXPECT_EQ(inlineAd->impressions()[1].first, "sponsor");
    EXPECT_EQ(inlineAd->companionAdsRequired(), KZVMAPCompanionAdsRequiredAny);

    auto& linear = inlineAd->linearAd();
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->parent(), inlineAd);
    EXPECT_EQ(linear->idVal(), "ad-1-video");
    EXPECT_EQ(linear->adId(), "ad-1");
    EXPECT_EQ(linear->sequence(), "1");
    // The one linear of the document after the extension: 75 s of stream minus 60 s of content.
    EXPECT_EQ(linear->duration(), 15.0);
    EXPECT_EQ(linear->skipOffset(), 3.75);
    EXPECT_TRUE(linear->getIsSkippable());
    EXPECT_EQ(linear->clickThrough()->absoluteString(), "http://127.0.0.1:8080/vmap/sponsor.html");
    EXPECT_EQ(addressTexts(linear->clickTracking()),
        std::vector<std::string> { "http://127.0.0.1:8080/vmap/track?event=click&clip=sample-clip&ad=ad-1" });
    // Walks the tracking types by their numeric values from start to complete, expecting exactly
    // one address for each; the type is printed when one fails.
    for (int32_t type = KZVMAPTrackingTypeStart; type <= KZVMAPTrackingTypeComplete; ++type)
        EXPECT_EQ(linear->trackingEvents()->getTrackingForEventWithEventType(type).size(), 1u) << type;
    ASSERT_EQ(linear->mediaFiles().size(), 1u);
    auto& media = linear->mediaFiles().front();
    EXPECT_EQ(media->delivery(), KZVMAPDeliveryProgressive);
    EXPECT_EQ(media->mimeType(), "video/mp4");
    EXPECT_EQ(media->width(), 640);
    EXPECT_EQ(media->bitrate(), 800);
    EXPECT_TRUE(media->isScalable());
    EXPECT_EQ(media->url()->absoluteString(), "http://127.0.0.1:8080/vmap/media/ad-1.mp4");

    ASSERT_EQ(inlineAd->companionAds().size(), 1u);
    auto& companion = inlineAd->companionAds().front();
    EXPECT_EQ(companion->idVal(), "ad-1-companion");
    EXPECT_EQ(companion->width(), 300);
    EXPECT_EQ(companion->assetHeight(), 250);
    EXPECT_EQ(companion->adSlotID(), "sidebar");
    EXPECT_EQ(companion->staticResourceType(), "image/png");
    EXPECT_EQ(companion->staticResourceURL()->absoluteString(), "http://127.0.0.1:8080/vmap/companion.png");
    EXPECT_EQ(companion->clickThrough()->absoluteString(), "http://127.0.0.1:8080/vmap/sponsor.html");
}

TEST(KZVMAPAdTest, ImpressionsTextsAndAddresses)
{
    platform::TestEnvironment env;
    // One ad mixes good and bad addresses over every kind of element that holds one. Schemes such
    // as javascript, ftp and file are refused, as is text that is not an address, and the elements
    // around them must still be read.
    auto parse = parseVMAP(preroll(
        R"(<Ad><InLine>)"
        R"(<Impression>http://127.0.0.1/i0</Impression>)"
        R"(<Impression id="imp1">

http://127.0.0.1/i1

</Impression>)"
        R"(<Impression id="imp1"><![CDATA[http://127.0.0.1/i2?a=1&b=2]]></Impression>)"
        R"(<Impression id="imp2"> not an address </Impression>)"
        R"(<Impression id="imp3">javascript:void(0)</Impression>)"
        "<AdTitle>\n  <![CDATA[ Storm &amp; sun ]]>\n  </AdTitle>"
        R"(<Description> kept as written </Description>)"
        R"(<Error>ftp://127.0.0.1/error</Error>)"
        R"(<Creatives><Creative id="c1" AdID="A1" sequence="2"><CompanionAds required="all">)"
        R"(<Companion id="own" width="300" height="250"><IFrameResource>file:///etc/x</IFrameResource>)"
        R"(<HTMLResource xmlEncoded="true"> &lt;b&gt;hi&lt;/b&gt; </HTMLResource></Companion></CompanionAds></Creative>)"
        R"(<Creative id="c2"><CompanionAds><Companion width="1" height="2">)"
        R"(<StaticResource>file:///etc/x</StaticResource></Companion></CompanionAds></Creative>)"
        R"(<Creative><Linear><Duration>00:00:10</Duration><VideoClicks>)"
        R"(<ClickThrough>javascript:alert(1)</ClickThrough><ClickTracking>bad one</ClickTracking>)"
        R"(<CustomClick>http://127.0.0.1/custom</CustomClick></VideoClicks>)"
        R"(<MediaFiles><MediaFile delivery="streaming" type="video/mp4" width="1" height="1">)"
        R"(ftp://127.0.0.1/m.mp4</MediaFile></MediaFiles>)"
        R"(<AdParameters xmlEncoded="true"> a=1 </AdParameters>)"
        R"(</Linear></Creative></Creatives></InLine></Ad>)"));
    ASSERT_TRUE(parse.document) << parse.parser->parseError();
    auto inlineAd = firstInline(parse);
    EXPECT_EQ(addressTexts(inlineAd->impressionsForID("noid")), std::vector<std::string> { "http://127.0.0.1/i0" });
    // Both Impressions with id "imp1" end up under one key, in document order. The blank lines
    // around the first address are dropped, and the plain ampersand inside CDATA survives.
    EXPECT_EQ(addressTexts(inlineAd->impressionsForID("imp1")),
        (std::vector<std::string> { "http://127.0.0.1/i1", "http://127.0.0.1/i2?a=1&b=2" }));
    // Five Impression elements give two keys: "noid" and "imp1". Those of "imp2" and "imp3" were
    // refused and leave no empty entry behind.
    EXPECT_EQ(inlineAd->impressions().size(), 2u);
    // CDATA replaces what came before it; what follows it is appended; texts are not trimmed.
    EXPECT_EQ(inlineAd->adTitle(), " Storm &amp; sun \n  ");
    EXPECT_EQ(inlineAd->desc(), " kept as written ");
    EXPECT_FALSE(inlineAd->error());
    // The first CompanionAds says "all", but the second has no required attribute, and the value
    // that remains is the second one's.
    EXPECT_EQ(inlineAd->companionAdsRequired(), KZVMAPCompanionAdsRequiredNone);

    auto& companions = inlineAd->companionAds();
    ASSERT_EQ(companions.size(), 2u);
    // The id comes from the enclosing Creative, "c1", and not from the Companion's own id
    // attribute, "own".
    EXPECT_EQ(companions[0]->idVal(), "c1");
    EXPECT_EQ(companions[0]->adId(), "A1");
    EXPECT_EQ(companions[0]->sequence(), "2");
    EXPECT_FALSE(companions[0]->iframeResourceURL());
    EXPECT_TRUE(companions[0]->isHTMLResourceXmlEncoded());
    // The escaped tags come out as real ones, and the blanks around them are kept.
    EXPECT_EQ(companions[0]->htmlResource(), " <b>hi</b> ");
    EXPECT_EQ(companions[1]->idVal(), "c2");
    EXPECT_EQ(companions[1]->adId(), "");
    EXPECT_FALSE(companions[1]->staticResourceURL());

    auto& linear = inlineAd->linearAd();
    // A Creative without an id gives an empty string here, not a missing value.
    EXPECT_EQ(linear->idVal(), "");
    EXPECT_FALSE(linear->clickThrough());
    EXPECT_TRUE(linear->clickTracking().empty());
    EXPECT_EQ(addressTexts(linear->customClicks()), std::vector<std::string> { "http://127.0.0.1/custom" });
    EXPECT_EQ(linear->adParameters(), " a=1 ");
    // Despite its name, this getter reflects the xmlEncoded attribute of AdParameters.
    EXPECT_TRUE(linear->isAdParametersUrlEncoded());
    EXPECT_EQ(linear->mediaFiles().front()->delivery(), KZVMAPDeliveryStreaming);
    EXPECT_FALSE(linear->mediaFiles().front()->url());

    // Refused impressions and clicks are listed in document order, with the text as written,
    // blanks included. The refused Error, IFrameResource, StaticResource and MediaFile addresses
    // add no issue: their fields just stay empty.
    EXPECT_EQ(*parse.parser->issues(),
        (std::vector<std::string> { "An impression node has a bad URL:  not an address ",
            "An impression node has a bad URL: javascript:void(0)",
            "Linear creative has a bad clickthrough url: javascript:alert(1)",
            "Linear creative has a bad clicktracking node url: bad one" }));

    auto odd = parseVMAP(vmapSample("impression-not-address.xml"));
    ASSERT_TRUE(odd.document);
    // Asking for an id that has no accepted address gives an empty list.
    EXPECT_TRUE(firstInline(odd)->impressionsForID("sponsor").empty());
    EXPECT_EQ(odd.parser->issues()->size(), 1u);
}

TEST(KZVMAPAdTest, SkipOffsetsAndDurations)
{
    struct Case {
        const char* name;
        std::string document;
        double duration;
        double skipOffset;
        // Whether the parser lists an issue. This is separate from isRefused, which looks at the
        // log: a Duration past a day is logged without an issue, while the skip offset "soon" is
        // an issue without that log line.
        bool hasIssue;
        // A time or length out of range is refused and logged when the document is read.
        bool isRefused { false };
        // 0 suits a pre-roll; -1 is what a linear reports when its break has a time that cannot be
        // used.
        double startTime { 0 };
        // Content and payload lengths of the extension, when the document has one.
        std::pair<int64_t, int64_t> lengths { 0, 0 };
    };
    // Lengths are read as whole numbers up to the first character that does not fit, so "1e400"
    // gives 1 and "NaN" gives 0. That payload is shorter than its content, which makes the ad 0 s
    // long.
    auto lengths = extensionWithLengths;
    // An extension read before the Duration replaces it for a lone linear: 45 - 30 = 15 s, of
    // which 20% is 3. Read after it, the written 30 s stays and 20% is 6. A payload shorter than
    // its content, 20 against 30, gives 0 rather than -10. The limit of a day is inclusive:
    // 24:00:00 is 86400 s and half of it 43200, while 25:00:00 is refused and leaves 0, so its 50%
    // is 0 too.
    const Case cases[] = {
        { "25 % of 20 s", preroll(linearAd("00:00:20", "25%")), 20, 5, false },
        { "a time", preroll(linearAd("00:00:20", "00:00:05")), 20, 5, false },
        { "no skip offset", preroll(linearAd("00:00:20")), 20, 0, false },
        { "a word", preroll(linearAd("00:00:20", "soon")), 20, 0, true },
        { "a time that does not parse", preroll(linearAd("00:00:20", "start:soon")), 20, 0, true },
        { "a Duration that does not parse", preroll(linearAd("soon", "50%")), 0, 0, false },
        { "a percentage beyond any number", preroll(linearAd("soon", "1e999%")), 0, 0, true },
        { "the extension before the Duration", preroll(linearAd("00:00:30", "20%"), "", extension(30, 45)), 15, 3,
            false, false, 0, { 30, 45 } },
        { "an extension shorter than its content", preroll(linearAd("00:00:30"), "", extension(30, 20)), 0, 0, false,
            false, 0, { 30, 20 } },
        { "the extension after the Duration", preroll(linearAd("00:00:30", "20%"), extension(30, 45)), 30, 6, false,
            false, 0, { 30, 45 } },
        { "a duration of 1e400 seconds", preroll(linearAd("00:00:1e400")), 0, 0, false, true },
        { "a duration past a day", preroll(linearAd("25:00:00", "50%")), 0, 0, false, true },
        { "a duration of NaN text", preroll(linearAd("NaN:NaN:NaN", "50%")), 0, 0, false },
        { "a day exactly", preroll(linearAd("24:00:00", "50%")), 86400, 43200, false },
        { "a skip offset of 1e400 seconds", preroll(linearAd("00:00:20", "00:00:1e400")), 20, 0, true, true },
        { "a break 1e400 hours into the clip", vmapDocument(timedBreak("1e400:00:00", linearAd("00:00:05"))), 5, 0,
            false, true, -1 },
        // Lengths out of range say nothing about the ad, which keeps its own duration.
        { "lengths of 1e11 and less than nothing", preroll(linearAd("00:00:30"), "", lengths("99999999999", "-5")), 30,
            0, false, true, 0, { 0, 0 } },
        { "a payload of 1e11", preroll(linearAd("00:00:30"), "", lengths("60", "99999999999")), 30, 0, false, true, 0,
            { 60, 0 } },
        { "lengths of 1e400 and NaN text", preroll(linearAd("00:00:30"), "", lengths("1e400", "NaN")), 0, 0, false,
            false, 0, { 1, 0 } },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new environment for each case keeps a refusal logged by one from counting for the
        // next.
        platform::TestEnvironment env;
        auto parse = parseVMAP(testCase.document);
        ASSERT_TRUE(parse.document) << parse.parser->parseError();
        auto& linear = firstInline(parse)->linearAd();
        EXPECT_EQ(linear->duration(), testCase.duration);
        EXPECT_EQ(linear->skipOffset(), testCase.skipOffset);
        // A linear counts as skippable exactly when its skip offset is not 0, so an offset that
        // was refused or does not parse leaves the ad unskippable.
        EXPECT_EQ(linear->getIsSkippable(), testCase.skipOffset != 0);
        EXPECT_EQ(parse.parser->issues().has_value(), testCase.hasIssue);
        EXPECT_EQ(env.log().contains("out of range was refused"), testCase.isRefused);
        EXPECT_EQ(linear->getStartTime(), testCase.startTime);
        // Documents without the extension skip these checks, so the lengths in their cases are not
        // looked at.
        if (auto& extension = parse.document->unicornOnce()) {
            EXPECT_EQ(extension->contentLength(), testCase.lengths.first);
            EXPECT_EQ(extension->payloadLength(), testCase.lengths.second);
        }
    }

    // With several linears each keeps its own Duration, extension or not.
    platform::TestEnvironment env;
    // The extension leaves 85 - 60 = 25 s for the whole pod, the sum of 15 and 10. That total says
    // nothing about either ad alone, so it must not replace their own durations.
    auto pod = parseVMAP(preroll(linearAd("00:00:15") + linearAd("00:00:10"), "", extension(60, 85)));
    ASSERT_TRUE(pod.document);
    EXPECT_EQ(adsOfBreak(pod, 0)[0]->inlineVal()->linearAd()->duration(), 15);
    EXPECT_EQ(adsOfBreak(pod, 0)[1]->inlineVal()->linearAd()->duration(), 10);
}

TEST(KZVMAPAdTest, WrappersAndNonlinearsGiveTheReaderBack)
{
    platform::TestEnvironment env;
    // What follows the skipped element is the real check: had the wrapper kept the parser, the
    // second ad, the second break and the extension would all be missing.
    auto wrapper = parseVMAP(vmapSample("wrapper-then-breaks.xml"));
    ASSERT_TRUE(wrapper.document) << wrapper.parser->parseError();
    auto& ads = adsOfBreak(wrapper, 0);
    ASSERT_EQ(ads.size(), 2u);
    EXPECT_TRUE(ads[0]->wrapper());
    EXPECT_FALSE(ads[0]->inlineVal());
    EXPECT_TRUE(ads[1]->inlineVal()->linearAd());
    EXPECT_EQ(wrapper.document->adBreaks()->size(), 2u);
    EXPECT_TRUE(wrapper.document->unicornOnce());
    // Skipping a wrapper is an issue and not an error, so the document is still delivered.
    EXPECT_EQ(*wrapper.parser->issues(), std::vector<std::string> { "Wrapper ads are not followed" });

    // The nonlinear ad is kept in its InLine, and the ad and the extension after it must be found
    // as well.
    auto nonlinear = parseVMAP(vmapSample("nonlinear-then-ad.xml"));
    ASSERT_TRUE(nonlinear.document) << nonlinear.parser->parseError();
    ASSERT_EQ(adsOfBreak(nonlinear, 0).size(), 2u);
    EXPECT_EQ(firstInline(nonlinear)->nonlinearAds().size(), 1u);
    EXPECT_EQ(firstInline(nonlinear)->nonlinearAds().front()->idVal(), "banner");
    EXPECT_TRUE(adsOfBreak(nonlinear, 0)[1]->inlineVal()->linearAd());
    EXPECT_TRUE(nonlinear.document->unicornOnce());

    // No nonlinear ad comes out of this sample, yet the extension is still reached, so the parser
    // was handed back.
    auto capital = parseVMAP(vmapSample("nonlinear-capital.xml"));
    ASSERT_TRUE(capital.document) << capital.parser->parseError();
    EXPECT_TRUE(firstInline(capital)->nonlinearAds().empty());
    EXPECT_TRUE(capital.document->unicornOnce());
}

TEST(KZVMAPAdTest, FatalErrorsOfAds)
{
    // Delivery is matched by exact case: "Streaming" is fatal here, while "streaming" is accepted
    // in an earlier test. In the last case the MediaFile sits directly inside Linear, with no
    // MediaFiles around it, and its missing type is still noticed. The missing names are listed
    // one to a line between parentheses.
    const std::pair<std::string, std::string> cases[] = {
        { vmapSample("mediafile-streaming-capital.xml"),
            "A MediaFile element has an unexpected value in delivery attribute:Streaming" },
        { vmapSample("companion-without-width.xml"), "Companion node missing required attributes: (\n    width\n)" },
        { preroll(linearAd("00:00:10", "", R"(<MediaFile delivery="progressive" width="1" height="1"/>)")),
            "MediaFile node missing required attributes: (\n    type\n)" },
    };
    for (auto& [document, reason] : cases) {
        SCOPED_TRACE(reason);
        platform::TestEnvironment env;
        auto parse = parseVMAP(document);
        ASSERT_TRUE(parse.error);
        // A failed parse must report once, not once for the error and again at the end of the
        // document.
        EXPECT_EQ(parse.callbacks, 1);
        EXPECT_EQ(parse.error->code, 1);
        EXPECT_EQ(parse.parser->parseError(), reason);
    }
}

TEST(KZVMAPAdTest, LinearsLieBackToBackInTheStream)
{
    struct Case {
        const char* name;
        std::string document;
        // Start and end of each linear, break by break, ad by ad.
        std::vector<std::pair<double, double>> times;
        // 0 when nothing went wrong; 2 marks a document that is still delivered although one of
        // its breaks cannot be placed. The fatal errors tested above have code 1 instead.
        int32_t errorCode;
    };
    // A break starts at its content offset plus the ads placed before it, whatever the order of
    // writing: the mid-roll at 600 s follows a 15 s pre-roll, so it runs from 615 to 635. At an
    // equal offset the one written first goes first: 30 to 35, then 30 + 5 = 35 to 42. A wrapper
    // takes no time. "start:soon" counts as a time that does not parse, so its ad runs from -1 to
    // 4. An end break reports 0 and does not push the pre-roll back.
    const Case cases[] = {
        { "a pre-roll of one ad", vmapSample("served-preroll.xml"), { { 0, 15 } }, 0 },
        { "a pod of two", vmapSample("served-pod.xml"), { { 0, 15 }, { 15, 25 } }, 0 },
        { "a pre-roll pod and a mid-roll", vmapSample("served-midroll.xml"), { { 0, 15 }, { 15, 25 }, { 55, 65 } }, 0 },
        { "a mid-roll at 00:10:00 written before the pre-roll",
            vmapDocument(timedBreak("00:10:00", linearAd("00:00:20")) + timedBreak("start", linearAd("00:00:15"))),
            { { 615, 635 }, { 0, 15 } }, 0 },
        { "two breaks at one offset",
            vmapDocument(timedBreak("00:00:30", linearAd("00:00:05")) + timedBreak("00:00:30", linearAd("00:00:07"))),
            { { 30, 35 }, { 35, 42 } }, 0 },
        { "a wrapper before a linear", vmapSample("wrapper-then-breaks.xml"), { { 0, 15 }, { 45, 60 } }, 0 },
        { "start:soon", vmapDocument(timedBreak("start:soon", linearAd("00:00:05"))), { { -1, 4 } }, 0 },
        { "an end break and a pre-roll",
            vmapDocument(timedBreak("end", linearAd("00:00:05")) + timedBreak("start", linearAd("00:00:10"))),
            { { 0, 5 }, { 0, 10 } }, 2 },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        platform::TestEnvironment env;
        auto parse = parseVMAP(testCase.document);
        ASSERT_TRUE(parse.document) << parse.parser->parseError();
        std::vector<std::pair<double, double>> times;
        // Times are collected in document order, not in stream order, which is why the expected
        // lists may go backwards.
        for (auto& adBreak : *parse.document->adBreaks()) {
            for (auto& linear : adBreak->linears()) {
                times.emplace_back(linear->getStartTime(), linear->getEndTime());
                // Cached: asked again, the same.
                EXPECT_EQ(linear->getStartTime(), times.back().first);
            }
        }
        EXPECT_EQ(times, testCase.times);
        EXPECT_EQ(parse.parser->errorCode(), testCase.errorCode);
        // The parser calls itself invalid exactly when the error code is not 0, even though there
        // is a document to use.
        EXPECT_EQ(parse.parser->invalid(), testCase.errorCode != 0);
        if (testCase.errorCode) {
            // The parser's error text is the same constant that getStartTime logs for an end
            // break.
            EXPECT_EQ(parse.parser->parseError(), KZVMAPAdBreak::kPostrollLog);
        }
    }
}

} // namespace
