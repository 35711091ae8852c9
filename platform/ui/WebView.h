#pragma once

#include "platform/ui/View.h"
#include "platform/ui/WebViewDelegate.h"
#include "platform/ui/WebViewDocument.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class HTTPTask;

// A web view without a web engine: it keeps the navigation state (the current request, the
// back and forward list, loading) and records every address asked of it. It loads pages as the
// device does: a file that exists, an HTML text and a blank page finish at the next turn of the
// main queue; an http or https page is fetched through the shared HTTP client and finishes when any
// answer arrives (a server's error page is a page too); a missing file, an exchange that brings no
// answer, a page larger than `maximumPageSize` and an address of another kind fail with the
// platform's error. The test or the driver may also finish or fail a load in progress itself, or
// have every load finish by itself whatever its address.
//
// It shows the address of its page in grey and, under it, the page's text as a simple page looks
// on the device, from its top: headings, paragraphs and list items wrapped in the view's width,
// links in the link colour. Scripts and styles never run and pictures show as nothing. A load that
// fails leaves the page shown before it.
class WebView : public View {
    PLATFORM_OBJECT(WebView, View)
public:
    // The largest page, in bytes, that a web view reads; a larger one fails to load.
    static constexpr uint64_t maximumPageSize = 512 * 1024;

    WebView();
    explicit WebView(const Rect& frame);

    std::shared_ptr<WebViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // The address being loaded, else the one shown; nothing before the first load.
    std::optional<std::string> request() const;
    bool isLoading() const { return m_pending.has_value(); }
    bool canGoBack() const { return m_historyIndex > 0; }
    bool canGoForward() const { return m_historyIndex >= 0 && m_historyIndex + 1 < static_cast<int>(m_history.size()); }
    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool scales) { m_scalesPageToFit = scales; }

    void loadRequest(const std::string& url);
    void loadHTMLStringBaseURL(const std::string& html, const std::string& baseURL); // loadHTMLString:baseURL:
    void goBack();
    void goForward();
    void reload();
    void stopLoading();
    // Scripts do not run; the call is recorded and answers an empty text.
    std::string stringByEvaluatingJavaScriptFromString(
        const std::string& script); // stringByEvaluatingJavaScriptFromString:

    // Every address asked for, in order, whether the delegate let it load or not.
    const std::vector<std::string>& requestedURLs() const { return m_requestedURLs; }
    const std::vector<std::string>& evaluatedScripts() const { return m_evaluatedScripts; }
    const std::optional<std::string>& loadedHTML() const { return m_loadedHTML; }
    // The text of the page shown; empty before the first page and for a page with no text.
    const WebViewDocument& document() const { return m_document; }

    // The page's side, as the test or the driver plays it.
    void finishLoad();
    void failLoad(const Error&);
    // A tap on a link in the page.
    void tapLink(const std::string& url);
    // The server sends the load in progress elsewhere.
    void redirectTo(const std::string& url);
    // Every load finishes at the next turn of the main queue by itself.
    void setFinishesLoadsAutomatically(bool finishes) { m_finishesLoadsAutomatically = finishes; }

    void drawRect(BitmapContext&, const Rect&) override;
    // scalesPageToFit; outlet delegate.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

private:
    struct PendingLoad {
        std::string url;
        std::optional<int> historyIndex;
        // The page read for the load, once it is read.
        WebViewDocument document;
    };
    bool startLoad(const std::string& url, WebViewNavigationType, std::optional<int> historyIndex,
        const std::optional<std::string>& givenHTML = std::nullopt);
    // Reads the page of the load just started, which ends it unless a later load took its place.
    void loadPage(const std::string& url, uint64_t generation, const std::optional<std::string>& givenHTML);
    void cancelFetch();

    std::weak_ptr<WebViewDelegate> m_delegate;
    std::vector<std::string> m_history;
    int m_historyIndex { -1 };
    std::optional<PendingLoad> m_pending;
    std::vector<std::string> m_requestedURLs;
    std::vector<std::string> m_evaluatedScripts;
    std::optional<std::string> m_loadedHTML;
    bool m_scalesPageToFit { false };
    bool m_finishesLoadsAutomatically { false };
    uint64_t m_loadGeneration { 0 };
    std::shared_ptr<HTTPTask> m_fetch;
    WebViewDocument m_document;
    // Laid out for the area it was made for; made again when the page or the area changes.
    std::optional<std::pair<Rect, WebViewPageLayout>> m_layout;
};

} // namespace platform
