/*
 * Checks how a web view steps through loads, reads HTML into text and lays that text out. The load
 * tests set a recording delegate, start a load, end it by hand, through the queue or by answering
 * the fake transport, and then look at the recorded calls. They call runUntilIdle() or
 * finishLoad() before looking for the end of a load, because loadRequest returns with the view
 * still loading. The reader tests need no view: they call WebViewDocument::fromHTML and compare
 * the plain text or the flags of the words.
 */
#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"
#include "platform/net/FakeTransport.h"
#include "platform/net/URL.h"
#include "platform/testing/ReferencePicture.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/WebView.h"

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Writes each delegate call as one string, so a test can compare a whole sequence in order. With
// allowsLinks false only link clicks are refused; plain requests, redirects, steps back and
// reloads still go ahead.
class Browser : public WebViewDelegate {
public:
    std::vector<std::string> calls;
    bool allowsLinks { true };
    bool webViewShouldStartLoadWithRequestNavigationType(
        WebView&, const std::string& url, WebViewNavigationType type) override
    {
        // The suffix sets a tapped link apart; the other navigation types are recorded alike,
        // without one.
        calls.push_back("should " + url + (type == WebViewNavigationType::LinkClicked ? " link" : ""));
        return type != WebViewNavigationType::LinkClicked || allowsLinks;
    }
    void webViewDidStartLoad(WebView&) override { calls.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override { calls.push_back("finish"); }
    void webViewDidFailLoadWithError(WebView&, const Error& error) override
    {
        calls.push_back("fail " + std::to_string(error.code));
    }
};

// Both are C strings, so a case cannot contain a NUL byte.
struct PageText {
    const char* html;
    const char* text;
};

// Reads each case into a document of its own, so nothing carries over from one to the next. The
// HTML is printed on failure because the cases share one source line.
void expectPageTexts(std::initializer_list<PageText> cases)
{
    for (const auto& testCase : cases)
        EXPECT_EQ(WebViewDocument::fromHTML(testCase.html).plainText(), testCase.text) << testCase.html;
}

} // namespace

TEST(WebView, RecordsRequestsAndLoadsOnlyWhenTheTestSays)
{
    TestEnvironment env;
    auto web = std::make_shared<WebView>(Rect { 0, 0, 320, 400 });
    auto browser = std::make_shared<Browser>();
    web->setDelegate(browser);
    web->loadRequest("https://example.com/a");
    // Draining the queue does not end this load; it stays open until finishLoad().
    env.runUntilIdle();
    EXPECT_TRUE(web->isLoading());
    EXPECT_EQ(web->request(), "https://example.com/a");
    web->finishLoad();
    EXPECT_FALSE(web->canGoBack());

    web->tapLink("https://example.com/b");
    // The redirect asks the delegate about the new address but sends no second "start". The page
    // that finishes is /c, reached from /a, so goBack() below lands on /a and /b is no stop of its
    // own.
    web->redirectTo("https://example.com/c");
    web->finishLoad();
    EXPECT_EQ(web->request(), "https://example.com/c");
    ASSERT_TRUE(web->canGoBack());
    web->goBack();
    web->finishLoad();
    EXPECT_EQ(web->request(), "https://example.com/a");
    EXPECT_TRUE(web->canGoForward());

    // A refused link loads nothing but is still recorded.
    browser->allowsLinks = false;
    web->tapLink("https://ads.example.com/");
    EXPECT_FALSE(web->isLoading());
    // The refused tap left /a as the current request, so this asks for /a again.
    web->reload();
    web->failLoad(Error::make("NSURLErrorDomain", -1009, "offline"));
    // One entry for each address asked for, in order: the redirect, the step back, the refused
    // link and the reload each add theirs.
    EXPECT_EQ(web->requestedURLs(),
        (std::vector<std::string> { "https://example.com/a", "https://example.com/b", "https://example.com/c",
            "https://example.com/a", "https://ads.example.com/", "https://example.com/a" }));
    EXPECT_EQ(browser->calls,
        (std::vector<std::string> { "should https://example.com/a", "start", "finish",
            "should https://example.com/b link", "start", "should https://example.com/c", "finish",
            "should https://example.com/a", "start", "finish", "should https://ads.example.com/ link",
            "should https://example.com/a", "start", "fail -1009" }));
}

