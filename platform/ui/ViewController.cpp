/*
 * Loads a controller's view the first time it is asked for, tells the controller when that view
 * comes and goes, and links controllers as parent and child or as presenter and presented. view()
 * runs loadView and then viewDidLoad, and a memory warning drops a view that is in no window, so a
 * later view() starts over. Window callbacks, container transitions and presentations go through
 * sendAppearance, which keeps one state per controller and passes the phase down to children.
 * Parents own their children and presenters own what they present, while the links back are weak.
 * Hooks may release the controller, so methods that call them first take a shared pointer to it.
 */
#include "platform/ui/ViewController.h"

#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/intl/Screen.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

std::filesystem::path ViewController::mainBundleFolder() { return Bundle::mainBundle()->bundlePath(); }

void ViewController::setMainBundleFolder(std::filesystem::path folder) { Bundle::setMainBundlePath(folder); }

ViewController::ViewController()
{
    // A null object is accepted and clears the view; an object that is not a View is refused and
    // leaves the present view in place.
    registerOutletSetter("view", [this](const std::shared_ptr<Object>& object) {
        auto view = std::dynamic_pointer_cast<View>(object);
        if (object && !view)
            return false;
        setView(view);
        return true;
    });
    // The block captures a bare this, so the observation held in the member must not outlive the
    // controller.
    m_memoryWarningObservation = NotificationCenter::defaultCenter()->addObserverForName(
        UIApplicationDidReceiveMemoryWarningNotification, nullptr,
        [this](const Notification&) { didReceiveMemoryWarning(); });
}

ViewController::ViewController(std::optional<std::string> nibName, std::optional<std::filesystem::path> bundleFolder)
    : ViewController()
{
    initWithNibNameBundle(std::move(nibName), std::move(bundleFolder));
}

ViewController::~ViewController()
{
    if (m_view)
        m_view->setOwningViewController({});
}

void ViewController::initWithNibNameBundle(
    std::optional<std::string> nibName, std::optional<std::filesystem::path> bundleFolder)
{
    m_nibName = std::move(nibName);
    m_bundleFolder = std::move(bundleFolder);
}

// The main bundle's folder is looked up even when a folder was given, because value_or evaluates
// its argument first.
std::filesystem::path ViewController::nibBundleFolder() const { return m_bundleFolder.value_or(mainBundleFolder()); }

std::shared_ptr<View> ViewController::view()
{
    if (m_view)
        return m_view;
    // A loadView that calls view() before setting one would recurse without end, since m_view is
    // still null. After setView the check above answers, so such a call is fine.
    PLATFORM_ASSERT(!m_isLoadingView, "The view of %@ was asked for while it was being loaded", className());
    auto self = sharedAs<ViewController>();
    m_isLoadingView = true;
    try {
        loadView();
    } catch (...) {
        // Cleared on failure too, so that a later call can try to load again instead of hitting
        // the assertion.
        m_isLoadingView = false;
        throw;
    }
    m_isLoadingView = false;
    if (!m_view)
        Exception::raise(NSInternalInconsistencyException, "%@ did not make a view in loadView", className());
    // Runs with m_view set and the loading flag off, so the hook may call view() freely.
    viewDidLoad();
    return m_view;
}

// Swaps the view and moves the owning link with it, so the old view no longer leads to this
// controller in the responder chain. A view set before the first view() call means that neither
// loadView nor viewDidLoad runs for it.
void ViewController::setView(std::shared_ptr<View> view)
{
    if (m_view == view)
        return;
    if (m_view)
        m_view->setOwningViewController({});
    m_view = std::move(view);
    if (m_view)
        m_view->setOwningViewController(weakAs<Responder>());
}

// Without a nib name the class name is tried as the layout's name. A missing layout is an error
// only when the name was given: a controller with no name and no matching file gets a plain view
// instead.
void ViewController::loadView()
{
    auto self = sharedAs<ViewController>();
    auto name = m_nibName.value_or(className());
    auto folder = nibBundleFolder();
    // With an error code, exists returns false on a file system failure instead of throwing, so an
    // unreadable folder counts as a missing layout.
    std::error_code error;
    bool exists = !folder.empty() && std::filesystem::exists(folder / LayoutLoader::fileNameForLayout(name), error);
    if (!exists) {
        if (m_nibName)
            Exception::raise(NSInternalInconsistencyException, "Could not load NIB in bundle: '%@' with name '%@'",
                folder.string(), name);
        auto frame = Application::sharedApplication()->applicationFrame();
        setView(std::make_shared<View>(Rect { 0, 0, frame.width(), frame.height() }));
        return;
    }
    LayoutLoader::loadNamedInFolder(name, folder, self);
    if (!m_view) {
        Exception::raise(NSInternalInconsistencyException,
            "%@ loaded the \"%@\" layout but the view outlet was not set.", className(), name);
    }
}

// Does nothing while the view is unloaded or in a window. The old view is still there in
// viewWillUnload and gone by viewDidUnload.
void ViewController::didReceiveMemoryWarning()
{
    if (!m_view || m_view->window())
        return;
    auto self = sharedAs<ViewController>();
    viewWillUnload();
    setView(nullptr);
    viewDidUnload();
}

