#include "platform/net/FakeTransport.h"
#include "platform/net/URL.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/WebView.h"

#include <fstream>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class Browser : public WebViewDelegate {
public:
    std::vector<std::string> calls;
    bool allowsLinks { true };
    bool webViewShouldStartLoadWithRequestNavigationType(
        WebView&, const std::string& url, WebViewNavigationType type) override
    {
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

} // namespace

TEST(WebView, RecordsRequestsAndLoadsOnlyWhenTheTestSays)
{
    TestEnvironment env;
    auto web = std::make_shared<WebView>(Rect { 0, 0, 320, 400 });
    auto browser = std::make_shared<Browser>();
    web->setDelegate(browser);
    web->loadRequest("https://example.com/a");
    env.runUntilIdle();
    EXPECT_TRUE(web->isLoading());
    EXPECT_EQ(web->request(), "https://example.com/a");
    web->finishLoad();
    EXPECT_FALSE(web->canGoBack());

    web->tapLink("https://example.com/b");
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
    web->reload();
    web->failLoad(Error::make("NSURLErrorDomain", -1009, "offline"));
    EXPECT_EQ(web->requestedURLs(),
        (std::vector<std::string> { "https://example.com/a", "https://example.com/b", "https://example.com/c",
            "https://example.com/a", "https://ads.example.com/", "https://example.com/a" }));
    EXPECT_EQ(browser->calls,
        (std::vector<std::string> { "should https://example.com/a", "start", "finish",
            "should https://example.com/b link", "start", "should https://example.com/c", "finish",
            "should https://example.com/a", "start", "finish", "should https://ads.example.com/ link",
            "should https://example.com/a", "start", "fail -1009" }));
}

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
    EXPECT_EQ(browser->calls.back(), "finish");

    // A web page is fetched: any answer, even the server's error page, ends the load as a page.
    auto transport = env.transport();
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
    auto first = transport->lastRequest()->identifier;
    load(URL::fileURLWithPath(page).absoluteString());
    EXPECT_TRUE(transport->request(first)->isCancelled);
    EXPECT_EQ(web->request(), URL::fileURLWithPath(page).absoluteString());
}