// With automatic finishing the end comes from the queue and not from inside loadRequest, so the
// view is still loading until runUntilIdle().
TEST(WebView, CanFinishItsLoadsByItself)
{
    TestEnvironment env;
    auto web = std::make_shared<WebView>();
    web->setFinishesLoadsAutomatically(true);
    web->loadRequest("https://example.com/");
    EXPECT_TRUE(web->isLoading());
    env.runUntilIdle();
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->request(), "https://example.com/");
}

TEST(WebView, FinishesThePagesItCanLoadAndFailsTheOthersAsTheDeviceDoes)
{
    TestEnvironment env;
    auto web = std::make_shared<WebView>();
    auto browser = std::make_shared<Browser>();
    web->setDelegate(browser);
    auto page = env.sandbox() / "Privacy.html";
    std::ofstream(page) << "<html><body>Privacy</body></html>";
    // Clears the record first, so the string returned is the last call this load caused. back()
    // needs at least one entry, which the delegate's "should" question supplies.
    auto load = [&](const std::string& url) {
        browser->calls.clear();
        web->loadRequest(url);
        env.runUntilIdle();
        return browser->calls.back();
    };
    EXPECT_EQ(load(URL::fileURLWithPath(page).absoluteString()), "finish");
    EXPECT_EQ(load(URL::fileURLWithPath(env.sandbox() / "Missing.html").absoluteString()), "fail -1100");
    EXPECT_EQ(load("mailto:someone@example.com"), "fail -1002");
    web->loadHTMLStringBaseURL("<p>sample</p>", "");
    env.runUntilIdle();
    // The record was not cleared for this load, but its last entry was "fail -1002", so a "finish"
    // here must be new.
    EXPECT_EQ(browser->calls.back(), "finish");

    // A web page is fetched: any answer, even the server's error page, ends the load as a page.
    auto transport = env.transport();
    // The fetch stays open until the transport answers, so "start" is still the last call after
    // the queue has drained.
    EXPECT_EQ(load("http://127.0.0.1:8080/legal/en/Privacy.html"), "start");
    EXPECT_TRUE(web->isLoading());
    ASSERT_EQ(transport->lastRequest()->url(), "http://127.0.0.1:8080/legal/en/Privacy.html");
    transport->respond(transport->lastRequest()->identifier, 404, "<p>not here</p>");
    env.runUntilIdle();
    EXPECT_EQ(browser->calls.back(), "finish");
    EXPECT_FALSE(web->isLoading());
    load("http://127.0.0.1:8080/down");
    transport->fail(transport->lastRequest()->identifier, URLError::CannotConnectToHost);
    env.runUntilIdle();
    EXPECT_EQ(browser->calls.back(), "fail -1004");

    // A load that another replaces never reports, and its fetch is called off.
    load("http://127.0.0.1:8080/first");
    // Taken before the next load starts, so the replaced fetch can still be looked up by its
    // identifier.
    auto first = transport->lastRequest()->identifier;
    load(URL::fileURLWithPath(page).absoluteString());
    EXPECT_TRUE(transport->request(first)->isCancelled);
    EXPECT_EQ(web->request(), URL::fileURLWithPath(page).absoluteString());
}

