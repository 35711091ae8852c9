#pragma once

#include "platform/base/Clock.h"
#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/Responder.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class NavigationController;
class NotificationObserverToken;
class NavigationItem;
class View;
class Window;

// A screen: a root view loaded lazily from a layout file, the four appearance calls, child
// controllers and modal presentation.
//
// The appearance calls come automatically when the window installs the controller as its root
// and when a controller is presented or dismissed; a container sends them by hand
// (beginAppearanceTransition / endAppearanceTransition). Each automatic or hand-sent transition
// is passed on to the children whose views are loaded, as long as the container answers true from
// automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers.
class ViewController : public Responder {
    PLATFORM_OBJECT(ViewController, Responder)
public:
    static constexpr TimeInterval kTransitionDuration = 0.3;
    using Completion = std::function<void()>;

    ViewController();
    ~ViewController() override;
    // initWithNibName:bundle: — nothing for the nib name means a layout named after the class;
    // nothing for the bundle means the main bundle (a bundle is given by its folder).
    ViewController(std::optional<std::string> nibName, std::optional<std::filesystem::path> bundleFolder);
    // The same for a controller made by name through the class registry.
    void initWithNibNameBundle(std::optional<std::string> nibName, std::optional<std::filesystem::path> bundleFolder);

    // The main bundle's folder, where layouts are found by default (the platform's main bundle).
    static std::filesystem::path mainBundleFolder();
    static void setMainBundleFolder(std::filesystem::path);

    const std::optional<std::string>& nibName() const { return m_nibName; }
    std::filesystem::path nibBundleFolder() const;

    // The root view, loaded on first use: loadView, then viewDidLoad.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return m_view != nullptr; }
    void setView(std::shared_ptr<View>);
    // Loads the layout with this controller as owner; its "view" outlet gives the view. Without
    // a layout, a plain view of the application frame.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillUnload() { }
    virtual void viewDidUnload() { }
    // By default releases the view of a controller that is not on screen.
    virtual void didReceiveMemoryWarning();

    virtual void viewWillAppear(bool /*animated*/) { }
    virtual void viewDidAppear(bool /*animated*/) { }
    virtual void viewWillDisappear(bool /*animated*/) { }
    virtual void viewDidDisappear(bool /*animated*/) { }
    // A hand-driven transition of this controller (and, by the rule above, its children).
    void beginAppearanceTransition(bool isAppearing, bool animated); // beginAppearanceTransition:animated:
    void endAppearanceTransition();
    // True between the end of an appearing transition and the start of a disappearing one.
    bool isAppeared() const { return m_appearance == Appearance::Appeared; }

    const std::string& title() const { return m_title; }
    virtual void setTitle(std::string);
    // Made on first use, titled with the controller's title.
    std::shared_ptr<NavigationItem> navigationItem();
    // The view fills the whole screen rather than the application frame.
    bool wantsFullScreenLayout() const { return m_wantsFullScreenLayout; }
    void setWantsFullScreenLayout(bool wants) { m_wantsFullScreenLayout = wants; }

    // Containment.
    std::shared_ptr<ViewController> parentViewController() const { return m_parent.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return m_children; }
    // Calls willMoveToParentViewController on the child; the container calls didMove... itself.
    void addChildViewController(const std::shared_ptr<ViewController>&);
    // Calls didMoveToParentViewController(nullptr); the container calls willMove... itself.
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController*) { }
    virtual void didMoveToParentViewController(ViewController*) { }
    virtual bool automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers() const { return true; }
    // The nearest navigation controller above (or this one); nothing for a screen outside one.
    std::shared_ptr<NavigationController> navigationController() const;

    // Modal presentation. The presented controller's view covers the window; the appearance calls
    // come at once for the start and at the end of the transition (kTransitionDuration on the
    // clock when animated, else at once) for the rest; the completion runs after them, at the
    // next turn of the main queue at the soonest.
    void presentViewControllerAnimatedCompletion(const std::shared_ptr<ViewController>&, bool animated,
        Completion = nullptr); // presentViewController:animated:completion:
    void presentModalViewControllerAnimated(const std::shared_ptr<ViewController>& controller, bool animated)
    {
        presentViewControllerAnimatedCompletion(controller, animated);
    } // presentModalViewController:animated:
    // Dismisses what this controller presented, or this controller when it presents nothing.
    void dismissViewControllerAnimatedCompletion(
        bool animated, Completion = nullptr); // dismissViewControllerAnimated:completion:
    void dismissModalViewControllerAnimated(bool animated) { dismissViewControllerAnimatedCompletion(animated); }
    std::shared_ptr<ViewController> presentedViewController() const { return m_presented; }
    std::shared_ptr<ViewController> presentingViewController() const { return m_presenting.lock(); }

    // Rotation: a phone screen keeps its portrait.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation)
    {
        return orientation == InterfaceOrientation::Portrait;
    } // shouldAutorotateToInterfaceOrientation:
    virtual bool shouldAutorotate() { return true; }
    virtual uint32_t supportedInterfaceOrientations() { return InterfaceOrientationMaskAllButUpsideDown; }
    InterfaceOrientation interfaceOrientation() const;
    // The steps of a rotation the window allowed, sent to each visible controller in turn.
    virtual void willRotateToInterfaceOrientationDuration(
        InterfaceOrientation, TimeInterval) { } // willRotateToInterfaceOrientation:duration:
    virtual void willAnimateRotationToInterfaceOrientationDuration(
        InterfaceOrientation, TimeInterval) { } // willAnimateRotationToInterfaceOrientation:duration:
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation) { } // didRotateFromInterfaceOrientation:
    // This controller, then its children on screen (when it forwards to them), then what it
    // presents: the controllers a rotation speaks to.
    std::vector<std::shared_ptr<ViewController>> visibleViewControllers();

    std::shared_ptr<Responder> nextResponder() const override;

    // The window shows this controller as its root (or stops): used by the window.
    void windowWillShow(bool animated);
    void windowDidShow(bool animated);
    void windowWillHide(bool animated);
    void windowDidHide(bool animated);

private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    enum class Phase { WillAppear, DidAppear, WillDisappear, DidDisappear };
    void sendAppearance(Phase, bool animated);
    std::shared_ptr<Window> hostWindow() const;
    ViewController* topAncestor();

    std::optional<std::string> m_nibName;
    std::optional<std::filesystem::path> m_bundleFolder;
    std::shared_ptr<View> m_view;
    std::string m_title;
    std::shared_ptr<NavigationItem> m_navigationItem;
    bool m_wantsFullScreenLayout { false };
    bool m_isLoadingView { false };
    std::weak_ptr<ViewController> m_parent;
    std::vector<std::shared_ptr<ViewController>> m_children;
    std::shared_ptr<ViewController> m_presented;
    std::weak_ptr<ViewController> m_presenting;
    std::unique_ptr<NotificationObserverToken> m_memoryWarningObservation;
    Appearance m_appearance { Appearance::Disappeared };
    bool m_pendingAppearing { false };
    bool m_pendingAnimated { false };
};

} // namespace platform
