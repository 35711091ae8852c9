#pragma once

#include "app/screens/legal/NRVWebViewController.h"
#include "platform/ui/WebViewDelegate.h"

// A web page screen that shows its page address when its view loads.
class WebViewController : public NRVWebViewController, public platform::WebViewDelegate {
    PLATFORM_OBJECT(WebViewController, NRVWebViewController)
public:
    using NRVWebViewController::NRVWebViewController;

    void viewDidLoad() override;
};
