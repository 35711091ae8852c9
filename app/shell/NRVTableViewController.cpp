/*
 * Makes a table screen in two steps: the class registry creates the object, then the nib name and
 * bundle folder are set on it. Both row operations raise, so a subclass must override them before
 * its table asks for rows.
 */
#include "app/shell/NRVTableViewController.h"

#include "app/services/NRVMainBundle.h"
#include "app/shell/NRVBaseViewController.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "platform/ui/TableView.h"

std::shared_ptr<NRVTableViewController> NRVTableViewController::viewControllerFromNibForClassName(
    const std::string& className)
{
    auto controller
        = std::dynamic_pointer_cast<NRVTableViewController>(platform::ClassRegistry::shared().create(className));
    // An object of another class fails the cast and ends here, before any nib name is set.
    if (!controller)
        return nullptr;
    controller->initWithNibNameBundle(NRVBaseViewController::nibNameForClassName(className), NRVMainBundle::folder());
    return controller;
}

int NRVTableViewController::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "tableView:numberOfRowsInSection:");
}

std::shared_ptr<platform::TableViewCell> NRVTableViewController::tableViewCellForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "tableView:cellForRowAtIndexPath:");
}
