/*
 * Loads pages from a string, a file or HTTP, keeps a back and forward history, and draws the
 * current page's words. The navigation calls go through startLoad, which asks the delegate,
 * records the pending load and hands over to loadPage; each load then ends in finishLoad or
 * failLoad. Until it finishes, a new page lives in m_pending, so the shown document and the
 * history stay as they were if it fails. m_loadGeneration rises when a load starts and again when
 * it ends, and late answers carrying an older number are dropped.
 */
#include "platform/ui/WebView.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/HTTPRequest.h"
#include "platform/net/HTTPResponse.h"
#include "platform/net/TransportError.h"
#include "platform/net/URL.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/LayoutCoder.h"

#include <filesystem>
#include <fstream>

namespace platform {

// Makes the delegate connectable by this name as an outlet. Neither constructor calls the other,
// so both must register it.
WebView::WebView() { registerOutlet("delegate", m_delegate); }

WebView::WebView(const Rect& frame)
    : View(frame)
{
    registerOutlet("delegate", m_delegate);
}

// While a load is under way this is the address being loaded, even though the old page is still
// shown; afterwards it is the current history entry. A negative index means that no load has
// finished yet.
std::optional<std::string> WebView::request() const
{
    if (m_pending)
        return m_pending->url;
    if (m_historyIndex >= 0)
        return m_history[static_cast<size_t>(m_historyIndex)];
    return std::nullopt;
}

// A history index means the load returns to that entry (back, forward, reload); without one, a
// finished load adds a new entry. The result is false when the delegate refuses, and then a load
// already under way carries on untouched.
bool WebView::startLoad(const std::string& url, WebViewNavigationType type, std::optional<int> historyIndex,
    const std::optional<std::string>& givenHTML)
{
    // Keeps the view alive through the delegate calls, in which the last outside reference might
    // be dropped.
    auto self = sharedAs<WebView>();
    // Noted before the delegate is asked, so refused addresses are in the list too.
    m_requestedURLs.push_back(url);
    if (auto delegate = m_delegate.lock();
        delegate && !delegate->webViewShouldStartLoadWithRequestNavigationType(*this, url, type))
        return false;
    m_pending = PendingLoad { url, historyIndex, {} };
    // Raised before the old fetch is cancelled, so an answer to that fetch already counts as
    // stale.
    auto generation = ++m_loadGeneration;
    cancelFetch();
    if (auto delegate = m_delegate.lock())
        delegate->webViewDidStartLoad(*this);
    // The delegate may have stopped this load or started another from webViewDidStartLoad. Both
    // change the generation, and loadPage must not run then, since it writes into m_pending.
    if (m_loadGeneration == generation)
        loadPage(url, generation, givenHTML);
    return true;
}

// Needs m_pending to be set. The sources are tried in order: given HTML, an automatic or blank
// finish, a file, HTTP, and last an error for any other address. Apart from HTTP, which ends in
// its own callback, each branch ends through endLater.
void WebView::loadPage(const std::string& url, uint64_t generation, const std::optional<std::string>& givenHTML)
{
    std::weak_ptr<WebView> weakThis = sharedAs<WebView>();
    // The load ends as the page's answer says, unless another load started meanwhile.
    auto endLater = [weakThis, generation](std::optional<Error> error) {
        // Ending on a later turn of the main queue means the caller gets back from its load call
        // before the delegate hears of the finish or failure. The weak pointer lets the view go
        // away meanwhile.
        DispatchQueue::main()->async([weakThis, generation, error = std::move(error)] {
            auto strongThis = weakThis.lock();
            if (!strongThis || strongThis->m_loadGeneration != generation)
                return;
            if (error)
                strongThis->failLoad(*error);
            else
                strongThis->finishLoad();
        });
    };
    // A page past the limit is refused whole: nothing of it is read or shown.
    auto tooLarge = [&] {
        endLater(URLError::make(URLError::DataLengthExceedsMaximum,
            "The page is larger than " + std::to_string(maximumPageSize) + " bytes.", url));
    };
    auto address = URL::create(url);
    // An address that cannot be parsed gets an empty scheme, so unless an earlier branch takes it,
    // it ends as an unsupported URL.
    auto scheme = address && address->scheme() ? *address->scheme() : std::string();
    if (givenHTML) {
        if (givenHTML->size() > maximumPageSize)
            return tooLarge();
        // Given HTML wins over the address, which then just names the page and is not fetched.
        m_pending->document = WebViewDocument::fromHTML(*givenHTML);
        endLater(std::nullopt);
    } else if (m_finishesLoadsAutomatically || url == "about:blank") {
        // The pending document stays empty, so the load finishes normally with a blank page.
        endLater(std::nullopt);
    } else if (address && address->isFileURL()) {
        auto missing = [&] {
            endLater(
                URLError::make(URLError::FileDoesNotExist, "The requested URL was not found on this server.", url));
        };
        // With an error code the filesystem calls report trouble through their results instead of
        // throwing.
        std::error_code failure;
        if (!std::filesystem::is_regular_file(address->path(), failure))
            return missing();
        auto size = std::filesystem::file_size(address->path(), failure);
        if (failure)
            return missing();
        if (size > maximumPageSize)
            return tooLarge();
        std::ifstream file(address->path(), std::ios::binary);
        std::string bytes(static_cast<size_t>(size), '\0');
        // A file that has become shorter since its size was taken fails this read and is reported
        // as missing, not shown in part.
        if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            return missing();
        m_pending->document = WebViewDocument::fromHTML(bytes);
        endLater(std::nullopt);
    } else if (scheme == "http" || scheme == "https") {
        HTTPRequest request(*address);
        // Hands the client the same limit that strings and files are held to above.
        request.setMaximumBodySize(maximumPageSize);
        m_fetch = HTTPClient::shared()->send(request, [weakThis, generation](const HTTPResult& result) {
            auto strongThis = weakThis.lock();
            if (!strongThis || strongThis->m_loadGeneration != generation || !strongThis->m_pending)
                return;
            // Cleared first because finishLoad and failLoad both call cancelFetch, which would
            // otherwise cancel a request that has already answered.
            strongThis->m_fetch.reset();
            if (result.error)
                return strongThis->failLoad(*result.error);
            // Only a page is read as one; a picture or any other kind of answer shows as nothing.
            auto type = result.response ? result.response->mimeType() : std::string();
            // An answer without a type is taken for a page, and "application/xhtml+xml" passes
            // because it contains "html". With "image/png" the document stays empty and the load
            // still finishes.
            if (type.empty() || type.find("html") != std::string::npos)
                strongThis->m_pending->document = WebViewDocument::fromHTML(result.body);
            strongThis->finishLoad();
        });
    } else {
        endLater(URLError::make(URLError::UnsupportedURL, "unsupported URL", url));
    }
}

void WebView::cancelFetch()
{
    // The member is emptied before the client is called, so anything that comes back here during
    // the cancel finds no fetch.
    if (auto fetch = std::exchange(m_fetch, nullptr))
        HTTPClient::shared()->cancel(fetch);
}

void WebView::loadRequest(const std::string& url)
{
    m_loadedHTML.reset();
    startLoad(url, WebViewNavigationType::Other, std::nullopt);
}

void WebView::loadHTMLStringBaseURL(const std::string& html, const std::string& baseURL)
{
    // HTML past the limit is not kept, but the load still starts, so the delegate learns of the
    // failure from loadPage.
    if (html.size() <= maximumPageSize)
        m_loadedHTML = html;
    else
        m_loadedHTML.reset();
    startLoad(baseURL.empty() ? std::string("about:blank") : baseURL, WebViewNavigationType::Other, std::nullopt, html);
}

// The history position moves in finishLoad, not here, so a refused or failed step back leaves the
// view on its current entry.
void WebView::goBack()
{
    if (canGoBack())
        startLoad(
            m_history[static_cast<size_t>(m_historyIndex - 1)], WebViewNavigationType::BackForward, m_historyIndex - 1);
}

void WebView::goForward()
{
    if (canGoForward())
        startLoad(
            m_history[static_cast<size_t>(m_historyIndex + 1)], WebViewNavigationType::BackForward, m_historyIndex + 1);
}

// Passing the current index makes finishLoad rewrite that entry, which keeps the forward entries.
void WebView::reload()
{
    if (m_historyIndex >= 0)
        startLoad(m_history[static_cast<size_t>(m_historyIndex)], WebViewNavigationType::Reload, m_historyIndex);
}

// Stopping is reported to the delegate as a failure with the cancelled code, so a delegate that
// shows errors may want to tell it apart.
void WebView::stopLoading()
{
    if (!m_pending)
        return;
    failLoad(Error::make("NSURLErrorDomain", -999, "cancelled"));
}

// No script is run: the text is recorded in order and the answer is an empty string.
std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script)
{
    m_evaluatedScripts.push_back(script);
    return {};
}