void ViewController::setTitle(std::string title)
{
    m_title = std::move(title);
    if (m_navigationItem)
        m_navigationItem->setTitle(m_title);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem()
{
    // Made on demand with the title of that moment; from then on setTitle keeps the item in step.
    if (!m_navigationItem)
        m_navigationItem = std::make_shared<NavigationItem>(m_title);
    return m_navigationItem;
}

// Moves the appearance state and calls the matching hook. A phase that the state already covers is
// dropped, for the children as well: WillAppear does nothing when Appearing or Appeared, but after
// WillDisappear it is accepted again, so a transition can turn back midway.
void ViewController::sendAppearance(Phase phase, bool animated)
{
    auto self = sharedAs<ViewController>();
    switch (phase) {
    case Phase::WillAppear:
        if (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared)
            return;
        // A screen is loaded before it hears that it will appear.
        view();
        // The state changes before the hook runs, so a hook that sends the same phase again is
        // ignored rather than recursing.
        m_appearance = Appearance::Appearing;
        viewWillAppear(animated);
        break;
    case Phase::DidAppear:
        if (m_appearance == Appearance::Appeared)
            return;
        m_appearance = Appearance::Appeared;
        viewDidAppear(animated);
        break;
    case Phase::WillDisappear:
        if (m_appearance == Appearance::Disappearing || m_appearance == Appearance::Disappeared)
            return;
        m_appearance = Appearance::Disappearing;
        viewWillDisappear(animated);
        break;
    case Phase::DidDisappear:
        if (m_appearance == Appearance::Disappeared)
            return;
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(animated);
        break;
    }
    if (!automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers())
        return;
    // A copy, because the hooks may add or remove children during the loop.
    auto children = m_children;
    for (auto& child : children) {
        // Only children whose view sits inside this one's hear the phase; the fields are read
        // directly so that no view is loaded just to ask.
        if (child->isViewLoaded() && m_view && child->m_view->isDescendantOfView(m_view.get()))
            child->sendAppearance(phase, animated);
    }
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated)
{
    // Kept for endAppearanceTransition, which takes no arguments: begin with true, true sends
    // WillAppear, and end then sends DidAppear, animated. A second begin before the end replaces
    // both values.
    m_pendingAppearing = isAppearing;
    m_pendingAnimated = animated;
    sendAppearance(isAppearing ? Phase::WillAppear : Phase::WillDisappear, animated);
}

void ViewController::endAppearanceTransition()
{
    sendAppearance(m_pendingAppearing ? Phase::DidAppear : Phase::DidDisappear, m_pendingAnimated);
}

void ViewController::windowWillShow(bool animated) { sendAppearance(Phase::WillAppear, animated); }
void ViewController::windowDidShow(bool animated) { sendAppearance(Phase::DidAppear, animated); }
void ViewController::windowWillHide(bool animated) { sendAppearance(Phase::WillDisappear, animated); }
void ViewController::windowDidHide(bool animated) { sendAppearance(Phase::DidDisappear, animated); }

// Takes the child from its former parent first, so it is never in two lists. Only
// willMoveToParentViewController is called here; the container calls didMoveToParentViewController
// itself and places the child's view.
void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child)
{
    PLATFORM_PARAMETER_ASSERT(child != nullptr);
    PLATFORM_ASSERT(child.get() != this, "A view controller cannot be its own child");
    if (child->parentViewController().get() == this)
        return;
    if (child->parentViewController())
        child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    m_children.push_back(child);
    child->m_parent = sharedAs<ViewController>();
}

void ViewController::removeFromParentViewController()
{
    auto parent = m_parent.lock();
    if (!parent)
        return;
    // The parent's list may hold the last reference, and the lines after the erase still use this
    // object.
    auto self = sharedAs<ViewController>();
    std::erase(parent->m_children, self);
    m_parent.reset();
    didMoveToParentViewController(nullptr);
}

// The search starts at the controller itself, so a navigation controller answers itself. It
// follows parents only, not presenters.
std::shared_ptr<NavigationController> ViewController::navigationController() const
{
    for (auto controller = std::const_pointer_cast<ViewController>(sharedAs<ViewController>()); controller;
         controller = controller->parentViewController()) {
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(controller))
            return navigation;
    }
    return nullptr;
}

// The result is a bare pointer that keeps nothing alive; callers that hold on to it take a shared
// pointer from it.
ViewController* ViewController::topAncestor()
{
    auto* top = this;
    while (auto parent = top->parentViewController())
        top = parent.get();
    return top;
}

std::shared_ptr<Window> ViewController::hostWindow() const
{
    auto* top = const_cast<ViewController*>(this)->topAncestor();
    if (top->m_view) {
        if (auto window = std::dynamic_pointer_cast<Window>(top->m_view->window()))
            return window;
    }
    return nullptr;
}

