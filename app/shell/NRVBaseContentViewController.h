#pragma once

#include "app/shell/NRVViewController.h"

// The base of the tab screens' base: portrait only, also on a tablet.
class NRVBaseContentViewController : public NRVViewController {
    PLATFORM_OBJECT(NRVBaseContentViewController, NRVViewController)
public:
    using NRVViewController::NRVViewController;

    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) override
    {
        return orientation == platform::InterfaceOrientation::Portrait;
    }
    // Hooks a tab may fill; nothing calls them.
    virtual void registerForNotifications() { }
    virtual void setupMasterViewController() { }
};