void WebView::finishLoad()
{
    if (!m_pending)
        return;
    auto self = sharedAs<WebView>();
    // The load is moved out and m_pending cleared before the delegate is called, so the delegate
    // sees an idle view and can start another load at once.
    auto load = std::move(*m_pending);
    m_pending.reset();
    ++m_loadGeneration;
    cancelFetch();
    if (load.historyIndex) {
        m_historyIndex = *load.historyIndex;
        // Written back because a redirect may have changed the address during the load.
        m_history[static_cast<size_t>(m_historyIndex)] = load.url;
    } else {
        // A new page drops the entries ahead of the current one: with {A, B, C} at index 0,
        // loading D leaves {A, D} at index 1. At index -1 the list is cut to nothing and D becomes
        // entry 0.
        m_history.resize(static_cast<size_t>(m_historyIndex + 1));
        m_history.push_back(load.url);
        m_historyIndex = static_cast<int>(m_history.size()) - 1;
    }
    m_document = std::move(load.document);
    // The cached layout is matched by page rectangle alone, so a new document of the same size
    // would otherwise be drawn with the old words.
    m_layout.reset();
    setNeedsDisplay();
    if (auto delegate = m_delegate.lock())
        delegate->webViewDidFinishLoad(*this);
}

// Does nothing without a pending load, so a load is reported as failed at most once. The document
// and the history are left alone.
void WebView::failLoad(const Error& error)
{
    if (!m_pending)
        return;
    auto self = sharedAs<WebView>();
    m_pending.reset();
    ++m_loadGeneration;
    cancelFetch();
    if (auto delegate = m_delegate.lock())
        delegate->webViewDidFailLoadWithError(*this, error);
}