// Shows the controller over the whole container tree: when a child of a navigation controller
// presents, the navigation controller is the one told to disappear. A refused attempt is only
// logged, and its completion does not run.
void ViewController::presentViewControllerAnimatedCompletion(
    const std::shared_ptr<ViewController>& controller, bool animated, Completion completion)
{
    PLATFORM_PARAMETER_ASSERT(controller != nullptr);
    if (m_presented) {
        logFormat("Attempt to present %@ on %@ which is already presenting %@", controller->className(), className(),
            m_presented->className());
        return;
    }
    auto window = hostWindow();
    if (!window) {
        logFormat("Attempt to present %@ on %@ whose view is not in the window hierarchy!", controller->className(),
            className());
        return;
    }
    auto self = sharedAs<ViewController>();
    std::shared_ptr<ViewController> covered = topAncestor()->sharedAs<ViewController>();
    // Both links are set before the view is loaded, so viewDidLoad can already see who presents
    // it.
    m_presented = controller;
    controller->m_presenting = self;
    auto presentedView = controller->view();
    covered->sendAppearance(Phase::WillDisappear, animated);
    controller->sendAppearance(Phase::WillAppear, animated);
    auto screen = Screen::bounds();
    presentedView->setFrame(controller->m_wantsFullScreenLayout ? Rect { 0, 0, screen.width, screen.height }
                                                                : Application::sharedApplication()->applicationFrame());
    // The view goes straight into the window and the covered view stays in place, so removing the
    // new one later uncovers it.
    window->addSubview(presentedView);
    if (animated) {
        DispatchQueue::main()->after(kTransitionDuration, [controller, covered, completion] {
            controller->sendAppearance(Phase::DidAppear, true);
            covered->sendAppearance(Phase::DidDisappear, true);
            if (completion)
                completion();
        });
        return;
    }
    controller->sendAppearance(Phase::DidAppear, false);
    covered->sendAppearance(Phase::DidDisappear, false);
    // Queued rather than called, so the completion runs after this method has returned, as it does
    // in the animated case.
    if (completion)
        DispatchQueue::main()->async(completion);
}

void ViewController::dismissViewControllerAnimatedCompletion(bool animated, Completion completion)
{
    auto self = sharedAs<ViewController>();
    // Suppose A presents B and B presents C. Called on A, this dismisses B and C with it; called
    // on B it dismisses only C; called on C, which presents nothing, it also dismisses C, through
    // its presenter B.
    auto presenter = m_presented ? self : m_presenting.lock();
    if (!presenter || !presenter->m_presented)
        return;
    auto presented = presenter->m_presented;
    // Whatever the presented controller presents goes with it.
    if (presented->m_presented)
        presented->dismissViewControllerAnimatedCompletion(false);
    std::shared_ptr<ViewController> covered = presenter->topAncestor()->sharedAs<ViewController>();
    presented->sendAppearance(Phase::WillDisappear, animated);
    covered->sendAppearance(Phase::WillAppear, animated);
    // Holds strong references to the controllers, so they live until the transition ends. Until it
    // runs m_presented stays set, and the presenter refuses to present anything else.
    auto finish = [presenter, presented, covered, animated] {
        if (presented->m_view)
            presented->m_view->removeFromSuperview();
        // Cleared only if it still names this controller, so a late finish leaves a newer
        // presentation alone.
        if (presenter->m_presented == presented)
            presenter->m_presented.reset();
        presented->m_presenting.reset();
        covered->sendAppearance(Phase::DidAppear, animated);
        presented->sendAppearance(Phase::DidDisappear, animated);
    };
    if (animated) {
        DispatchQueue::main()->after(kTransitionDuration, [finish, completion] {
            finish();
            if (completion)
                completion();
        });
        return;
    }
    finish();
    if (completion)
        DispatchQueue::main()->async(completion);
}

InterfaceOrientation ViewController::interfaceOrientation() const
{
    return Application::sharedApplication()->statusBarOrientation();
}

// Lists the controller, then its children in view, depth first, then what it presents. If N
// contains B and D, and B presents C, the result is N, B, C, D. Controllers covered by a
// presentation stay in the list.
std::vector<std::shared_ptr<ViewController>> ViewController::visibleViewControllers()
{
    std::vector<std::shared_ptr<ViewController>> visible { sharedAs<ViewController>() };
    if (automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers()) {
        for (auto& child : m_children) {
            if (child->isViewLoaded() && m_view && child->m_view->isDescendantOfView(m_view.get())) {
                auto below = child->visibleViewControllers();
                visible.insert(visible.end(), below.begin(), below.end());
            }
        }
    }
    if (m_presented) {
        auto above = m_presented->visibleViewControllers();
        visible.insert(visible.end(), above.begin(), above.end());
    }
    return visible;
}

// A root view passes events to its controller, so the chain continues here with that view's
// superview. The parent, then the presenter, take over only when the view is not loaded or has no
// superview; null ends the chain.
std::shared_ptr<Responder> ViewController::nextResponder() const
{
    if (m_view) {
        if (auto superview = m_view->superview())
            return superview;
    }
    if (auto parent = m_parent.lock())
        return parent;
    return m_presenting.lock();
}

} // namespace platform
