#pragma once

#include "app/screens/legal/NRVWebViewController.h"
#include "platform/ui/WebViewDelegate.h"

// A legal page pushed from the legal card: the page of its address, shown when its view loads.
class TermsWebViewController : public NRVWebViewController, public platform::WebViewDelegate {
    PLATFORM_OBJECT(TermsWebViewController, NRVWebViewController)
public:
    using NRVWebViewController::NRVWebViewController;

    void viewDidLoad() override;
};
