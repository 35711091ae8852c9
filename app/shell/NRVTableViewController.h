#pragma once

#include "platform/ui/TableViewController.h"

#include <memory>
#include <string>

// A table screen with the screens' layout rule; its two row operations are abstract. Nothing in the
// application makes one yet.
class NRVTableViewController : public platform::TableViewController {
    PLATFORM_OBJECT(NRVTableViewController, platform::TableViewController)
public:
    using platform::TableViewController::TableViewController;

    static std::shared_ptr<NRVTableViewController> viewControllerFromNibForClassName(const std::string& className);
    template <typename T> static std::shared_ptr<T> viewControllerFromNib()
    {
        return std::dynamic_pointer_cast<T>(viewControllerFromNibForClassName(T::staticClassName()));
    }

    int tableViewNumberOfRowsInSection(platform::TableView&, int) override; // tableView:numberOfRowsInSection:
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override; // tableView:cellForRowAtIndexPath:
};