void WebView::tapLink(const std::string& url) { startLoad(url, WebViewNavigationType::LinkClicked, std::nullopt); }

// Changes the address of the load under way without starting another: the generation stays the
// same, so the running fetch still counts, and finishLoad records the new address.
void WebView::redirectTo(const std::string& url)
{
    if (!m_pending)
        return;
    auto self = sharedAs<WebView>();
    m_requestedURLs.push_back(url);
    if (auto delegate = m_delegate.lock(); delegate
        && !delegate->webViewShouldStartLoadWithRequestNavigationType(*this, url, WebViewNavigationType::Other)) {
        // Refusing the redirect ends the load as the platform cancels it.
        failLoad(Error::make("WebKitErrorDomain", 102, "Frame load interrupted"));
        return;
    }
    m_pending->url = url;
}

// Draws the address on top and the page's words beneath it. If the address text is 15 high in a
// 320 by 480 view, the page area starts at y 23 and is 457 high.
void WebView::drawRect(BitmapContext& context, const Rect&)
{
    context.setFillColor(Color::whiteColor());
    context.fillRect(bounds());
    auto shown = request();
    if (!shown)
        return;
    TextStyle style;
    style.font = Font::systemFontOfSize(12);
    style.color = Color::grayColor();
    auto addressSize = context.drawText(*shown, bounds().insetBy(8, 8), style);
    auto page = bounds();
    page.origin.y += 8 + addressSize.height;
    page.size.height -= 8 + addressSize.height;
    if (m_document.isEmpty() || page.isEmpty())
        return;
    // Laying out the words is repeated when the page area changes, for instance after a resize;
    // other redraws reuse the stored result.
    if (!m_layout || m_layout->first != page)
        m_layout.emplace(page, WebViewPageLayout::layout(m_document, page));
    for (const auto& word : m_layout->second.words) {
        TextStyle wordStyle;
        wordStyle.font = word.font;
        wordStyle.color = word.color;
        wordStyle.lineBreakMode = LineBreakMode::Clip;
        context.drawText(word.text, word.frame, wordStyle);
    }
}

// Handles its one key and leaves the rest to View, so the properties common to all views keep
// working in layouts.
bool WebView::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key != "scalesPageToFit")
        return View::setLayoutProperty(key, value, coder);
    setScalesPageToFit(coder.boolValue(value));
    return true;
}

} // namespace platform