TEST(WebView, DrawsThePageItShowsFromItsTopUnderItsAddress)
{
    TestEnvironment env;
    auto web = std::make_shared<WebView>(Rect { 0, 0, 320, 420 });
    // The page mixes what must leave no mark (title, style, script, picture) with headings, bold
    // and link words, character references, a list, and an address too wide for one line, so one
    // picture covers them together.
    web->loadHTMLStringBaseURL(R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Not drawn</title>
<style>body { color: red }</style><script>document.write("Not drawn either")</script></head>
<body><h1>Sample Forecast &amp; Co</h1>
<p>Skies clear this evening, with lows near 12&deg;C &ndash; a <b>calm</b> night. Read the
<a href="https://127.0.0.1/more">whole outlook</a> before you go.</p>
<img src="sky.png" alt="">
<h2>What to bring</h2>
<ul><li>An umbrella, just in case</li><li>A light jacket for the morning</li></ul>
<p>A long address: https://127.0.0.1/sample/a-very-long-path-that-is-wider-than-the-page/</p>
</body></html>)",
        "http://127.0.0.1:8080/forecast");
    env.runUntilIdle();
    // Ends the test if nothing was read, before a blank page is compared with the picture.
    ASSERT_FALSE(web->document().isEmpty());
    auto picture = LayerRenderer::renderView(*web, 2);
    EXPECT_TRUE(matchesReferencePicture(*picture, std::string(NRV_TESTDATA_DIR) + "/WebViewPage.png"));
}

TEST(WebView, ReadsThePageTextAndNothingElse)
{
    // Some results are easy to miss. A "<" followed by a space is text, while a tag still open at
    // the end of input is dropped. A soft hyphen vanishes but a no-break space is kept. A
    // surrogate, zero and a number beyond Unicode each become U+FFFD, whereas "&#;" has no digits
    // and stays as written. A <br> that ends its block adds no empty line.
    expectPageTexts({
        // Markup that no page text comes from.
        { "<script>a < b</script><style>p{}</style><!-- <p>hidden</p> -->Shown<template>no</template>", "Shown" },
        { "<title>T</title><SCRIPT type=x>x</script >y", "y" },
        // White space collapses; blocks break lines; an anchor's ">" inside quotes stays in the tag.
        { "  one\n\t two  <p>three</p><div><a href=\"x>y\">four</a>five</div>", "one two\nthree\nfourfive" },
        // Character references: named and numeric ones; anything else stays as written.
        { "&lt;&gt;&quot;&apos;&amp;&copy;&#65;&#x42;&#X43; &unknown; & &#; &#xD800; &#0; &#99999999999;",
            "<>\"'&\u00a9ABC &unknown; & &#; \ufffd \ufffd \ufffd" },
        { "a&nbsp;b&shy;c", "a\u00a0bc" },
        // Lists carry their markers, ordered ones their numbers; a line break stays in its block.
        { "<ol><li>first<li>second</ol><ul><li>dot</li></ul>x<br>y<br>", "1. first\n2. second\n\u2022 dot\nx\ny" },
        // Stray and unclosed markup does no harm.
        { "</p></ul></a></b>a < b <p unclosed", "a < b" },
        // Bytes that are not UTF-8 are read as replacement characters.
        { "caf\xe9!", "caf\ufffd!" },
    });

    // Plain text cannot show block kinds or word flags, so these are checked on the blocks. "mark"
    // lies in an anchor that has a name but no href, and so must not count as a link.
    auto styled = WebViewDocument::fromHTML("<h3>Title</h3><p>plain <strong>bold</strong> <a href=x>link</a>"
                                            "<a name=anchor>mark</a></p>");
    ASSERT_EQ(styled.blocks.size(), 2u);
    EXPECT_EQ(styled.blocks[0].kind, WebViewDocument::BlockKind::Heading);
    EXPECT_EQ(styled.blocks[0].headingLevel, 3);
    const auto& words = styled.blocks[1].words;
    ASSERT_EQ(words.size(), 4u);
    EXPECT_TRUE(!words[0].isBold && words[1].isBold && !words[2].isBold);
    EXPECT_TRUE(!words[1].isLink && words[2].isLink && !words[3].isLink);

    // Text is kept up to its limit, and the page says that it was cut.
    auto huge = WebViewDocument::fromHTML("<p>" + std::string(WebViewDocument::maximumTextLength, 'x') + "yz</p>");
    // The single word is 32768 + 2 bytes long, so the cut falls inside it: the x's stay and "yz"
    // is dropped.
    EXPECT_TRUE(huge.isTruncated);
    EXPECT_EQ(huge.plainText(), std::string(WebViewDocument::maximumTextLength, 'x'));
}

