#pragma once

#include "platform/ui/TableViewController.h"

#include <memory>
#include <string>

// A table screen that loads its layout named after its class and the device ("%@-iPhone",
// "%@-iPad"): from the main bundle first, then from the library's bundle. Subclasses provide the
// rows.
class KZTableViewController : public platform::TableViewController {
    PLATFORM_OBJECT(KZTableViewController, platform::TableViewController)
public:
    static constexpr const char* kLoadExceptionName = "KZ View Controller Load Exception";

    KZTableViewController() = default;

    // A new instance of the class set up with its device layout. Raises "KZ View Controller Load
    // Exception" when the library bundle is missing or neither bundle has the layout.
    template <typename T> static std::shared_ptr<T> viewControllerFromNib()
    {
        return std::dynamic_pointer_cast<T>(viewControllerFromNibForClassName(T::staticClassName()));
    }
    static std::shared_ptr<platform::ViewController> viewControllerFromNibForClassName(const std::string& className);
    // "<class>-iPad" on a tablet, else "<class>-iPhone".
    static std::string nibNameForClassName(const std::string& className);

    // Abstract: a subclass must provide them.
    int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
};
