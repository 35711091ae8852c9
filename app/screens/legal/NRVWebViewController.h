#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class View;
class WebView;
}

// A plain web page screen: a header over a web view. Its view follows its superview's size.
class NRVWebViewController : public platform::ViewController {
    PLATFORM_OBJECT(NRVWebViewController, platform::ViewController)
public:
    NRVWebViewController();
    NRVWebViewController(std::optional<std::string> nibName,
        std::optional<std::filesystem::path> bundleFolder); // initWithNibName:bundle:

    void viewDidLoad() override;

    const std::optional<std::string>& pageURL() const { return m_pageURL; }
    void setPageURL(std::optional<std::string> url) { m_pageURL = std::move(url); } // setPageURL:

    // Outlets.
    std::shared_ptr<platform::View> headerView;
    std::shared_ptr<platform::WebView> webView;

protected:
    // Loads the page address into the web view, when there is one.
    void loadPage();

private:
    void registerOutlets();

    std::optional<std::string> m_pageURL;
};
