#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {
class View;
}

class ORMMAWebBrowserViewController;

// The opener of an in-app browser: it decides how the browser closes, and may decide which pages
// load and show an address outside the browser. The two optional operations are asked only of an
// opener that answers them.
class ORMMAWebBrowserViewControllerDelegate {
public:
    virtual ~ORMMAWebBrowserViewControllerDelegate() = default;

    // The browser asks its opener to close it.
    virtual void doneWithBrowser() = 0;

    // Whether the web view may load the address; nothing from an opener that leaves it to the browser.
    virtual std::optional<bool> shouldLoadRequestForBrowser(
        const std::string& /*url*/, ORMMAWebBrowserViewController&)
    {
        return std::nullopt;
    } // shouldLoadRequest:forBrowser:

    // An opener that shows addresses outside the browser answers true and does so in showURLFullScreen.
    virtual bool respondsToShowURLFullScreenSourceView() const { return false; }
    virtual void showURLFullScreenSourceView(
        const std::string& /*url*/, const std::shared_ptr<platform::View>& /*sourceView*/)
    {
    } // showURLFullScreen:sourceView:
};
