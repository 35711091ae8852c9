/*
 * Builds screens from a class name and gives them their common defaults. The name goes to the
 * class registry, the new object is cast to the screen base, and the layout matching the device is
 * attached last.
 */
#include "app/shell/NRVBaseViewController.h"

#include "app/services/NRVMainBundle.h"
#include "app/shell/NRVView.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "kzcore/foundation/UIDeviceKZ.h"
#include "platform/base/Format.h"

NRVBaseViewController::NRVBaseViewController() = default;

NRVBaseViewController::NRVBaseViewController(
    std::optional<std::string> nibName, std::optional<std::filesystem::path> bundleFolder)
    : platform::ViewController(std::move(nibName), std::move(bundleFolder))
{
}

std::string NRVBaseViewController::nibNameForClassName(const std::string& className)
{
    return platform::format("%@-%@", className, UIDeviceKZ::isTablet() ? "iPad" : "iPhone");
}

std::shared_ptr<NRVBaseViewController> NRVBaseViewController::viewControllerFromNibForClassName(
    const std::string& className)
{
    auto controller
        = std::dynamic_pointer_cast<NRVBaseViewController>(platform::ClassRegistry::shared().create(className));
    // The cast turns a registered class of another kind into null as well, so one test covers both
    // failures.
    if (!controller)
        return nullptr;
    controller->initWithNibNameBundle(nibNameForClassName(className), NRVMainBundle::folder());
    controller->m_defaultView = nullptr;
    return controller;
}

bool NRVBaseViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation)
{
    // The tablet is let through before the portrait test, so there this method accepts every
    // orientation.
    if (UIDeviceKZ::isTablet())
        return true;
    return orientation == platform::InterfaceOrientation::Portrait;
}

// There is no return value, so this relies on the raise never coming back.
std::string NRVBaseViewController::pageName() { NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "pageName"); }
