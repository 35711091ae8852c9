/*
 * Requests its page during view loading; an address must already be set.
 */
#include "app/screens/legal/WebViewController.h"

void WebViewController::viewDidLoad()
{
    loadPage();
    NRVWebViewController::viewDidLoad();
}
