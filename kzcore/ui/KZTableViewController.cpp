/*
 * Creates a screen by class name and sets it up with the layout for the current device, trying the
 * main bundle before the library's. The layout name is worked out once and used for both tries; a
 * try that gives no controller moves on to the next, and the last one ends in an exception. The
 * row methods raise too, so a subclass has to override them before a table asks for rows.
 */
#include "kzcore/ui/KZTableViewController.h"

#include "kzcore/foundation/NSExceptionKZ.h"
#include "kzcore/foundation/UIDeviceKZ.h"
#include "kzcore/ui/KZNibBundles.h"
#include "platform/base/Exception.h"

namespace {

std::shared_ptr<platform::ViewController> makeController(
    const std::string& className, const std::string& nibName, const std::filesystem::path& folder)
{
    // A class that cannot be made, or a bundle without the layout, gives no instance.
    if (!KZNibBundles::hasLayout(folder, nibName))
        return nullptr;
    auto controller
        = std::dynamic_pointer_cast<platform::ViewController>(platform::ClassRegistry::shared().create(className));
    // The cast leaves null for a class that is not a view controller, so the caller treats it just
    // like a missing layout.
    if (controller)
        controller->initWithNibNameBundle(nibName, folder);
    return controller;
}

} // namespace

std::string KZTableViewController::nibNameForClassName(const std::string& className)
{
    return className + "-" + (UIDeviceKZ::isTablet() ? "iPad" : "iPhone");
}

std::shared_ptr<platform::ViewController> KZTableViewController::viewControllerFromNibForClassName(
    const std::string& className)
{
    auto nibName = nibNameForClassName(className);
    if (auto controller = makeController(className, nibName, KZNibBundles::mainBundleFolder()))
        return controller;
    // Looked up only after the main bundle has failed, so an application that carries the layout
    // itself runs without the library bundle.
    auto library = KZNibBundles::libraryBundleFolder();
    if (!library)
        platform::Exception::raise(kLoadExceptionName, "KZCore Bundle cannot be found.");
    if (auto controller = makeController(className, nibName, *library))
        return controller;
    platform::Exception::raise(
        kLoadExceptionName, "Unable to find NIB named %@ in either the main or the kzcore bundles.", nibName);
}

int KZTableViewController::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    // Passing `*this` lets the message name the concrete subclass rather than this base.
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "tableView:numberOfRowsInSection:");
}

std::shared_ptr<platform::TableViewCell> KZTableViewController::tableViewCellForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "tableView:cellForRowAtIndexPath:");
}
