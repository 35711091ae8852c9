#pragma once

#include "platform/ui/ViewController.h"
#include "platform/ui/WebViewDelegate.h"

#include <memory>
#include <string>

namespace platform {
class BarButtonItem;
class Toolbar;
class WebView;
}

// The page of an ad's click address over the whole window, with a black toolbar for back, forward,
// reload, open in the system browser and done. Its view is added straight to the key window; it
// slides in from the bottom (or a side in landscape), follows the device's rotations and slides
// away on done. Only http and https addresses are ever loaded or opened.
class KZClickthroughAdViewController : public platform::ViewController, public platform::WebViewDelegate {
    PLATFORM_OBJECT(KZClickthroughAdViewController, platform::ViewController)
public:
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kToolbarHeight = 44;

    // Observes the device's rotations for as long as it lives.
    static std::shared_ptr<KZClickthroughAdViewController> create();
    KZClickthroughAdViewController();
    ~KZClickthroughAdViewController() override;

    void showClickThroughAdWithAnimation(const std::string& url, bool animated); // showClickThroughAd:withAnimation:
    void deviceOrientationDidChange(); // deviceOrientationDidChange:
    void drawUI();
    void setChildControlSizes();
    void initializeViewContents();

    void handleBack();
    void handleForward();
    void handleRefresh();
    void handleOpenBrowser();
    void handleDone();

    bool webViewShouldStartLoadWithRequestNavigationType(
        platform::WebView&, const std::string& url, platform::WebViewNavigationType) override;
    void webViewDidFinishLoad(platform::WebView&) override;
    void webViewDidFailLoadWithError(platform::WebView&, const platform::Error&) override;

    const std::shared_ptr<platform::WebView>& clickThroughWebView() const { return m_clickThroughWebView; }
    const std::shared_ptr<platform::Toolbar>& toolBar() const { return m_toolBar; }
    const std::shared_ptr<platform::BarButtonItem>& backButton() const { return m_backButton; }
    const std::shared_ptr<platform::BarButtonItem>& forwardButton() const { return m_forwardButton; }
    bool animate() const { return m_animate; }

private:
    void updateHistoryButtons();

    std::shared_ptr<platform::WebView> m_clickThroughWebView;
    std::shared_ptr<platform::Toolbar> m_toolBar;
    std::shared_ptr<platform::BarButtonItem> m_backButton;
    std::shared_ptr<platform::BarButtonItem> m_forwardButton;
    bool m_animate { false };
};
