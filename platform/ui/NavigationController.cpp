/*
 * Runs a stack of view controllers, held as its child controllers, and a navigation bar that
 * mirrors their items. Pushes and pops change the children first and then call show, which sets
 * the bar's items, swaps the views and pairs the appearance calls, at once or after the transition
 * time. The bar's back button comes in the other way, through navigationBarShouldPopItem, which
 * removes the child itself and queues show for later. The appearance methods at the end pass the
 * controller's own transitions on to the top child.
 */
#include "platform/ui/NavigationController.h"

#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace platform {

std::shared_ptr<NavigationController> NavigationController::createWithRootViewController(
    const std::shared_ptr<ViewController>& root)
{
    auto controller = std::make_shared<NavigationController>();
    // The push has to come after make_shared, because show takes a shared pointer to the
    // controller.
    controller->pushViewControllerAnimated(root, false);
    return controller;
}

std::shared_ptr<ViewController> NavigationController::topViewController() const
{
    auto& children = childViewControllers();
    return children.empty() ? nullptr : children.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const
{
    if (auto presented = presentedViewController())
        return presented;
    return topViewController();
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar()
{
    if (!m_navigationBar) {
        m_navigationBar = std::make_shared<NavigationBar>();
        // The bar belongs to this controller, so it gets only a weak pointer back; a strong one
        // would keep both alive for good.
        m_navigationBar->setDelegate(std::weak_ptr<NavigationBarDelegate>(sharedAs<NavigationController>()));
        m_navigationBar->setAutoresizingMask(AutoresizingFlexibleWidth);
    }
    return m_navigationBar;
}

void NavigationController::loadView()
{
    auto frame = Rect { 0, 0, 320, 460 };
    setView(std::make_shared<View>(frame));
    view()->setAutoresizesSubviews(true);
    auto bar = navigationBar();
    bar->setFrame({ 0, 0, frame.width(), NavigationBar::kHeight });
    bar->setHidden(m_isNavigationBarHidden);
    view()->addSubview(bar);
    if (auto top = topViewController()) {
        auto topView = top->view();
        topView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        // Index 0 puts the content beneath the bar.
        view()->insertSubviewAtIndex(topView, 0);
    }
    layoutContent();
}

Rect NavigationController::contentFrame() const
{
    auto* self = const_cast<NavigationController*>(this);
    auto bounds = self->view()->bounds();
    // In a 460 high view the content starts at 44 and is 416 high; with the bar hidden it takes
    // all 460.
    double top = m_isNavigationBarHidden ? 0 : NavigationBar::kHeight;
    return { 0, top, bounds.width(), bounds.height() - top };
}

void NavigationController::layoutContent()
{
    if (!isViewLoaded())
        return;
    if (auto top = topViewController(); top && top->isViewLoaded())
        top->view()->setFrame(contentFrame());
}

void NavigationController::setNavigationBarHiddenAnimated(bool hidden, bool)
{
    m_isNavigationBarHidden = hidden;
    if (!isViewLoaded())
        return;
    navigationBar()->setHidden(hidden);
    layoutContent();
}

void NavigationController::show(
    const std::shared_ptr<ViewController>& incoming, const std::shared_ptr<ViewController>& outgoing, bool animated)
{
    auto self = sharedAs<NavigationController>();
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (auto& child : childViewControllers())
        items.push_back(child->navigationItem());
    // setItems doesn't ask the bar's delegate, so this can't lead back into
    // navigationBarShouldPopItem.
    navigationBar()->setItems(items);
    // Before the view is loaded only the bar's items need updating; loadView later puts in
    // whichever child is on top.
    if (!isViewLoaded())
        return;
    // Read once and captured by finish, so that each begin call gets its end call even if the
    // controller leaves the screen during the transition.
    bool onScreen = isAppeared();
    if (auto delegate = m_delegate.lock())
        delegate->navigationControllerWillShowViewControllerAnimated(*this, *incoming, animated);
    if (onScreen && outgoing)
        outgoing->beginAppearanceTransition(false, animated);
    if (onScreen)
        incoming->beginAppearanceTransition(true, animated);
    auto incomingView = incoming->view();
    incomingView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // The incoming view goes under the outgoing one, which stays in place until finish removes it.
    view()->insertSubviewAtIndex(incomingView, 0);
    layoutContent();
    auto finish = [self, incoming, outgoing, onScreen, animated] {
        // A delayed finish may run after the outgoing controller has become the top one again; its
        // view must then stay.
        if (outgoing && outgoing->isViewLoaded() && outgoing != self->topViewController())
            outgoing->view()->removeFromSuperview();
        if (onScreen) {
            incoming->endAppearanceTransition();
            if (outgoing)
                outgoing->endAppearanceTransition();
        }
        if (auto delegate = self->m_delegate.lock())
            delegate->navigationControllerDidShowViewControllerAnimated(*self, *incoming, animated);
    };
    if (animated)
        DispatchQueue::main()->after(kTransitionDuration, finish);
    else
        finish();
}

void NavigationController::pushViewControllerAnimated(const std::shared_ptr<ViewController>& controller, bool animated)
{
    PLATFORM_PARAMETER_ASSERT(controller != nullptr);
    // Read before the child is added, since afterwards the top controller is the new one.
    auto outgoing = topViewController();
    addChildViewController(controller);
    controller->didMoveToParentViewController(this);
    show(controller, outgoing, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated)
{
    // The root controller is never popped; the caller gets null instead.
    if (childViewControllers().size() < 2)
        return nullptr;
    auto self = sharedAs<NavigationController>();
    auto outgoing = topViewController();
    outgoing->willMoveToParentViewController(nullptr);
    outgoing->removeFromParentViewController();
    // While a pop from the bar is waiting in the main queue, show is left to that queued block,
    // which looks up the top child when it runs.
    if (!m_isPoppingFromBar)
        show(topViewController(), outgoing, animated);
    return outgoing;
}

void NavigationController::popToRootViewControllerAnimated(bool animated)
{
    // Only the pop that uncovers the root can be animated: with four children, the pops at sizes 4
    // and 3 are immediate and the one at 2 follows the flag.
    while (childViewControllers().size() > 1)
        popViewControllerAnimated(animated && childViewControllers().size() == 2);
}

bool NavigationController::navigationBarShouldPopItem(NavigationBar&, NavigationItem& item)
{
    auto top = topViewController();
    // Refusing an item that isn't the top controller's keeps the bar and the children in step, and
    // the root stays.
    if (!top || top->navigationItem().get() != &item || childViewControllers().size() < 2)
        return false;
    // The bar pops its own item; the stack follows without setting the bar's items again.
    auto self = sharedAs<NavigationController>();
    auto outgoing = top;
    outgoing->willMoveToParentViewController(nullptr);
    outgoing->removeFromParentViewController();
    m_isPoppingFromBar = true;
    // The bar removes its item only after this method returns true, and show sets the bar's items
    // from the children. Run here, it would cut A, B down to A and the bar would then remove A as
    // well, so it has to wait for the queue.
    DispatchQueue::main()->async([self, outgoing] {
        self->m_isPoppingFromBar = false;
        self->show(self->topViewController(), outgoing, true);
    });
    return true;
}

void NavigationController::viewWillAppear(bool animated)
{
    // Begins here and ends in viewDidAppear. While the controller is off screen show makes no
    // appearance calls, so the top child gets them from these methods.
    if (auto top = topViewController())
        top->beginAppearanceTransition(true, animated);
}

void NavigationController::viewDidAppear(bool)
{
    if (auto top = topViewController())
        top->endAppearanceTransition();
}

void NavigationController::viewWillDisappear(bool animated)
{
    // The matching end call is in viewDidDisappear, which looks up the top child again.
    if (auto top = topViewController())
        top->beginAppearanceTransition(false, animated);
}

void NavigationController::viewDidDisappear(bool)
{
    if (auto top = topViewController())
        top->endAppearanceTransition();
}

} // namespace platform
