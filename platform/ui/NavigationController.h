/*
 * Declares a view controller that stacks screens under a bar, and the interface through which
 * another object hears when a screen is shown. The stack has no storage of its own:
 * viewControllers() returns the child list, so adding or removing a child changes the stack too.
 * The class is also the bar's delegate, so a pop can begin in code or at the bar.
 */
#pragma once

#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace platform {

class NavigationController;

// Both methods have empty bodies, so a delegate overrides just what it needs.
class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewControllerAnimated(NavigationController&, ViewController&, bool) {
    } // navigationController:willShowViewController:animated:
    virtual void navigationControllerDidShowViewControllerAnimated(NavigationController&, ViewController&, bool) {
    } // navigationController:didShowViewController:animated:
};

// A stack of screens under a navigation bar: pushing shows a new top screen, popping (also by the
// bar's back button) goes back. The screens are its children; it sends them their appearance
// calls itself while it is on screen.
class NavigationController : public ViewController, public NavigationBarDelegate {
    PLATFORM_OBJECT(NavigationController, ViewController)
public:
    NavigationController() = default;
    static std::shared_ptr<NavigationController> createWithRootViewController(
        const std::shared_ptr<ViewController>&); // initWithRootViewController:

    // Null when no delegate was set or the one set is gone; the returned pointer keeps it alive
    // during a call.
    std::shared_ptr<NavigationControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // A reference rather than a copy: copy it before pushing or popping while walking it, as
    // changing a vector may invalidate its iterators.
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return childViewControllers(); }
    std::shared_ptr<ViewController> topViewController() const;
    std::shared_ptr<ViewController> visibleViewController() const;
    void pushViewControllerAnimated(
        const std::shared_ptr<ViewController>&, bool animated); // pushViewController:animated:
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated); // popViewControllerAnimated:
    void popToRootViewControllerAnimated(bool animated); // popToRootViewControllerAnimated:

    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return m_isNavigationBarHidden; }
    void setNavigationBarHidden(bool hidden) { setNavigationBarHiddenAnimated(hidden, false); }
    void setNavigationBarHiddenAnimated(bool, bool animated); // setNavigationBarHidden:animated:

    void loadView() override;
    // Opts out of the base class's forwarding, so the four overrides below must pass the
    // appearance calls on; with true here a child could hear one twice.
    bool automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers() const override { return false; }
    void viewWillAppear(bool) override;
    void viewDidAppear(bool) override;
    void viewWillDisappear(bool) override;
    void viewDidDisappear(bool) override;

    bool navigationBarShouldPopItem(NavigationBar&, NavigationItem&) override;

private:
    void show(const std::shared_ptr<ViewController>& incoming, const std::shared_ptr<ViewController>& outgoing,
        bool animated);
    void layoutContent();
    Rect contentFrame() const;

    // Weak, so a delegate that owns this controller forms no cycle with it.
    std::weak_ptr<NavigationControllerDelegate> m_delegate;
    std::shared_ptr<NavigationBar> m_navigationBar;
    bool m_isNavigationBarHidden { false };
    bool m_isPoppingFromBar { false };
};

} // namespace platform
