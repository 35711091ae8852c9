/*
 * Requests the page as the view loads, so its address must be set earlier.
 */
#include "app/screens/legal/TermsWebViewController.h"

void TermsWebViewController::viewDidLoad()
{
    loadPage();
    NRVWebViewController::viewDidLoad();
}