TEST(WebView, DecodesCharacterReferencesAsBrowsersDo)
{
    // In "&notit;" the longest legacy name that fits is "not", so "it;" remains as text, while
    // "&notin;" is a full name of its own. In "&#x41x" the digits end at the second x, giving "A"
    // and then "x". "&rarr" is no legacy name and stays as written without its ";".
    expectPageTexts({
        { "caf&eacute;", "caf\u00e9" },
        { "&uuml;&rarr;&Omega;&hearts;", "\u00fc\u2192\u03a9\u2665" },
        // The longest name, and one that stands for two code points.
        { "&CounterClockwiseContourIntegral;&NotNestedGreaterGreater;", "\u2233\u2aa2\u0338" },
        // Numeric references to C1 controls are read as windows-1252, except the five it leaves unused.
        { "&#150;&#128;&#x9F;&#153;", "\u2013\u20ac\u0178\u2122" },
        { "&#129;&#x8d;", "\u0081\u008d" },
        // The ";" may be missing after digits and after the legacy names, which match their longest
        // start; other names need it.
        { "&#233 &#x41x &eacute &ampx &notin; &notit; &rarr", "\u00e9 Ax \u00e9 &x \u2209 \u00acit; &rarr" },
        { "&AMP; &amp &Amp; &#X; &x", "& & &Amp; &#X; &x" },
    });
}

TEST(WebView, KeepsUnclosedAnchorsBalanced)
{
    // Anchors left open stay open until their end tags: an anchor without an address inside a link
    // still lies in the link, and each end tag closes the latest.
    std::string html = "<a href=x>one <a>two</a> three</a> four <a name=n>five <a href=y>six";
    // These come on top of the open name=n and href=y anchors, making 1002 open at "seven", 1001
    // of them links.
    for (int i = 0; i < 1000; ++i)
        html += "<a href=z>";
    html += "seven";
    // Closes the 1000 links and href=y, which leaves name=n open: "eight" is inside an anchor but
    // not inside a link. The next end tag closes name=n before "nine".
    for (int i = 0; i < 1001; ++i)
        html += "</a>";
    html += " eight</a> nine";
    auto document = WebViewDocument::fromHTML(html);
    ASSERT_EQ(document.blocks.size(), 1u);
    std::string links;
    // "+" marks a link word and "-" any other. "six" and "seven" have no space between them but
    // still arrive as two words, because tags stand between them.
    for (const auto& word : document.blocks[0].words)
        links += word.text + (word.isLink ? "+ " : "- ");
    EXPECT_EQ(links, "one+ two+ three+ four- five- six+ seven+ eight- nine- ");
}

