/*
 * Shared base of the web page screens: it connects the outlets and makes the view resize with its
 * superview, while subclasses decide when to call loadPage.
 */
#include "app/screens/legal/NRVWebViewController.h"

#include "platform/ui/WebView.h"

NRVWebViewController::NRVWebViewController() { registerOutlets(); }

NRVWebViewController::NRVWebViewController(
    std::optional<std::string> nibName, std::optional<std::filesystem::path> bundleFolder)
    : platform::ViewController(std::move(nibName), std::move(bundleFolder))
{
    registerOutlets();
}

void NRVWebViewController::registerOutlets()
{
    registerOutlet("headerView", headerView);
    registerOutlet("webView", webView);
}

void NRVWebViewController::viewDidLoad()
{
    view()->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    platform::ViewController::viewDidLoad();
}

void NRVWebViewController::loadPage()
{
    // Needs both an address and a connected web view, else nothing is requested. Setting an
    // address later does not load it by itself.
    if (m_pageURL && webView)
        webView->loadRequest(*m_pageURL);
}
