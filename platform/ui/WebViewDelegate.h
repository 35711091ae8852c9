#pragma once

#include "platform/net/Error.h"

#include <string>

namespace platform {

class WebView;

enum class WebViewNavigationType {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5
};

// What a web view asks and tells its delegate. Every operation is optional.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequestNavigationType(
        WebView&, const std::string& /*url*/, WebViewNavigationType)
    {
        return true;
    } // webView:shouldStartLoadWithRequest:navigationType:
    virtual void webViewDidStartLoad(WebView&) { } // webViewDidStartLoad:
    virtual void webViewDidFinishLoad(WebView&) { } // webViewDidFinishLoad:
    virtual void webViewDidFailLoadWithError(WebView&, const Error&) { } // webView:didFailLoadWithError:
};

} // namespace platform