// Checks the cut from both sides: no line is too wide, and each line but the last would be too
// wide with one more character.
TEST(WebView, CutsAWordLongerThanALineOverLinesThatEachHoldAsMuchAsFits)
{
    // Narrow, so that the long words need many lines, and very tall, because words starting below
    // the area are left out and the joined text would then fall short.
    Rect area { 0, 0, 200, 4000 };
    // The cases are a word that fits on one line, one of wide letters, and one of narrow letters
    // ending in two-byte characters, where a cut between the bytes of a character would show.
    for (std::string word :
        { std::string("ab"), std::string(400, 'w'), std::string(3000, 'i') + "\u00e9\u00e9\u00e9" }) {
        WebViewDocument document;
        document.blocks.push_back({});
        document.blocks[0].words.push_back({ word });
        auto layout = WebViewPageLayout::layout(document, area);
        ASSERT_FALSE(layout.words.empty());
        std::string joined;
        // Below any line in the area, so the first line passes the same check as the rest.
        double previousY = -1;
        for (size_t i = 0; i < layout.words.size(); ++i) {
            const auto& placed = layout.words[i];
            joined += placed.text;
            EXPECT_GT(placed.frame.origin.y, previousY);
            previousY = placed.frame.origin.y;
            // Text ends 8 before the area's right edge and the frame may reach 2 further: here
            // maxX() may be up to 194, with 0.01 for rounding.
            EXPECT_LE(placed.frame.maxX() - 2, area.maxX() - 8 + 0.01) << i;
            // A line that is not the last could not have taken one more character.
            if (i + 1 < layout.words.size()) {
                const auto& next = layout.words[i + 1].text;
                size_t length = 1;
                while (length < next.size() && (static_cast<unsigned char>(next[length]) & 0xc0) == 0x80)
                    ++length;
                auto longer = placed.text + next.substr(0, length);
                // The room for text is the width less 8 on each side, 200 - 16 = 184.
                EXPECT_GT(sizeWithFont(longer, placed.font).width, area.width() - 16) << i;
            }
        }
        // The pieces in order give back the word, so the cuts lose, repeat and add nothing,
        // hyphens included.
        EXPECT_EQ(joined, word);
    }
}

TEST(WebView, RefusesAPageLargerThanItsLimitAndKeepsThePageShown)
{
    TestEnvironment env;
    auto web = std::make_shared<WebView>(Rect { 0, 0, 320, 400 });
    auto browser = std::make_shared<Browser>();
    web->setDelegate(browser);
    web->loadHTMLStringBaseURL("<p>shown</p>", "");
    env.runUntilIdle();
    ASSERT_EQ(web->document().plainText(), "shown");

    // The tags put the page 7 bytes over the limit.
    std::string tooLarge = "<p>" + std::string(WebView::maximumPageSize, 'x') + "</p>";
    auto transport = env.transport();
    auto file = env.sandbox() / "Large.html";
    std::ofstream(file) << tooLarge;
    // Runs one way of loading and returns its last delegate call, so that a string, a file and a
    // fetch are all held to the same refusal.
    auto refusals = [&](const std::function<void()>& load) {
        browser->calls.clear();
        load();
        env.runUntilIdle();
        return browser->calls.back();
    };
    EXPECT_EQ(refusals([&] { web->loadHTMLStringBaseURL(tooLarge, ""); }), "fail -1103");
    // The refused string is not kept as the loaded HTML either.
    EXPECT_FALSE(web->loadedHTML());
    EXPECT_EQ(refusals([&] { web->loadRequest(URL::fileURLWithPath(file).absoluteString()); }), "fail -1103");
    EXPECT_EQ(refusals([&] {
        web->loadRequest("http://127.0.0.1:8080/large");
        transport->respond(transport->lastRequest()->identifier, 200, tooLarge, { { "Content-Type", "text/html" } });
    }),
        "fail -1103");
    // Three refusals later the first page is still the one shown.
    EXPECT_EQ(web->document().plainText(), "shown");

    // A page within the limit comes through the fetch and is shown; a picture shows as nothing.
    web->loadRequest("http://127.0.0.1:8080/page");
    // This answer carries no content type and is still read as a page.
    transport->respond(transport->lastRequest()->identifier, 200, "<h1>Fetched</h1>");
    env.runUntilIdle();
    EXPECT_EQ(web->document().plainText(), "Fetched");
    // The body is markup, but the answer is typed image/png, so the document must be empty instead
    // of showing the text or keeping "Fetched".
    web->loadRequest("http://127.0.0.1:8080/sky.png");
    transport->respond(
        transport->lastRequest()->identifier, 200, "<p>not a page</p>", { { "Content-Type", "image/png" } });
    env.runUntilIdle();
    EXPECT_TRUE(web->document().isEmpty());
}
