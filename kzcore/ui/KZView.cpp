/*
 * Loads a view from the layout named after its class, from the main bundle or else the library's,
 * and finds the controller responsible for a view by climbing its superviews.
 */
#include "kzcore/ui/KZView.h"

#include "kzcore/ui/KZNibBundles.h"
#include "platform/base/Exception.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<platform::View> KZView::viewFromNIBForClassName(const std::string& className)
{
    // The class, not an instance, owns the layout: the view's links are made inside the layout.
    auto objects = platform::LayoutLoader::loadNamedInFolder(className, KZNibBundles::mainBundleFolder(), nullptr);
    // An empty list means that this bundle gave no layout; the library bundle is needed only in
    // that case.
    if (objects.empty()) {
        auto library = KZNibBundles::libraryBundleFolder();
        if (!library)
            platform::Exception::raise(kLoadExceptionName, "KZCore Bundle cannot be found.");
        objects = platform::LayoutLoader::loadNamedInFolder(className, *library, nullptr);
        if (objects.empty()) {
            platform::Exception::raise(
                kLoadExceptionName, "Unable to find NIB named %@ in either the main or the kzcore bundles.", className);
        }
    }
    // A first object that is not a view gives null here, not an exception.
    return std::dynamic_pointer_cast<platform::View>(objects.front());
}

std::shared_ptr<platform::ViewController> KZView::viewController() const
{
    // Starting at the superview skips this view's own controller, so a controller's root view
    // finds the one above it.
    for (auto view = superview(); view; view = view->superview()) {
        if (auto controller = std::dynamic_pointer_cast<platform::ViewController>(view->nextResponder()))
            return controller;
    }
    return nullptr;
}
